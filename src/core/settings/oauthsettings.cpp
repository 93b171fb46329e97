/*
 * Reads the GitHub OAuth client credentials and the Atlassian token page from the environment,
 * else from the [oauth] group of the shared settings file. The credentials have no compiled-in
 * fallback: unset values stay empty, which githubConfigured reports as not configured. Only the
 * token page is validated; an invalid one is reported and the default kept.
 */
#include "oauthsettings.h"

#include "backendsettings.h"

#include <QFileInfo>
#include <QSettings>

using namespace Qt::StringLiterals;

namespace kelvadon {

OAuthSettings OAuthSettings::load(const QProcessEnvironment &env, QStringList *problems)
{
    const QString path = BackendSettings::defaultConfigFile(env);
    std::unique_ptr<QSettings> file;
    if (QFileInfo::exists(path))
        file = std::make_unique<QSettings>(path, QSettings::IniFormat);
    auto value = [&](const char *envName, const QString &fileKey) {
        const QString fromEnv = env.value(QString::fromLatin1(envName)).trimmed();
        // Gives the empty environment text when there is no file, so a missing setting ends as an
        // empty string.
        if (!fromEnv.isEmpty() || !file)
            return fromEnv;
        return file->value(u"oauth/"_s + fileKey).toString().trimmed();
    };

    OAuthSettings s;
    s.githubClientId = value("KELVADON_GITHUB_CLIENT_ID", u"githubClientId"_s);
    s.githubClientSecret = value("KELVADON_GITHUB_CLIENT_SECRET", u"githubClientSecret"_s);
    const QString page = value("KELVADON_ATLASSIAN_TOKEN_PAGE_URL", u"atlassianTokenPageUrl"_s);
    // An empty page keeps the default without reporting a problem.
    if (!page.isEmpty()) {
        const QUrl url(page, QUrl::StrictMode);
        // Only the scheme is tested here, not the host.
        if (url.isValid() && (url.scheme() == "https"_L1 || url.scheme() == "http"_L1))
            s.atlassianTokenPageUrl = url;
        else if (problems)
            problems->append(u"Atlassian token page \"%1\" is not a valid web address; using the default."_s.arg(page));
    }
    return s;
}

} // namespace kelvadon
