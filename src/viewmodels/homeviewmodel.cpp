/*
 * Keeps the home shell's state: the open tab, the recent repositories and the accounts that need
 * attention. It turns user actions into calls on the backend, secure storage, account auth,
 * analytics and navigation services. Opening a repository follows one path: get or create the
 * user's repository record, stamp its last-opened time, build the tab with the matching stored
 * account, then reload the recent list. Stored accounts are matched by getAccountName(m_hosts). An
 * account that is missing or fails a token refresh is recorded for the screen to act on.
 */
#include "homeviewmodel.h"

#include "accounts/gitauthservice.h"
#include "backend/parseservice.h"
#include "navigationservice.h"
#include "services/analyticsservice.h"
#include "sessionhooks.h"
#include "storage/securestorageservice.h"
#include "util/urls.h"

#include <QDateTime>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QUrl>

// With QtInfoMsg as the default threshold, info, warning and higher messages of this category are
// shown.
Q_LOGGING_CATEGORY(lcHome, "kelvadon.home", QtInfoMsg)

using namespace Qt::StringLiterals;

namespace kelvadon {

namespace {

QStringList pathSegments(const QString &url)
{
    // With a scheme, only the URL's path is split, so a URL with path "/octo/hello.git" gives octo
    // and hello.git.
    const QUrl parsed(url.trimmed());
    // Without a scheme ("github.com/octo/hello") the whole text is a path.
    const QString path = parsed.isValid() && !parsed.scheme().isEmpty() ? parsed.path() : url.trimmed();
    return path.split(u'/', Qt::SkipEmptyParts);
}

} // namespace

// Example: segments octo and hello.git give "octo/hello". A text with fewer than two segments
// comes back unchanged, untrimmed.
QString repositoryLabel(const QString &url)
{
    const QStringList segments = pathSegments(url);
    if (segments.size() < 2)
        return url;
    QString last = segments.last();
    last.remove(u".git"_s);
    return segments.at(segments.size() - 2) + u'/' + last;
}

// The example above gives "hello". A text with no segments comes back as given.
QString displayNameFromUrl(const QString &url)
{
    const QStringList segments = pathSegments(url);
    if (segments.isEmpty())
        return url;
    QString last = segments.last();
    last.remove(u".git"_s);
    return last;
}

HomeViewModel::HomeViewModel(ParseService &parse, SecureStorageService &storage, GitAuthService &auth,
                             AnalyticsService &analytics, NavigationService &navigation, const SessionHooks &hooks,
                             AccountHosts hosts, QObject *parent)
    : QObject(parent)
    , m_parse(parse)
    , m_storage(storage)
    , m_auth(auth)
    , m_analytics(analytics)
    , m_navigation(navigation)
    , m_hooks(hooks)
    , m_hosts(std::move(hosts))
{
    // User changes are forwarded so that displayName() and email() are read again by the screen.
    connect(&m_parse, &ParseService::userChanged, this, &HomeViewModel::changed);
}

std::optional<QString> HomeViewModel::titleName() const
{
    // A name set through updateDisplayName() wins, then the linked record's display name, then the
    // hosting repository's name.
    if (m_displayNameOverride)
        return m_displayNameOverride;
    if (!m_currentTab)
        return std::nullopt;
    if (m_currentTab->userRepository)
        return m_currentTab->userRepository->displayName();
    return m_currentTab->repository.name;
}

QString HomeViewModel::displayName() const
{
    const auto &user = m_parse.currentUser();
    if (!user)
        return {};
    // An empty display name falls back to the user name; with no user, both give an empty text.
    return user->displayName().isEmpty() ? user->username() : user->displayName();
}

QString HomeViewModel::email() const
{
    const auto &user = m_parse.currentUser();
    return user ? user->email() : QString();
}

QCoro::Task<QList<Account>> HomeViewModel::storedAccounts()
{
    const auto alive = m_guard.token();
    try {
        // A storage failure sets the error text (only while alive) and yields an empty list, so
        // callers see it as having no accounts.
        QList<Account> accounts = co_await m_storage.getAccounts();
        co_return accounts;
    } catch (const std::exception &e) {
        if (alive) {
            m_errorText = QString::fromUtf8(e.what());
            Q_EMIT changed();
        }
    }
    co_return QList<Account>();
}

std::optional<Account> HomeViewModel::_findAccount(const QList<Account> &accounts, const QString &accountName) const
{
    // An empty name never matches; otherwise the first account whose name equals it is returned.
    if (accountName.isEmpty())
        return std::nullopt;
    for (const Account &a : accounts) {
        if (a.getAccountName(m_hosts) == accountName)
            return a;
    }
    return std::nullopt;
}

QCoro::Task<> HomeViewModel::initialize()
{
    const auto alive = m_guard.token();
    m_busy = true;
    Q_EMIT changed();
    // No tutorial can be active yet: there is no tutorial service to ask.
    try {
        co_await loadRecentRepositories();
        if (alive && !m_recentRepositories.isEmpty()) {
            const RecentRepository first = m_recentRepositories.first();
            co_await openRecentRepository(first);
        }
    } catch (...) {
        // The busy flag is cleared before the exception is passed on, so a failed start does not
        // leave the screen busy.
        if (alive) {
            m_busy = false;
            Q_EMIT changed();
        }
        throw;
    }
    if (!alive)
        co_return;
    m_busy = false;
    Q_EMIT changed();
}

QCoro::Task<> HomeViewModel::loadRecentRepositories()
{
    const auto alive = m_guard.token();
    // Failures of the backend call are not caught here and reach the caller.
    const QList<ParseUserRepository> records = co_await m_parse.getRecentUserRepositories();
    if (!alive)
        co_return;
    QList<RecentRepository> recent;
    recent.reserve(records.size());
    for (const ParseUserRepository &r : records)
        recent.append(RecentRepository::fromParseUserRepository(r));
    m_recentRepositories = std::move(recent);
    Q_EMIT changed();
}

QCoro::Task<> HomeViewModel::_verifyAccount(QString accountName)
{
    const auto alive = m_guard.token();
    const QList<Account> accounts = co_await storedAccounts();
    if (!alive)
        co_return;
    const std::optional<Account> account = _findAccount(accounts, accountName);
    if (!account)
        co_return;
    const Account checked = *account;
    // A verified account ends the check; only a failed verification leads to a token refresh.
    if (co_await m_auth.verifyAccount(checked))
        co_return;
    if (!alive)
        co_return;
    qCWarning(lcHome).noquote() << u"Account verification failed for "_s + accountName;
    const std::optional<Account> refreshed = co_await m_auth.refreshToken(checked);
    if (!alive)
        co_return;
    if (!refreshed) {
        qCWarning(lcHome).noquote() << u"Account needs user attention: "_s + accountName;
        // No refreshed token: the account is kept in the attention list for the screen to prompt
        // about.
        m_accountsNeedingAttention.append(checked);
        co_return;
    }
    qCInfo(lcHome).noquote() << u"Account token refreshed: "_s + accountName;
    try {
        // The refreshed account is saved so that the storedAccounts() read by the caller picks up
        // the new token.
        co_await m_storage.saveAccount(*refreshed);
    } catch (const std::exception &e) {
        if (alive)
            m_errorText = QString::fromUtf8(e.what());
    }
}

QCoro::Task<> HomeViewModel::openRecentRepository(RecentRepository recent)
{
    const auto alive = m_guard.token();
    m_displayNameOverride.reset();
    // Verification runs first, so the accounts read below include any refreshed token.
    if (!recent.accountName.isEmpty())
        co_await _verifyAccount(recent.accountName);
    if (!alive)
        co_return;
    const QList<Account> accounts = co_await storedAccounts();
    if (!alive)
        co_return;
    const std::optional<Account> account = _findAccount(accounts, recent.accountName);
    const std::optional<ParseUserRepository> record = co_await m_parse.getUserRepositoryById(recent.id);
    if (!alive)
        co_return;
    if (record) {
        const ParseUserRepository opened = *record;
        co_await m_parse.updateLastOpenedAt(opened);
        if (!alive)
            co_return;
        m_currentTab = OpenTab::fromParseUserRepository(opened, account);
        // The recent list is reloaded after the last-opened stamp, so its order follows the new
        // timestamp.
        co_await loadRecentRepositories();
        if (!alive)
            co_return;
        // The entry names an account that storage does not have: name and platform are kept for a
        // prompt until resolved or acknowledged.
        if (!recent.accountName.isEmpty() && !account) {
            m_pendingMissingAccountName = recent.accountName;
            m_pendingMissingAccountPlatform = recent.platform;
        }
    }
    Q_EMIT changed();
}

QCoro::Task<> HomeViewModel::openRepository(Repository repository, std::optional<Account> account)
{
    const auto alive = m_guard.token();
    m_displayNameOverride.reset();
    const QString accountName = account ? account->getAccountName(m_hosts) : QString();
    const std::optional<ParseUserRepository> record =
        co_await m_parse.addRepository(accountName, repository.name, repository.htmlUrl);
    if (!alive)
        co_return;
    if (!record) {
        qCWarning(lcHome).noquote() << u"Failed to create ParseUserRepository for "_s + repository.fullName;
        // Without a record the tab is still opened from the hosting repository, but with no
        // user-repository link, so removeRepository() does nothing for it.
        m_currentTab = OpenTab::fromRepository(repository, account);
        Q_EMIT changed();
        co_return;
    }
    const ParseUserRepository opened = *record;
    co_await m_parse.updateLastOpenedAt(opened);
    if (!alive)
        co_return;
    m_currentTab = OpenTab::fromParseUserRepository(opened, account);
    Q_EMIT changed();
    co_await loadRecentRepositories();
}

QCoro::Task<> HomeViewModel::addRepository(std::optional<Account> account, QString displayName, bool useLocalPath,
                                           QString url, QString localPath)
{
    const auto alive = m_guard.token();
    const QString accountName = account ? account->getAccountName(m_hosts) : QString();
    const std::optional<ParseUserRepository> record =
        co_await m_parse.addRepository(accountName, displayName, url, useLocalPath ? localPath : QString());
    if (!alive || !record)
        co_return;
    const ParseUserRepository opened = *record;
    co_await m_parse.updateLastOpenedAt(opened);
    if (!alive)
        co_return;
    m_displayNameOverride.reset();
    m_currentTab = OpenTab::fromParseUserRepository(opened, account);
    Q_EMIT changed();
    co_await loadRecentRepositories();
}

QCoro::Task<bool> HomeViewModel::openRepositoryFromParseRepo(ParseRepository repository, QString reviewId)
{
    const auto alive = m_guard.token();
    // The review id is set before any await, so it is in place when the repository opens.
    setPendingReviewId(reviewId);
    const QString url = repository.url();
    const QString wanted = normalizeUrl(url);
    const QList<RecentRepository> recent = m_recentRepositories;
    for (const RecentRepository &r : recent) {
        // URLs are compared normalised, so a recent entry with the same repository is reopened
        // instead of added again.
        if (normalizeUrl(r.url) == wanted) {
            co_await openRecentRepository(r);
            co_return true;
        }
    }
    const QList<Account> accounts = co_await storedAccounts();
    if (!alive)
        co_return true;
    std::optional<Account> account;
    const QString lower = url.toLower();
    for (const Account &a : accounts) {
        // The first stored account whose platform name appears in the lowercased URL is used; with
        // no such account the repository is added without one.
        if (lower.contains(platformName(a.platform))) {
            account = a;
            break;
        }
    }
    // The URL is passed as both URL and local path, but with useLocalPath false addRepository()
    // drops the local path.
    co_await addRepository(account, displayNameFromUrl(url), false, url, url);
    co_return true;
}

bool HomeViewModel::isCurrentRepository(const ParseRepository &repository) const
{
    return m_currentTab && normalizeUrl(m_currentTab->repository.htmlUrl) == normalizeUrl(repository.url());
}

QCoro::Task<bool> HomeViewModel::removeFromRecentList(RecentRepository recent)
{
    const auto alive = m_guard.token();
    const std::optional<ParseUserRepository> record = co_await m_parse.getUserRepositoryById(recent.id);
    if (!alive || !record)
        co_return false;
    const ParseUserRepository link = *record;
    // The record is kept and only its last-opened time is cleared, which takes it off the recent
    // list.
    const bool cleared = co_await m_parse.clearLastOpenedAt(link);
    if (!alive)
        co_return cleared;
    co_await loadRecentRepositories();
    co_return cleared;
}

QCoro::Task<> HomeViewModel::closeRepository()
{
    const auto alive = m_guard.token();
    if (!m_currentTab)
        co_return;
    // A tab with no linked record is closed locally, without a backend call.
    if (m_currentTab->userRepository) {
        const ParseUserRepository link = *m_currentTab->userRepository;
        co_await m_parse.closeUserRepository(link);
        if (!alive)
            co_return;
    }
    m_currentTab.reset();
    m_displayNameOverride.reset();
    // The no-tabs sidebar goes back to its first item.
    m_noTabsNavIndex = 0;
    Q_EMIT changed();
}

QCoro::Task<> HomeViewModel::removeRepository()
{
    const auto alive = m_guard.token();
    if (!m_currentTab || !m_currentTab->userRepository)
        co_return;
    const ParseUserRepository link = *m_currentTab->userRepository;
    // Unlike closeRepository(), this deletes the link and then reloads the recent list.
    co_await m_parse.deleteUserRepository(link);
    if (!alive)
        co_return;
    m_currentTab.reset();
    m_displayNameOverride.reset();
    m_noTabsNavIndex = 0;
    Q_EMIT changed();
    co_await loadRecentRepositories();
}

QCoro::Task<> HomeViewModel::updateAccount(QString accountName)
{
    const auto alive = m_guard.token();
    if (!m_currentTab)
        co_return;
    const QList<Account> accounts = co_await storedAccounts();
    // The tab is checked again, since it may have been closed during the await. An unknown name
    // leaves the tab with no account.
    if (!alive || !m_currentTab)
        co_return;
    m_currentTab = m_currentTab->copyWithAccount(_findAccount(accounts, accountName));
    Q_EMIT changed();
}

void HomeViewModel::updateDisplayName(const QString &name)
{
    m_displayNameOverride = name;
    Q_EMIT changed();
}

void HomeViewModel::setPendingReviewId(const QString &id)
{
    m_pendingReviewId = id;
    // The version changes on every call, so setting the same id twice can still be told apart from
    // the earlier request.
    ++m_pendingReviewVersion;
    Q_EMIT changed();
}

void HomeViewModel::setNoTabsNavIndex(int index)
{
    m_noTabsNavIndex = index;
    static const QStringList items{u"Welcome"_s, u"Accounts"_s, u"Settings"_s};
    // Indexes 0 to 2 are tracked by their item name; any other index is stored but not tracked.
    if (index >= 0 && index < items.size()) {
        QJsonObject props;
        props.insert(u"item"_s, items.at(index));
        m_analytics.track(u"Sidebar Clicked"_s, props);
    }
    Q_EMIT changed();
}

void HomeViewModel::trackOpenRepository()
{
    m_analytics.track(u"Open Repository Clicked"_s);
}

void HomeViewModel::updateWindowTitle(const std::optional<QString> &name)
{
    // A name gives "<name> - " followed by the app name, no name gives the app name alone; the
    // sink is told only when set.
    m_windowTitle = name ? *name + u" - Kelvadon"_s : u"Kelvadon"_s;
    if (m_titleSink)
        m_titleSink(m_windowTitle);
}

void HomeViewModel::resolveMissingAccount(const Account &account)
{
    m_pendingMissingAccountName.reset();
    m_pendingMissingAccountPlatform.reset();
    if (m_currentTab)
        m_currentTab = m_currentTab->copyWithAccount(account);
    Q_EMIT changed();
}

void HomeViewModel::acknowledgePendingMissingAccount()
{
    // Clears the prompt without emitting changed().
    m_pendingMissingAccountName.reset();
    m_pendingMissingAccountPlatform.reset();
}

void HomeViewModel::dismissAccountAttention(const Account &account)
{
    const QString name = account.getAccountName(m_hosts);
    // Every entry with the same account name is removed, not just the first.
    m_accountsNeedingAttention.removeIf([&](const Account &a) { return a.getAccountName(m_hosts) == name; });
    Q_EMIT changed();
}

void HomeViewModel::resolveAccountCredentials(const Account &account)
{
    const QString name = account.getAccountName(m_hosts);
    m_accountsNeedingAttention.removeIf([&](const Account &a) { return a.getAccountName(m_hosts) == name; });
    // The tab's account is replaced only when it has the same account name.
    if (m_currentTab && m_currentTab->account && m_currentTab->account->getAccountName(m_hosts) == name)
        m_currentTab = m_currentTab->copyWithAccount(account);
    Q_EMIT changed();
}

QCoro::Task<> HomeViewModel::signOut()
{
    // A sign-out while busy is ignored, so it cannot start twice or during initialize().
    if (m_busy)
        co_return;
    const auto alive = m_guard.token();
    m_busy = true;
    m_errorText.clear();
    Q_EMIT changed();
    // Notifications are stopped before logging out, whether or not the logout then succeeds.
    if (m_hooks.stopNotifications)
        m_hooks.stopNotifications();
    try {
        co_await m_parse.logout();
    } catch (const std::exception &e) {
        if (!alive)
            co_return;
        m_busy = false;
        m_errorText = u"Sign-out failed: "_s + QString::fromUtf8(e.what());
        Q_EMIT changed();
        co_return;
    }
    if (!alive)
        co_return;
    // On success the busy flag is left set, since the login screen replaces this one.
    m_navigation.replaceWith(routes::kLogin);
}

} // namespace kelvadon
