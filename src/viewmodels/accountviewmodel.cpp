/*
 * Holds the state behind the accounts pane and the edit-profile dialog, loading stored accounts
 * from secure storage and the signed-in user from the backend. Every coroutine takes a LifeGuard
 * token before its first await and checks it after each one, returning without touching members
 * when it reports false. initialize and loadUser wrap their reads in _begin and _end, which raise
 * and clear the busy flag; the other actions only set the error and emit changed.
 */
#include "accountviewmodel.h"

#include "backend/parseservice.h"
#include "navigationservice.h"
#include "sessionhooks.h"
#include "storage/securestorageservice.h"
#include "util/imageresize.h"

using namespace Qt::StringLiterals;

namespace kelvadon {

AccountViewModel::AccountViewModel(SecureStorageService &storage, ParseService &parse, NavigationService &navigation,
                                   const SessionHooks &hooks, SetWindowTitle setWindowTitle, QObject *parent)
    : QObject(parent)
    , m_storage(storage)
    , m_parse(parse)
    , m_navigation(navigation)
    , m_hooks(hooks)
    , m_setWindowTitle(std::move(setWindowTitle))
{
}

QString AccountViewModel::username() const
{
    return m_user ? m_user->displayName() : QString();
}

QString AccountViewModel::email() const
{
    return m_user ? m_user->email() : QString();
}

std::optional<QString> AccountViewModel::avatarUrl() const
{
    if (!m_user)
        return std::nullopt;
    const auto file = m_user->avatarFile();
    if (!file || file->url.isEmpty())
        return std::nullopt;
    return file->url;
}

void AccountViewModel::_begin()
{
    m_busy = true;
    m_error.reset();
    Q_EMIT changed();
}

void AccountViewModel::_end(std::optional<QString> failure)
{
    m_error = std::move(failure);
    m_busy = false;
    Q_EMIT changed();
}

QCoro::Task<> AccountViewModel::_readAccounts()
{
    const auto alive = m_guard.token();
    // A storage failure propagates out of this await to the caller's catch, leaving m_accounts as
    // it was.
    QList<Account> accounts = co_await m_storage.getAccounts();
    if (alive)
        m_accounts = accounts;
}

QCoro::Task<> AccountViewModel::_readUser()
{
    const auto alive = m_guard.token();
    std::optional<parse::ParseUser> user = m_parse.currentUser();
    if (user && m_parse.client()) {
        const QString id = user->objectId();
        const QString className = parse::ParseUser::kClassName;
        Result<parse::ParseObject> fetched = co_await m_parse.client()->get(className, id);
        if (!alive)
            co_return;
        // A refused fetch keeps the signed-in copy rather than failing the
        // pane: the profile is still known.
        if (fetched)
            user = parse::ParseUser(fetched.value());
    }
    // Also reached with no signed-in user, which clears m_user, so username(), email() and
    // avatarUrl() fall back to empty or none.
    m_user = user;
}

QCoro::Task<> AccountViewModel::initialize()
{
    const auto alive = m_guard.token();
    _begin();
    std::optional<QString> failure;
    try {
        // A failure reading accounts skips the user read; the pane ends not busy, showing that
        // message.
        co_await _readAccounts();
        if (!alive)
            co_return;
        co_await _readUser();
    } catch (const StorageError &e) {
        failure = e.message();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!alive)
        co_return;
    _end(failure);
}

QCoro::Task<> AccountViewModel::loadUser()
{
    const auto alive = m_guard.token();
    _begin();
    std::optional<QString> failure;
    try {
        co_await _readUser();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!alive)
        co_return;
    _end(failure);
}

QCoro::Task<> AccountViewModel::loadAccounts()
{
    const auto alive = m_guard.token();
    std::optional<QString> failure;
    try {
        // Refreshes the list without raising the busy flag; only StorageError is turned into a
        // message.
        co_await _readAccounts();
    } catch (const StorageError &e) {
        failure = e.message();
    }
    if (!alive)
        co_return;
    if (failure)
        m_error = failure;
    Q_EMIT changed();
}

QCoro::Task<> AccountViewModel::deleteAccount(Account account)
{
    const auto alive = m_guard.token();
    const QString name = account.getAccountName();
    QList<Account> remaining = m_accounts;
    // Removes every account with that name, not only the first: two stored entries sharing a name
    // both go.
    remaining.removeIf([&](const Account &a) { return a.getAccountName() == name; });
    std::optional<QString> failure;
    try {
        co_await m_storage.saveAccounts(remaining);
    } catch (const StorageError &e) {
        failure = e.message();
    }
    if (!alive)
        co_return;
    // The list on screen shows what is stored: a failed write keeps it.
    if (failure)
        m_error = failure;
    else
        m_accounts = remaining;
    Q_EMIT changed();
}

QCoro::Task<> AccountViewModel::logout()
{
    const auto alive = m_guard.token();
    // When the hook is set, notifications stop before the sign-out is attempted and are not
    // restarted if it fails.
    if (m_hooks.stopNotifications)
        m_hooks.stopNotifications();
    std::optional<QString> failure;
    try {
        co_await m_parse.logout();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!alive)
        co_return;
    if (failure) {
        m_error = u"Sign-out failed: "_s + *failure;
        Q_EMIT changed();
        co_return;
    }
    // Success emits no changed(): the navigation replaces this pane instead.
    if (m_setWindowTitle)
        m_setWindowTitle(u"Kelvadon"_s);
    m_navigation.replaceWith(routes::kLogin);
}

EditProfileViewModel::EditProfileViewModel(ParseService &parse, QObject *parent)
    : QObject(parent)
    , m_parse(parse)
{
}

void EditProfileViewModel::setPendingAvatar(QByteArray bytes)
{
    // A later pick replaces an earlier one; the bytes are only resized and uploaded at save().
    m_pendingAvatar = std::move(bytes);
    Q_EMIT changed();
}

QCoro::Task<bool> EditProfileViewModel::save(QString displayName)
{
    const QString name = displayName.trimmed();
    // Returning before m_saving is raised means a second press during a save does nothing and sets
    // no error.
    if (name.isEmpty() || m_saving)
        co_return false;
    const auto alive = m_guard.token();
    m_saving = true;
    m_error.reset();
    Q_EMIT changed();

    bool saved = false;
    try {
        parse::ParseClient *client = m_parse.client();
        std::optional<parse::ParseUser> current = m_parse.currentUser();
        // Without a client or a signed-in user nothing is sent, and the save ends with the generic
        // error.
        if (client && current) {
            parse::ParseUser user = *current;
            user.setString(u"displayName"_s, name);
            if (m_pendingAvatar) {
                const QByteArray png = co_await resizeImage(*m_pendingAvatar);
                if (!alive)
                    co_return false;
                Result<parse::ParseFile> file = co_await client->uploadFile(u"avatar.png"_s, png, u"image/png"_s);
                if (!alive)
                    co_return false;
                if (file)
                    user.setFile(u"avatarFile"_s, file.value());
            }
            // The name and any new file go up in one save of the current user; its ok() alone
            // decides success.
            const Result<void> result = co_await client->saveCurrentUser(user);
            if (!alive)
                co_return false;
            saved = result.ok();
        }
    } catch (const std::exception &) {
        saved = false;
    }
    if (!alive)
        co_return false;
    m_saving = false;
    if (!saved)
        m_error = u"Failed to save profile"_s;
    Q_EMIT changed();
    co_return saved;
}

} // namespace kelvadon
