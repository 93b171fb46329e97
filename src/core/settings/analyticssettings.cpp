/*
 * Builds AnalyticsSettings from the environment first, then the shared settings file, then the
 * built-in defaults, checking each URL.
 */
#include "analyticssettings.h"

#include "backendsettings.h"

#include <QFileInfo>
#include <QSettings>

#include <memory>

using namespace Qt::StringLiterals;

namespace kelvadon {

namespace {

QString pick(const QProcessEnvironment &env, const char *envName, QSettings *file, const QString &key)
{
    // Environment values are trimmed, and one that is empty or only whitespace falls through to
    // the file.
    const QString fromEnv = env.value(QString::fromLatin1(envName)).trimmed();
    if (!fromEnv.isEmpty())
        return fromEnv;
    // File keys live under the "analytics/" group; with no file the value is empty.
    return file ? file->value(u"analytics/"_s + key).toString().trimmed() : QString();
}

QUrl httpUrl(const QString &text, const QString &fallback, const QString &name, QStringList *problems)
{
    // An unset value takes the default silently; only text that is set but invalid is reported.
    if (text.isEmpty())
        return QUrl(fallback);
    const QUrl url(text, QUrl::StrictMode);
    if (url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
        && !url.host().isEmpty())
        return url;
    if (problems)
        problems->append(u"%1 \"%2\" is not a valid http/https URL; using %3."_s.arg(name, text, fallback));
    return QUrl(fallback);
}

} // namespace

AnalyticsSettings AnalyticsSettings::load(const QProcessEnvironment &env, QStringList *problems)
{
    const QString path = BackendSettings::defaultConfigFile(env);
    std::unique_ptr<QSettings> file;
    // The file is opened only when it exists; otherwise every value comes from the environment or
    // the defaults.
    if (QFileInfo::exists(path))
        file = std::make_unique<QSettings>(path, QSettings::IniFormat);

    AnalyticsSettings s;
    // The token has no fallback, so it stays empty when neither source sets it.
    s.projectToken = pick(env, "KELVADON_ANALYTICS_TOKEN", file.get(), u"token"_s);
    s.trackUrl = httpUrl(pick(env, "KELVADON_ANALYTICS_TRACK_URL", file.get(), u"trackUrl"_s), kDefaultTrackUrl,
                         u"Analytics track URL"_s, problems);
    s.engageUrl = httpUrl(pick(env, "KELVADON_ANALYTICS_ENGAGE_URL", file.get(), u"engageUrl"_s),
                          kDefaultEngageUrl, u"Analytics engage URL"_s, problems);
    s.ipEchoUrl = httpUrl(pick(env, "KELVADON_IP_ECHO_URL", file.get(), u"ipEchoUrl"_s), kDefaultIpEchoUrl,
                          u"IP echo URL"_s, problems);
    return s;
}

} // namespace kelvadon
