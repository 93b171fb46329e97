#pragma once

#include "backend/records.h"
#include "dialogs/addrepositorydialog.h"
#include "homepanes.h"
#include "model/account.h"

#include <QCoroTask>
#include <QUrl>
#include <QWidget>

class QStackedWidget;
class QVBoxLayout;

namespace kelvadon {

class AppToolbar;
class GitApiService;
class GitAuthService;
class HomeViewModel;
class NavSidebar;
class RepositoryView;
class SecureStorageService;
class SidebarService;

// What the shell needs beyond its view model: the sidebar preference and
// what the repository and account dialogs use.
struct HomeShellServices {
    SidebarService *sidebar = nullptr;
    GitApiService *gitApi = nullptr;
    GitAuthService *auth = nullptr;
    SecureStorageService *storage = nullptr;
    QUrl tokenPageUrl;
    FolderPicker folderPicker = platformFolderPicker();
};

// The home shell behind "/home-view": the toolbar over either the
// no-repository body (Welcome, Accounts, Settings) or the open repository.
class HomeView : public QWidget {
    Q_OBJECT
public:
    HomeView(HomeViewModel *viewModel, HomeShellServices services, HomePanes panes, QWidget *parent = nullptr);

    HomeViewModel &viewModel() { return *m_viewModel; }
    AppToolbar *toolbar() const { return m_toolbar; }
    NavSidebar *noRepositorySidebar() const { return m_noRepoSidebar; }
    // None without an open repository.
    RepositoryView *repositoryView() const { return m_repositoryView; }

    // The open-repository dialog (toolbar button, Ctrl+O).
    QCoro::Task<> openRepositoryDialog();
    // A notification about `review` was tapped: switch to its repository
    // (asking first when it is another one) and select the review.
    QCoro::Task<> openReviewFromNotification(ParseReview review);

private:
    void render();
    ShellActions _actions();
    QCoro::Task<> _promptMissingAccount();
    QCoro::Task<> _processAccountsNeedingAttention();
    void _showExpiredWarning(const Account &account);

    HomeViewModel *m_viewModel;
    HomeShellServices m_services;
    HomePanes m_panes;
    AppToolbar *m_toolbar;
    QVBoxLayout *m_warnings;
    QStackedWidget *m_body;
    QWidget *m_noRepoView;
    NavSidebar *m_noRepoSidebar;
    QStackedWidget *m_noRepoStack;
    RepositoryView *m_repositoryView = nullptr;
    QString m_repositoryKey;
    bool m_attentionScheduled = false;
    bool m_missingScheduled = false;
    bool m_openDialogShown = false;
};

// "Switch Repository?": true when the user chose to switch.
QCoro::Task<bool> showSwitchRepositoryDialog(QWidget *parent, QString reviewTitle, QString repositoryUrl);

} // namespace kelvadon
