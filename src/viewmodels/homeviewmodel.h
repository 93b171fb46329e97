#pragma once

#include "backend/records.h"
#include "model/account.h"
#include "model/repository.h"
#include "util/lifeguard.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace kelvadon {

class AnalyticsService;
class GitAuthService;
class NavigationService;
class ParseService;
class SecureStorageService;
struct SessionHooks;

// The home shell: at most one open repository, the recent list, the stored
// accounts that need repair, a review to select after a switch, and the
// window title. Every state change is announced by changed(); the screen
// re-renders from the getters.
class HomeViewModel : public QObject {
    Q_OBJECT
public:
    HomeViewModel(ParseService &parse, SecureStorageService &storage, GitAuthService &auth,
                  AnalyticsService &analytics, NavigationService &navigation, const SessionHooks &hooks,
                  AccountHosts hosts = {}, QObject *parent = nullptr);

    const std::optional<OpenTab> &currentTab() const { return m_currentTab; }
    int noTabsNavIndex() const { return m_noTabsNavIndex; }
    const QList<RecentRepository> &recentRepositories() const { return m_recentRepositories; }
    // A copy: callers cannot change the list behind the view model's back.
    QList<Account> accountsNeedingAttention() const { return m_accountsNeedingAttention; }
    const std::optional<QString> &pendingMissingAccountName() const { return m_pendingMissingAccountName; }
    const std::optional<Platform> &pendingMissingAccountPlatform() const { return m_pendingMissingAccountPlatform; }
    const std::optional<QString> &displayNameOverride() const { return m_displayNameOverride; }
    const std::optional<QString> &pendingReviewId() const { return m_pendingReviewId; }
    int pendingReviewVersion() const { return m_pendingReviewVersion; }
    bool isBusy() const { return m_busy; }
    // A failure the screen shows (the keyring could not be read, sign-out).
    const QString &errorText() const { return m_errorText; }
    const AccountHosts &accountHosts() const { return m_hosts; }

    // The name for the title: the edited display name, else the record's
    // display name, else the repository's name; none without a tab.
    std::optional<QString> titleName() const;
    const QString &windowTitle() const { return m_windowTitle; }
    // Where updateWindowTitle() sends the title (the desktop window).
    void setWindowTitleSink(std::function<void(const QString &)> sink) { m_titleSink = std::move(sink); }

    // Signed-in user, for the accounts page.
    QString displayName() const;
    QString email() const;

    QCoro::Task<> initialize();
    QCoro::Task<> loadRecentRepositories();
    QCoro::Task<> openRecentRepository(RecentRepository recent);
    QCoro::Task<> openRepository(Repository repository, std::optional<Account> account);
    QCoro::Task<> addRepository(std::optional<Account> account, QString displayName, bool useLocalPath, QString url,
                                QString localPath);
    QCoro::Task<bool> openRepositoryFromParseRepo(ParseRepository repository, QString reviewId);
    bool isCurrentRepository(const ParseRepository &repository) const;
    // True when the entry's record was found and taken off the recent list.
    QCoro::Task<bool> removeFromRecentList(RecentRepository recent);
    QCoro::Task<> closeRepository();
    QCoro::Task<> removeRepository();
    QCoro::Task<> updateAccount(QString accountName);
    void updateDisplayName(const QString &name);
    void setPendingReviewId(const QString &id);
    void setNoTabsNavIndex(int index);
    void trackOpenRepository();
    void updateWindowTitle(const std::optional<QString> &name);
    void resolveMissingAccount(const Account &account);
    // Clears the pending missing account without a rebuild, so the prompt
    // is not scheduled again.
    void acknowledgePendingMissingAccount();
    void dismissAccountAttention(const Account &account);
    void resolveAccountCredentials(const Account &account);

    // The stored accounts; a keyring failure gives none and sets errorText.
    QCoro::Task<QList<Account>> storedAccounts();

    // Ends the notification subscription, signs out, and goes to sign-in.
    QCoro::Task<> signOut();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> _verifyAccount(QString accountName);
    std::optional<Account> _findAccount(const QList<Account> &accounts, const QString &accountName) const;

    ParseService &m_parse;
    SecureStorageService &m_storage;
    GitAuthService &m_auth;
    AnalyticsService &m_analytics;
    NavigationService &m_navigation;
    const SessionHooks &m_hooks;
    AccountHosts m_hosts;

    std::optional<OpenTab> m_currentTab;
    int m_noTabsNavIndex = 0;
    QList<RecentRepository> m_recentRepositories;
    QList<Account> m_accountsNeedingAttention;
    std::optional<QString> m_pendingMissingAccountName;
    std::optional<Platform> m_pendingMissingAccountPlatform;
    std::optional<QString> m_displayNameOverride;
    std::optional<QString> m_pendingReviewId;
    int m_pendingReviewVersion = 0;
    bool m_busy = false;
    QString m_errorText;
    QString m_windowTitle;
    std::function<void(const QString &)> m_titleSink;
    LifeGuard m_guard;
};

// "owner/name" of a repository URL for the switch question: the last two
// path segments, ".git" removed from the last; the whole URL with fewer.
QString repositoryLabel(const QString &url);

// The display name proposed for a repository known only by its URL: the last
// path segment without ".git"; the whole URL without path segments.
QString displayNameFromUrl(const QString &url);

} // namespace kelvadon
