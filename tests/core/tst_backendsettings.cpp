/*
 * Tests BackendSettings::load. It builds the backend config from an environment, an optional INI
 * file that the environment names, and built-in defaults, and reports problems into a list. The
 * first test shows the precedence and the trailing slash added to the server URL. The second shows
 * that unusable URLs fall back to the defaults, with one problem per URL.
 */
#include "settings/backendsettings.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace kelvadon;

class TestBackendSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void environmentBeatsFileBeatsDefaults();
    void malformedUrlsFallBackWithAProblem();
};

void TestBackendSettings::environmentBeatsFileBeatsDefaults()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(u"k.ini"_s);
    {
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file supplies serverUrl and appId. The environment then overrides appId only, and
        // clientKey and liveQueryUrl fall back to their defaults.
        f.write("[backend]\nserverUrl=https://reviews.example.com/parse\nappId=fromFile\n");
    }
    QProcessEnvironment env;
    env.insert(u"KELVADON_CONFIG"_s, ini);
    env.insert(u"KELVADON_APP_ID"_s, u"fromEnv"_s);

    QStringList problems;
    const BackendSettings s = BackendSettings::load(env, &problems);
    QVERIFY(problems.isEmpty());
    QCOMPARE(s.config.appId, u"fromEnv"_s);
    // The REST root always ends in '/', or relative paths would drop "parse".
    QCOMPARE(s.config.serverUrl, QUrl(u"https://reviews.example.com/parse/"_s));
    QCOMPARE(s.config.clientKey, BackendSettings::kDefaultClientKey);
    QCOMPARE(s.config.liveQueryUrl, QUrl(BackendSettings::kDefaultLiveQueryUrl));
    // source names both the environment and the file path, so the origin of each value can be
    // shown.
    QVERIFY(s.source.contains(u"environment"_s) && s.source.contains(ini));

    // An empty environment and a null problems pointer are both accepted.
    const BackendSettings defaults = BackendSettings::load(QProcessEnvironment(), nullptr);
    QCOMPARE(defaults.config.serverUrl, QUrl(BackendSettings::kDefaultServerUrl));
}

void TestBackendSettings::malformedUrlsFallBackWithAProblem()
{
    QProcessEnvironment env;
    env.insert(u"KELVADON_CONFIG"_s, u"/nonexistent/k.ini"_s);
    // An ftp server URL and an http live-query URL are both rejected. The missing config file adds
    // no problem, since exactly two are reported.
    env.insert(u"KELVADON_SERVER_URL"_s, u"ftp://x/"_s);
    env.insert(u"KELVADON_LIVEQUERY_URL"_s, u"http://x/"_s);
    QStringList problems;
    const BackendSettings s = BackendSettings::load(env, &problems);
    QCOMPARE(problems.size(), 2);
    QCOMPARE(s.config.serverUrl, QUrl(BackendSettings::kDefaultServerUrl));
    QCOMPARE(s.config.liveQueryUrl, QUrl(BackendSettings::kDefaultLiveQueryUrl));
}

QTEST_GUILESS_MAIN(TestBackendSettings)
#include "tst_backendsettings.moc"
