#pragma once

#include "model/account.h"

#include <QCoroTask>

#include <optional>
#include <stdexcept>

namespace kelvadon {

// A sign-in failed in a way the user should see ("Authorization failed: no
// code returned", "Token exchange failed: ..."). Never carries a token.
class AuthenticationError : public std::runtime_error {
public:
    explicit AuthenticationError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// Sign-in, verification and token refresh of one hosting service.
class PlatformAuthService {
public:
    virtual ~PlatformAuthService() = default;
    // A signed-in copy of `account`, or none when the service refused it.
    virtual QCoro::Task<std::optional<Account>> authenticateAccount(Account account) = 0;
    // Whether the account's token still works; failures give false.
    virtual QCoro::Task<bool> verifyAccount(Account account) = 0;
    // A copy with a fresh token, or none when it cannot be refreshed.
    virtual QCoro::Task<std::optional<Account>> refreshToken(Account account) = 0;
};

} // namespace kelvadon
