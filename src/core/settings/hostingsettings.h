#pragma once

#include "model/account.h"

#include <QProcessEnvironment>
#include <QStringList>
#include <QUrl>

namespace kelvadon {

// Where the hosting services are. Each value comes from, in order: the
// environment (KELVADON_GITHUB_API_URL, KELVADON_BITBUCKET_API_URL,
// KELVADON_GITHUB_WEB_URL, KELVADON_GITHUB_ACCOUNT_HOST,
// KELVADON_BITBUCKET_ACCOUNT_HOST), the [hosting] group of the settings
// file (githubApiUrl, bitbucketApiUrl, githubWebUrl, githubAccountHost,
// bitbucketAccountHost; the file BackendSettings reads), or the public
// services. Tests and the offline demo point the URLs at the local
// hosting stand-in.
struct HostingSettings {
    static inline const QString kDefaultGithubApiUrl = QStringLiteral("https://api.github.com");
    static inline const QString kDefaultBitbucketApiUrl = QStringLiteral("https://api.bitbucket.org/2.0");
    static inline const QString kDefaultGithubWebUrl = QStringLiteral("https://github.com");

    QUrl githubApiUrl{kDefaultGithubApiUrl};
    QUrl bitbucketApiUrl{kDefaultBitbucketApiUrl};
    // Host of GitHub's OAuth endpoints.
    QUrl githubWebUrl{kDefaultGithubWebUrl};
    // Web host names in account names; stored in backend records, so a
    // change orphans the records that name the old host.
    AccountHosts accountHosts;

    // Malformed values are reported in `problems` and replaced by defaults.
    static HostingSettings load(const QProcessEnvironment &env, QStringList *problems = nullptr);
};

} // namespace kelvadon
