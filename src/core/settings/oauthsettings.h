#pragma once

#include <QProcessEnvironment>
#include <QStringList>
#include <QUrl>

namespace kelvadon {

// Credentials of our registered GitHub OAuth app and the Atlassian page
// where users create API tokens. Each value comes from the environment
// (KELVADON_GITHUB_CLIENT_ID, KELVADON_GITHUB_CLIENT_SECRET,
// KELVADON_ATLASSIAN_TOKEN_PAGE_URL), else the [oauth] group of the
// settings file (githubClientId, githubClientSecret, atlassianTokenPageUrl).
//
// Nothing secret is compiled in: without a configured client id and secret
// GitHub sign-in reports that it is not configured.
struct OAuthSettings {
    static inline const QString kRedirectUri = QStringLiteral("kelvadon://callback");
    static inline const QString kCallbackScheme = QStringLiteral("kelvadon");
    static inline const QString kDefaultAtlassianTokenPage =
        QStringLiteral("https://id.atlassian.com/manage-profile/security/api-tokens");

    QString githubClientId;
    QString githubClientSecret;
    QUrl atlassianTokenPageUrl{kDefaultAtlassianTokenPage};

    bool githubConfigured() const { return !githubClientId.isEmpty() && !githubClientSecret.isEmpty(); }

    static OAuthSettings load(const QProcessEnvironment &env, QStringList *problems = nullptr);
};

} // namespace kelvadon
