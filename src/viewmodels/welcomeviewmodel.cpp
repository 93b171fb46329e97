/*
 * Supplies the welcome pane's row helpers and its loading state. relativeTimeText and
 * sortByUpdatedAt format and order repository rows. WelcomeViewModel reads the stored accounts and
 * lists one account's repositories. Each load raises m_pending before its await and lowers it
 * after, so overlapping loads keep isBusy() true until the last one ends. A load whose view model
 * was destroyed returns before the decrement. Each finishing load overwrites m_error, so the last
 * one to end decides which error is shown.
 */
#include "welcomeviewmodel.h"

#include "hosting/gitapiservice.h"
#include "storage/securestorageservice.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kelvadon {

namespace {

QString countText(qint64 n, const QString &unit)
{
    if (n == 1)
        return u"1 "_s + unit + u" ago"_s;
    return QString::number(n) + u' ' + unit + u"s ago"_s;
}

} // namespace

QString relativeTimeText(const QDateTime &then, const QDateTime &now)
{
    // Each count is truncated to whole units. 90000 seconds gives days 1, shown as "1 day ago";
    // 400 days gives 400 / 365 = 1, shown as "1 year ago". A future time makes every count zero or
    // less and ends in "just now".
    const qint64 seconds = then.secsTo(now);
    const qint64 days = seconds / 86400;
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds / 60;
    if (days > 365)
        return countText(days / 365, u"year"_s);
    if (days > 30)
        return countText(days / 30, u"month"_s);
    if (days > 0)
        return countText(days, u"day"_s);
    if (hours > 0)
        return countText(hours, u"hour"_s);
    if (minutes < 1)
        return u"just now"_s;
    return countText(minutes, u"minute"_s);
}

void sortByUpdatedAt(QList<Repository> &repositories)
{
    std::stable_sort(repositories.begin(), repositories.end(), [](const Repository &a, const Repository &b) {
        // A present time sorts before a missing one. Two missing times compare equal, so
        // stable_sort keeps their listing order.
        if (!a.updatedAt || !b.updatedAt)
            return a.updatedAt.has_value() && !b.updatedAt.has_value();
        return *a.updatedAt > *b.updatedAt;
    });
}

WelcomeViewModel::WelcomeViewModel(SecureStorageService &storage, GitApiService &api, QObject *parent)
    : QObject(parent)
    , m_storage(storage)
    , m_api(api)
{
}

QCoro::Task<> WelcomeViewModel::loadAccounts()
{
    const auto alive = m_guard.token();
    // Raised before the await and lowered only after it, so isBusy() covers the whole read.
    ++m_pending;
    m_error.reset();
    Q_EMIT changed();
    std::optional<QString> failure;
    try {
        co_await m_storage.getAccounts();
    } catch (const StorageError &e) {
        failure = e.message();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!alive)
        co_return;
    m_error = failure;
    --m_pending;
    Q_EMIT changed();
}

QCoro::Task<> WelcomeViewModel::loadRepositoriesForAccount(Account account)
{
    const auto alive = m_guard.token();
    ++m_pending;
    m_error.reset();
    m_connectedAccount = account;
    Q_EMIT changed();
    std::optional<QString> failure;
    QList<Repository> repositories;
    try {
        // Sorting runs inside the try, so a failed listing leaves the list empty and only sets the
        // failure.
        repositories = co_await m_api.getRepositories(account);
        sortByUpdatedAt(repositories);
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!alive)
        co_return;
    // The connected account may have been cleared meanwhile ("Back").
    if (m_connectedAccount && m_connectedAccount->getAccountName() == account.getAccountName())
        m_repositories = repositories;
    m_error = failure;
    --m_pending;
    Q_EMIT changed();
}

void WelcomeViewModel::clearConnectedAccount()
{
    m_connectedAccount.reset();
    m_repositories.clear();
    Q_EMIT changed();
}

QCoro::Task<> WelcomeViewModel::retry()
{
    if (m_connectedAccount) {
        // A copy, so the load does not depend on m_connectedAccount, which the load reassigns and
        // "Back" may clear.
        const Account account = *m_connectedAccount;
        co_await loadRepositoriesForAccount(account);
    } else {
        co_await loadAccounts();
    }
}

} // namespace kelvadon
