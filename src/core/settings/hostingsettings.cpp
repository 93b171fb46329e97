/*
 * Builds the hosting service addresses, taking each value from the environment, then the [hosting]
 * group of the shared settings file, then the compiled-in default. load opens the file only when
 * it exists, so a missing file just skips that source. value picks the first non-empty trimmed
 * text, and httpUrl checks each of the three URLs, reporting and replacing any that is not http or
 * https with a host. The two account host names go through value alone and are not checked.
 */
#include "settings/hostingsettings.h"

#include "settings/backendsettings.h"

#include <QFileInfo>
#include <QSettings>

#include <memory>

using namespace Qt::StringLiterals;

namespace kelvadon {

namespace {

// Text that is empty after trimming counts as unset, so KELVADON_GITHUB_API_URL set to spaces
// falls through to the file, then to the fallback.
QString value(const QProcessEnvironment &env, QSettings *file, const char *envName, const QString &fileKey,
              const QString &fallback)
{
    const QString fromEnv = env.value(QString::fromLatin1(envName)).trimmed();
    if (!fromEnv.isEmpty())
        return fromEnv;
    if (file) {
        const QString fromFile = file->value(u"hosting/"_s + fileKey).toString().trimmed();
        if (!fromFile.isEmpty())
            return fromFile;
    }
    return fallback;
}

QUrl httpUrl(const QString &text, const QString &fallback, const QString &name, QStringList *problems)
{
    const QUrl url(text, QUrl::StrictMode);
    if (url.isValid() && (url.scheme() == "http"_L1 || url.scheme() == "https"_L1) && !url.host().isEmpty())
        return url;
    if (problems)
        problems->append(u"%1 \"%2\" is not a valid http/https URL; using %3."_s.arg(name, text, fallback));
    // The fallback is used as it stands, without the checks above.
    return QUrl(fallback);
}

} // namespace

HostingSettings HostingSettings::load(const QProcessEnvironment &env, QStringList *problems)
{
    const QString path = BackendSettings::defaultConfigFile(env);
    std::unique_ptr<QSettings> file;
    if (QFileInfo::exists(path))
        file = std::make_unique<QSettings>(path, QSettings::IniFormat);

    HostingSettings s;
    s.githubApiUrl = httpUrl(value(env, file.get(), "KELVADON_GITHUB_API_URL", u"githubApiUrl"_s, kDefaultGithubApiUrl),
                             kDefaultGithubApiUrl, u"GitHub API URL"_s, problems);
    s.bitbucketApiUrl =
        httpUrl(value(env, file.get(), "KELVADON_BITBUCKET_API_URL", u"bitbucketApiUrl"_s, kDefaultBitbucketApiUrl),
                kDefaultBitbucketApiUrl, u"Bitbucket API URL"_s, problems);
    s.githubWebUrl = httpUrl(value(env, file.get(), "KELVADON_GITHUB_WEB_URL", u"githubWebUrl"_s, kDefaultGithubWebUrl),
                             kDefaultGithubWebUrl, u"GitHub web URL"_s, problems);
    // The fallback is the AccountHosts default already held by the freshly built s, so an unset
    // host keeps that default.
    s.accountHosts.github =
        value(env, file.get(), "KELVADON_GITHUB_ACCOUNT_HOST", u"githubAccountHost"_s, s.accountHosts.github);
    s.accountHosts.bitbucket =
        value(env, file.get(), "KELVADON_BITBUCKET_ACCOUNT_HOST", u"bitbucketAccountHost"_s, s.accountHosts.bitbucket);
    return s;
}

} // namespace kelvadon
