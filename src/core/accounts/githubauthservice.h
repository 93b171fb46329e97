#pragma once

#include "accounts/authhttp.h"
#include "accounts/platformauthservice.h"
#include "accounts/webauthflow.h"
#include "util/lifeguard.h"

#include <QUrl>

#include <memory>

namespace kelvadon {

// GitHub sign-in by OAuth authorisation code in an embedded browser,
// token verification and refresh.
class GithubAuthService final : public PlatformAuthService {
public:
    struct Config {
        QUrl webUrl;  // host of the OAuth endpoints ("https://github.com")
        QUrl apiUrl;  // REST root ("https://api.github.com")
        QString clientId;
        QString clientSecret;
    };
    struct UserInfo {
        std::optional<QString> login;
        std::optional<QString> avatarUrl;
    };

    GithubAuthService(Config config, std::shared_ptr<WebAuthFlow> webAuth);

    // Raises AuthenticationError or WebAuthError; never returns none.
    QCoro::Task<std::optional<Account>> authenticateAccount(Account account) override;
    QCoro::Task<bool> verifyAccount(Account account) override;
    QCoro::Task<std::optional<Account>> refreshToken(Account account) override;

    // The "/user" of the given token; failures are logged and give no login.
    QCoro::Task<UserInfo> fetchUserInfo(QString token);
    // The authorise page address for a login hint.
    QUrl authorizeUrl(const QString &loginHint) const;

private:
    QUrl webEndpoint(const QString &path) const;

    Config m_config;
    std::shared_ptr<WebAuthFlow> m_webAuth;
    AuthHttp m_http;
};

} // namespace kelvadon
