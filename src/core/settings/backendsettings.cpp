/*
 * Builds BackendSettings from the environment first, then the settings file's [backend] group,
 * then the defaults, and records which sources supplied values. A Source object looks up each
 * value and appends its origin to usedFrom. checkedUrl then checks the server and LiveQuery URLs
 * against their allowed schemes. The resulting source text lists each distinct origin once, or
 * "defaults" when neither source supplied anything.
 */
#include "backendsettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace kelvadon {

namespace {

struct Source {
    const QProcessEnvironment &env;
    QSettings *file;
    // Holds one entry per value taken from a source, so duplicates are expected until load()
    // removes them.
    QStringList usedFrom;

    QString value(const char *envName, const QString &fileKey, const QString &fallback)
    {
        const QString fromEnv = env.value(QString::fromLatin1(envName)).trimmed();
        if (!fromEnv.isEmpty()) {
            usedFrom.append(u"environment"_s);
            return fromEnv;
        }
        if (file) {
            const QString fromFile = file->value(u"backend/"_s + fileKey).toString().trimmed();
            if (!fromFile.isEmpty()) {
                usedFrom.append(file->fileName());
                return fromFile;
            }
        }
        // Taking a default is not recorded in usedFrom.
        return fallback;
    }
};

QUrl checkedUrl(const QString &text, const QStringList &schemes, const QString &fallback, const QString &name,
                QStringList *problems)
{
    const QUrl url(text, QUrl::StrictMode);
    // The scheme must be in the allowed list and a host must be present; anything else is reported
    // and replaced by the fallback.
    if (url.isValid() && schemes.contains(url.scheme()) && !url.host().isEmpty())
        return url;
    if (problems)
        problems->append(u"%1 \"%2\" is not a valid %3 URL; using %4."_s
                             .arg(name, text, schemes.join(QLatin1Char('/')), fallback));
    return QUrl(fallback);
}

} // namespace

QString BackendSettings::defaultConfigFile(const QProcessEnvironment &env)
{
    // When KELVADON_CONFIG is set, it names the file outright, whether or not the file exists.
    const QString explicitPath = env.value(u"KELVADON_CONFIG"_s);
    if (!explicitPath.isEmpty())
        return explicitPath;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(u"kelvadon/kelvadon.ini"_s);
}

BackendSettings BackendSettings::load(const QProcessEnvironment &env, QStringList *problems)
{
    const QString path = defaultConfigFile(env);
    std::unique_ptr<QSettings> file;
    if (QFileInfo::exists(path)) {
        file = std::make_unique<QSettings>(path, QSettings::IniFormat);
        // A file that exists but returns an error status is reported when a problem list is given.
        if (file->status() != QSettings::NoError && problems)
            problems->append(u"The settings file %1 cannot be read; using defaults."_s.arg(path));
    }
    Source src{env, file.get(), {}};

    BackendSettings s;
    s.config.appId = src.value("KELVADON_APP_ID", u"appId"_s, kDefaultAppId);
    s.config.clientKey = src.value("KELVADON_CLIENT_KEY", u"clientKey"_s, kDefaultClientKey);
    s.config.serverUrl = checkedUrl(src.value("KELVADON_SERVER_URL", u"serverUrl"_s, kDefaultServerUrl),
                                    {u"http"_s, u"https"_s}, kDefaultServerUrl,
                                    u"Server URL"_s, problems);
    if (!s.config.serverUrl.path().endsWith(QLatin1Char('/')))
        s.config.serverUrl.setPath(s.config.serverUrl.path() + QLatin1Char('/'));
    s.config.liveQueryUrl = checkedUrl(
        src.value("KELVADON_LIVEQUERY_URL", u"liveQueryUrl"_s, kDefaultLiveQueryUrl),
        {u"ws"_s, u"wss"_s}, kDefaultLiveQueryUrl, u"LiveQuery URL"_s, problems);
    // The struct's own default keychain service is the fallback.
    s.keychainService = src.value("KELVADON_KEYCHAIN_SERVICE", u"keychainService"_s, s.keychainService);
    src.usedFrom.removeDuplicates();
    s.source = src.usedFrom.isEmpty() ? u"defaults"_s : src.usedFrom.join(u", "_s);
    return s;
}

} // namespace kelvadon
