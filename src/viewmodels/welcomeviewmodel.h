#pragma once

#include "model/account.h"
#include "model/repository.h"
#include "util/lifeguard.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>

#include <optional>

namespace kelvadon {

class GitApiService;
class SecureStorageService;

// "Updated ..." of a repository row: years (days / 365) above 365 days,
// months (days / 30) above 30, then days, hours, minutes; under a minute
// (or in the future) "just now".
QString relativeTimeText(const QDateTime &then, const QDateTime &now);

// Newest update first; repositories without an update time last.
void sortByUpdatedAt(QList<Repository> &repositories);

// The welcome pane: onboarding until an account is connected, then that
// account's repositories. changed() follows every state change.
class WelcomeViewModel : public QObject {
    Q_OBJECT
public:
    WelcomeViewModel(SecureStorageService &storage, GitApiService &api, QObject *parent = nullptr);

    const std::optional<Account> &connectedAccount() const { return m_connectedAccount; }
    const QList<Repository> &repositories() const { return m_repositories; }
    // Busy while any load runs (the first account read may overlap a
    // listing started by a quick "Connect").
    bool isBusy() const { return m_pending > 0; }
    const std::optional<QString> &error() const { return m_error; }

    // Reads the stored accounts only to find out whether the keyring can be
    // read: a failure becomes the error.
    QCoro::Task<> loadAccounts();
    QCoro::Task<> loadRepositoriesForAccount(Account account);
    void clearConnectedAccount();
    // "Retry": the repositories of the connected account, else the accounts.
    QCoro::Task<> retry();

Q_SIGNALS:
    void changed();

private:
    SecureStorageService &m_storage;
    GitApiService &m_api;
    std::optional<Account> m_connectedAccount;
    QList<Repository> m_repositories;
    int m_pending = 0;
    std::optional<QString> m_error;
    LifeGuard m_guard;
};

} // namespace kelvadon
