#pragma once

#include "model/account.h"
#include "util/lifeguard.h"

#include <QCoroTask>
#include <QObject>

#include <optional>

namespace kelvadon {

class GitAuthService;
class SecureStorageService;

// The add-account dialog: platform, the identity field (GitHub user name or
// Bitbucket e-mail), the token field (Bitbucket), busy flag and error.
// changed() follows every change; finished() fires once, with the stored
// account.
class AddAccountViewModel : public QObject {
    Q_OBJECT
public:
    AddAccountViewModel(GitAuthService &auth, SecureStorageService &storage, std::optional<Platform> initialPlatform,
                        QObject *parent = nullptr);

    Platform selectedPlatform() const { return m_platform; }
    const QString &identity() const { return m_identity; }
    const QString &token() const { return m_token; }
    bool isAuthenticating() const { return m_authenticating; }
    const std::optional<QString> &errorMessage() const { return m_error; }
    const std::optional<Account> &result() const { return m_result; }

    // Switching platform keeps what was typed.
    void setSelectedPlatform(Platform platform);
    void setIdentity(const QString &text);
    void setToken(const QString &text);

    // A second press while signing in is ignored.
    QCoro::Task<> authenticate();

Q_SIGNALS:
    void changed();
    void finished(const kelvadon::Account &account);

private:
    GitAuthService &m_auth;
    SecureStorageService &m_storage;
    Platform m_platform;
    QString m_identity;
    QString m_token;
    bool m_authenticating = false;
    std::optional<QString> m_error;
    std::optional<Account> m_result;
    LifeGuard m_guard;
};

// The update-token dialog for a stored Bitbucket account whose token no
// longer works.
class UpdateTokenViewModel : public QObject {
    Q_OBJECT
public:
    UpdateTokenViewModel(GitAuthService &auth, SecureStorageService &storage, Account account,
                         QObject *parent = nullptr);

    const Account &account() const { return m_account; }
    const QString &newToken() const { return m_token; }
    bool isSubmitting() const { return m_submitting; }
    const std::optional<QString> &errorMessage() const { return m_error; }
    const std::optional<Account> &result() const { return m_result; }

    void setNewToken(const QString &text);
    QCoro::Task<> submit();

Q_SIGNALS:
    void changed();
    void finished(const kelvadon::Account &account);

private:
    GitAuthService &m_auth;
    SecureStorageService &m_storage;
    Account m_account;
    QString m_token;
    bool m_submitting = false;
    std::optional<QString> m_error;
    std::optional<Account> m_result;
    LifeGuard m_guard;
};

} // namespace kelvadon
