#pragma once

#include "model/account.h"
#include "secretbackend.h"
#include "storageservice.h"

#include <QObject>

#include <memory>

namespace kelvadon {

// Preferences and credentials in the platform's secure store.
//
// Plain keys ("app_theme_mode") are global. Per-user data is keyed through
// the user scope, which the backend service keeps in step with the signed-in
// user: scopedKey("accounts") is "accounts_<objectId>" while a user is
// signed in and "accounts" otherwise.
class SecureStorageService : public QObject, public StorageService {
    Q_OBJECT
public:
    explicit SecureStorageService(std::unique_ptr<SecretBackend> backend, QObject *parent = nullptr);
    // Host names that make up account names (saveAccount replaces by name).
    void setAccountHosts(const AccountHosts &hosts) { m_hosts = hosts; }

    QCoro::Task<std::optional<QString>> getString(QString key) override;
    QCoro::Task<> saveString(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    // The signed-in user's connected hosting accounts, in stored order.
    // Nothing stored gives an empty list. A stored text that is not a JSON
    // array of accounts raises StorageError and is left untouched, so a
    // later save cannot silently drop accounts that are still in it.
    QCoro::Task<QList<Account>> getAccounts();
    // Writes the whole list under the user's key.
    QCoro::Task<> saveAccounts(QList<Account> accounts);
    // Replaces every stored account of the same account name (or adds it),
    // putting it last. Callers await one save before starting the next: the
    // read-change-write is not atomic.
    QCoro::Task<> saveAccount(Account account);
    // Moves an unreadable accounts text aside (to the same key with
    // "_unreadable_<time>" appended) and starts an empty list, so a user can
    // reconnect accounts without the old text being lost.
    QCoro::Task<> setAsideUnreadableAccounts();
    // The key of the signed-in user's accounts list.
    QString accountsKey() const { return scopedKey(QStringLiteral("accounts")); }

    void setUserId(const std::optional<QString> &userId);
    const std::optional<QString> &userId() const { return m_userId; }
    QString scopedKey(const QString &base) const;

private:
    std::unique_ptr<SecretBackend> m_backend;
    AccountHosts m_hosts;
    std::optional<QString> m_userId;
};

} // namespace kelvadon
