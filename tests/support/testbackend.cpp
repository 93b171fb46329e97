/*
 * Reads the live backend's settings from the environment and supplies helpers for tests that run
 * against it. It builds an e-mail address that differs on each call and restarts the server
 * process through the scripts/backend script, blocking until the script ends.
 */
#include "testbackend.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace kelvadon::test {

std::optional<parse::ParseConfig> TestBackend::config(QString *whyNot)
{
    const auto env = QProcessEnvironment::systemEnvironment();
    parse::ParseConfig c;
    c.serverUrl = QUrl(env.value(u"KELVADON_SERVER_URL"_s));
    c.liveQueryUrl = QUrl(env.value(u"KELVADON_LIVEQUERY_URL"_s));
    c.appId = env.value(u"KELVADON_APP_ID"_s);
    c.clientKey = env.value(u"KELVADON_CLIENT_KEY"_s);
    c.requestTimeout = std::chrono::milliseconds(20000);
    // All four values are required, and any one missing makes config fail; whyNot is written
    // without a check, so it must point to a string.
    if (c.serverUrl.isEmpty() || c.liveQueryUrl.isEmpty() || c.appId.isEmpty() || c.clientKey.isEmpty()) {
        *whyNot = QStringLiteral("No test backend: run the tests through scripts/test, which starts one and sets "
                                 "KELVADON_SERVER_URL, KELVADON_LIVEQUERY_URL, KELVADON_APP_ID and KELVADON_CLIENT_KEY.");
        return std::nullopt;
    }
    return c;
}

QString TestBackend::uniqueEmail(const QString &tag)
{
    // Id128 gives 32 hex digits with no braces or dashes, and 12 of them are kept: tag signup
    // gives signup-, twelve hex digits, then @example.test.
    return u"%1-%2@example.test"_s.arg(tag, QUuid::createUuid().toString(QUuid::Id128).left(12));
}

QString TestBackend::restartServer()
{
    const QString source = QProcessEnvironment::systemEnvironment().value(u"KELVADON_SOURCE_DIR"_s);
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // An unset KELVADON_SOURCE_DIR gives an empty QDir, which resolves the script against the
    // current directory.
    p.start(QDir(source).filePath(u"scripts/backend"_s), {u"restart"_s});
    // The wait is up to 120 s; a timeout, a crash or a non-zero exit all return the merged output
    // as the error text.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return u"scripts/backend restart failed: "_s + QString::fromUtf8(p.readAll());
    return {};
}

} // namespace kelvadon::test
