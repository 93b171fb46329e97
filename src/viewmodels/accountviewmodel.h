#pragma once

#include "model/account.h"
#include "parse/parseclient.h"
#include "util/lifeguard.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>

#include <functional>
#include <optional>

namespace kelvadon {

class NavigationService;
class ParseService;
class SecureStorageService;
struct SessionHooks;

// The accounts pane: the Git accounts kept on this machine and the
// signed-in backend user. One busy flag and one error for the whole pane;
// changed() follows every state change.
class AccountViewModel : public QObject {
    Q_OBJECT
public:
    using SetWindowTitle = std::function<void(const QString &title)>;

    AccountViewModel(SecureStorageService &storage, ParseService &parse, NavigationService &navigation,
                     const SessionHooks &hooks, SetWindowTitle setWindowTitle, QObject *parent = nullptr);

    const QList<Account> &accounts() const { return m_accounts; }
    const std::optional<parse::ParseUser> &currentUser() const { return m_user; }
    bool isBusy() const { return m_busy; }
    const std::optional<QString> &error() const { return m_error; }

    QString username() const;
    QString email() const;
    std::optional<QString> avatarUrl() const;

    QCoro::Task<> initialize();
    QCoro::Task<> loadUser();
    QCoro::Task<> loadAccounts();
    QCoro::Task<> deleteAccount(Account account);
    // Leaves the home shell: this object is gone when the task ends.
    QCoro::Task<> logout();

Q_SIGNALS:
    void changed();

private:
    // Both throw what the store or the backend raised.
    QCoro::Task<> _readAccounts();
    QCoro::Task<> _readUser();
    void _begin();
    void _end(std::optional<QString> failure);

    SecureStorageService &m_storage;
    ParseService &m_parse;
    NavigationService &m_navigation;
    const SessionHooks &m_hooks;
    SetWindowTitle m_setWindowTitle;
    QList<Account> m_accounts;
    std::optional<parse::ParseUser> m_user;
    bool m_busy = false;
    std::optional<QString> m_error;
    LifeGuard m_guard;
};

// The edit-profile dialog's save: display name and, optionally, a new
// avatar picture. changed() follows every change of the saving mark or the
// error.
class EditProfileViewModel : public QObject {
    Q_OBJECT
public:
    explicit EditProfileViewModel(ParseService &parse, QObject *parent = nullptr);

    bool isSaving() const { return m_saving; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QByteArray> &pendingAvatar() const { return m_pendingAvatar; }
    void setPendingAvatar(QByteArray bytes);

    // True when the profile was saved. A name that is empty after trimming
    // saves nothing and shows nothing. A picture that cannot be uploaded
    // keeps the old avatar without a message; any other failure sets
    // "Failed to save profile".
    QCoro::Task<bool> save(QString displayName);

Q_SIGNALS:
    void changed();

private:
    ParseService &m_parse;
    std::optional<QByteArray> m_pendingAvatar;
    bool m_saving = false;
    std::optional<QString> m_error;
    LifeGuard m_guard;
};

} // namespace kelvadon
