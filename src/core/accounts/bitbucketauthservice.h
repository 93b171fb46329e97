#pragma once

#include "accounts/platformauthservice.h"

#include <QUrl>

namespace kelvadon {

// Bitbucket accounts: an Atlassian e-mail address and an API token, checked
// against "/user" and the token's scopes.
class BitbucketAuthService final : public PlatformAuthService {
public:
    // Scopes the app needs, in the order they are reported missing.
    static const QStringList kRequiredScopes;

    struct UserInfo {
        std::optional<QString> login;
        std::optional<QString> avatarUrl;
        std::optional<QString> scopes; // the "x-oauth-scopes" header; none when absent
    };

    explicit BitbucketAuthService(QUrl apiUrl);

    QCoro::Task<std::optional<Account>> authenticateAccount(Account account) override;
    QCoro::Task<bool> verifyAccount(Account account) override;
    // Bitbucket API tokens cannot be refreshed: always none.
    QCoro::Task<std::optional<Account>> refreshToken(Account account) override;

    // GET "/user" with Basic credentials on a client that declines
    // authentication challenges. Raises AuthenticationError on any failure.
    QCoro::Task<UserInfo> fetchUserInfo(QString email, QString token);
    // Required scopes missing from a scopes header (empty or absent: none).
    static QStringList missingScopes(const std::optional<QString> &scopes);

private:
    QUrl m_apiUrl;
};

} // namespace kelvadon
