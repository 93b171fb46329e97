/*
 * Builds the home shell: a toolbar, a column for credential warnings, an error bar for the sidebar
 * toggle, and a stacked body that shows either the no-repository pages (Welcome, Accounts,
 * Settings, made by the HomePanes factories or by local placeholders) or one RepositoryView for
 * the current tab. The view model's changed signal drives render, which picks the page, rebuilds
 * the repository view when its key changes, and schedules the account dialogs through zero-delay
 * timers behind flags so that repeated renders do not stack them. The coroutine handlers hold a
 * QPointer to the view and stop when it is destroyed during an await.
 */
#include "homeview.h"

#include "dialogs/addaccountdialog.h"
#include "dialogs/openrepositorydialog.h"
#include "homeviewmodel.h"
#include "hosting/gitapiservice.h"
#include "repositoryview.h"
#include "repositoryviewmodel.h"
#include "services/sidebarservice.h"
#include "shellwidgets.h"
#include "widgets/fluentcircleavatar.h"
#include "widgets/infobar.h"

#include <QCoroSignal>
#include <QDialog>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

// Messages below info level in this category are dropped unless logging rules enable them.
Q_LOGGING_CATEGORY(lcHomeView, "kelvadon.homeview", QtInfoMsg)

using namespace Qt::StringLiterals;

namespace kelvadon {

namespace {

// Started from the event loop: nothing may throw into it.
QCoro::Task<> runInitialize(QPointer<HomeViewModel> vm)
{
    // Only std::exception is caught; the failure is logged and the task ends, since it is started
    // from the constructor and nobody awaits it.
    try {
        co_await vm->initialize();
    } catch (const std::exception &e) {
        qCWarning(lcHomeView) << "Home start failed:" << e.what();
    }
}

// The error bar is held by QPointer so that a bar destroyed while the toggle runs just means the
// message is dropped.
QCoro::Task<> runSidebarToggle(SidebarService *sidebar, QPointer<InfoBar> error)
{
    try {
        co_await sidebar->toggleCollapsed();
    } catch (const std::exception &e) {
        if (error) {
            error->setMessage(QString::fromUtf8(e.what()));
            error->show();
        }
    }
}

// The signed-in user and sign-out, until the account screen takes over.
QWidget *makeAccountsPlaceholder(HomeViewModel *vm, QWidget *parent)
{
    // Every widget here is a child of page, so the raw pointers captured by the render lambda live
    // exactly as long as the page.
    auto *page = new QWidget(parent);
    page->setObjectName(u"accountsPage"_s);
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(32, 32, 32, 32);
    col->setSpacing(8);
    auto *title = new QLabel(u"Accounts"_s, page);
    title->setProperty("role", u"title"_s);
    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    auto *avatar = new FluentCircleAvatar(page);
    avatar->setDiameter(48);
    auto *texts = new QVBoxLayout;
    auto *name = new QLabel(page);
    name->setObjectName(u"userName"_s);
    QFont f = name->font();
    f.setBold(true);
    name->setFont(f);
    auto *email = new QLabel(page);
    email->setProperty("role", u"hint"_s);
    texts->addWidget(name);
    texts->addWidget(email);
    auto *signOut = new QPushButton(u"Sign out"_s, page);
    signOut->setObjectName(u"signOut"_s);
    row->addWidget(avatar);
    row->addLayout(texts, 1);
    row->addWidget(signOut);
    auto *error = new InfoBar(page);
    error->setSeverity(InfoBar::Severity::Error);
    col->addWidget(title);
    col->addLayout(row);
    col->addWidget(error);
    col->addStretch(1);
    auto render = [vm, name, email, avatar, signOut, error] {
        name->setText(vm->displayName());
        email->setText(vm->email());
        avatar->setName(vm->displayName());
        // Sign-out is disabled while the view model reports work in progress.
        signOut->setEnabled(!vm->isBusy());
        error->setMessage(vm->errorText());
        // An empty error text hides the bar, so a cleared error also removes it.
        error->setVisible(!vm->errorText().isEmpty());
    };
    // The page is the connection context, so the connection ends when the page is destroyed even
    // if the view model lives on.
    QObject::connect(vm, &HomeViewModel::changed, page, render);
    QObject::connect(signOut, &QPushButton::clicked, vm, [vm] { vm->signOut(); });
    // One render up front fills the page before the view model's first change.
    render();
    return page;
}

} // namespace

HomeView::HomeView(HomeViewModel *viewModel, HomeShellServices services, HomePanes panes, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_services(std::move(services))
    , m_panes(std::move(panes))
{
    // Reparenting hands the view model's lifetime to this widget, which the raw vm captures in the
    // lambdas below rely on.
    m_viewModel->setParent(this);
    setObjectName(u"page"_s);
    setAttribute(Qt::WA_StyledBackground);
    // The view model pushes titles through this sink to the top-level window, not to this widget.
    m_viewModel->setWindowTitleSink([this](const QString &title) { window()->setWindowTitle(title); });

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_toolbar = new AppToolbar(this);
    col->addWidget(m_toolbar);
    // Holds the credential warning bars; its vertical margins stay at zero until the first bar is
    // added.
    m_warnings = new QVBoxLayout;
    m_warnings->setContentsMargins(12, 0, 12, 0);
    m_warnings->setSpacing(6);
    col->addLayout(m_warnings);
    // Shared with the toggle coroutine, which fills and shows it when collapsing or expanding
    // fails.
    auto *sidebarError = new InfoBar(this);
    sidebarError->setObjectName(u"sidebarError"_s);
    sidebarError->setSeverity(InfoBar::Severity::Error);
    sidebarError->hide();
    col->addWidget(sidebarError);
    // Holds m_noRepoView and at most one RepositoryView at a time.
    m_body = new QStackedWidget(this);
    col->addWidget(m_body, 1);

    // No repository: Welcome, and Accounts and Settings in the footer.
    m_noRepoView = new QWidget(m_body);
    m_noRepoView->setObjectName(u"noRepositoryView"_s);
    auto *row = new QHBoxLayout(m_noRepoView);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_noRepoSidebar = new NavSidebar({{NavIcon::home, u"Welcome"_s}},
                                     {{NavIcon::person, u"Accounts"_s}, {NavIcon::settings, u"Settings"_s}},
                                     m_noRepoView);
    // Pages are added in the order Welcome, Accounts, Settings, indexes 0 to 2, which render
    // selects from the view model's no-tab nav index.
    m_noRepoStack = new QStackedWidget(m_noRepoView);
    row->addWidget(m_noRepoSidebar);
    row->addWidget(m_noRepoStack, 1);
    const ShellActions actions = _actions();
    if (m_panes.welcome) {
        m_noRepoStack->addWidget(m_panes.welcome(actions, m_noRepoStack));
    } else {
        auto *welcome = makePlaceholderPage(u"welcomePage"_s, u"Welcome"_s,
                                            u"Open a repository to browse its commits, pull requests and reviews."_s,
                                            m_noRepoStack);
        auto *open = new QPushButton(u"Open Repository"_s, welcome);
        open->setObjectName(u"welcomeOpenRepository"_s);
        open->setProperty("accent", true);
        // Inserted at position 3 of the placeholder's column, so where the button lands depends on
        // how makePlaceholderPage fills that layout.
        static_cast<QVBoxLayout *>(welcome->layout())->insertWidget(3, open, 0, Qt::AlignHCenter);
        connect(open, &QPushButton::clicked, this, [this] { openRepositoryDialog(); });
        m_noRepoStack->addWidget(welcome);
    }
    m_noRepoStack->addWidget(m_panes.accounts ? m_panes.accounts(actions, m_noRepoStack)
                                              : makeAccountsPlaceholder(m_viewModel, m_noRepoStack));
    // Settings without a repository get std::nullopt as their tab.
    m_noRepoStack->addWidget(m_panes.settings ? m_panes.settings(std::nullopt, actions, m_noRepoStack)
                                              : makePlaceholderPage(u"settingsPage"_s, u"Settings"_s,
                                                                    u"Settings are not available yet."_s,
                                                                    m_noRepoStack));
    m_body->addWidget(m_noRepoView);

    // A sidebar choice only reaches the view model; the page switch comes back through its changed
    // signal and render.
    connect(m_noRepoSidebar, &NavSidebar::itemSelected, m_viewModel, &HomeViewModel::setNoTabsNavIndex);
    connect(m_toolbar, &AppToolbar::openRepositoryClicked, this, [this] { openRepositoryDialog(); });
    // Without a sidebar service the toggle does nothing; the coroutine is started and not awaited.
    connect(m_toolbar, &AppToolbar::toggleSidebarClicked, this, [this, sidebarError] {
        if (m_services.sidebar)
            runSidebarToggle(m_services.sidebar, sidebarError);
    });
    // Window-wide Ctrl+O; repeated presses are absorbed by the m_openDialogShown guard.
    auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this] { openRepositoryDialog(); });
    connect(m_viewModel, &HomeViewModel::changed, this, &HomeView::render);
    // Sidebar changes also re-render, so the toolbar and sidebar follow the collapsed state.
    if (m_services.sidebar)
        connect(m_services.sidebar, &SidebarService::changed, this, &HomeView::render);

    render();
    // Rendered first so the shell shows at once; initialization then runs on its own.
    runInitialize(m_viewModel);
}

ShellActions HomeView::_actions()
{
    HomeViewModel *vm = m_viewModel;
    ShellActions a;
    // Each action captures the raw view model pointer, valid as long as this view owns the view
    // model.
    a.openRepository = [vm](Repository repository, std::optional<Account> account) {
        return vm->openRepository(std::move(repository), std::move(account));
    };
    a.updateDisplayName = [vm](const QString &name) { vm->updateDisplayName(name); };
    // Without a repository view there is no path to override.
    a.updateLocalPath = [](const QString &) {};
    a.updateAccount = [vm](const QString &accountName) { return vm->updateAccount(accountName); };
    a.removeRepository = [vm] { return vm->removeRepository(); };
    a.closeRepository = [vm] { return vm->closeRepository(); };
    return a;
}

void HomeView::render()
{
    HomeViewModel &vm = *m_viewModel;
    // The dialogs are deferred out of render, which runs inside the changed signal; the flag stays
    // set until the whole run finishes.
    if (!vm.isBusy() && !vm.accountsNeedingAttention().isEmpty() && !m_attentionScheduled) {
        m_attentionScheduled = true;
        QTimer::singleShot(0, this, [this] { _processAccountsNeedingAttention(); });
    }
    // This flag is cleared at the start of _promptMissingAccount, not at its end.
    if (!vm.isBusy() && vm.pendingMissingAccountName() && !m_missingScheduled) {
        m_missingScheduled = true;
        QTimer::singleShot(0, this, [this] { _promptMissingAccount(); });
    }

    const std::optional<QString> name = vm.titleName();
    vm.updateWindowTitle(name);
    m_toolbar->setTitle(name.value_or(QString()));
    // False when no sidebar service was given.
    const bool collapsed = m_services.sidebar && m_services.sidebar->isCollapsed();
    m_toolbar->setSidebarCollapsed(collapsed);

    const std::optional<OpenTab> &tab = vm.currentTab();
    // Without a tab the repository view is dropped and its key cleared, so reopening the same tab
    // later builds a fresh view.
    if (!tab) {
        if (m_repositoryView) {
            m_body->removeWidget(m_repositoryView);
            // deleteLater defers destruction until control returns to the event loop.
            m_repositoryView->deleteLater();
            m_repositoryView = nullptr;
            m_repositoryKey.clear();
        }
        m_noRepoSidebar->setCollapsed(collapsed);
        m_noRepoSidebar->setCurrentIndex(vm.noTabsNavIndex());
        // The stack index is clamped to its three pages, e.g. 5 shows Settings and -1 Welcome,
        // while the sidebar gets the value unclamped.
        m_noRepoStack->setCurrentIndex(qBound(0, vm.noTabsNavIndex(), 2));
        m_body->setCurrentWidget(m_noRepoView);
        return;
    }
    // Another tab or another pending review gives a fresh repository view.
    const QString key = tab->id + u'_' + QString::number(vm.pendingReviewVersion());
    if (key != m_repositoryKey) {
        if (m_repositoryView) {
            m_body->removeWidget(m_repositoryView);
            m_repositoryView->deleteLater();
        }
        m_repositoryKey = key;
        // Each rebuild gets a new RepositoryViewModel and a fresh set of actions.
        m_repositoryView = new RepositoryView(new RepositoryViewModel, vm, m_panes, _actions(), m_services.sidebar,
                                              m_body);
        m_body->addWidget(m_repositoryView);
    }
    m_body->setCurrentWidget(m_repositoryView);
}

QCoro::Task<> HomeView::openRepositoryDialog()
{
    // Only one open-repository dialog at a time; later calls return at once.
    if (m_openDialogShown)
        co_return;
    QPointer<HomeView> self(this);
    m_openDialogShown = true;
    HomeViewModel *vm = m_viewModel;
    vm->trackOpenRepository();
    const QList<Account> accounts = co_await vm->storedAccounts();
    // The view may have been destroyed while accounts were loading.
    if (!self)
        co_return;
    QList<RecentRepository> recent = vm->recentRepositories();
    // The repository already open is removed from the recent list by comparing its html URL.
    if (vm->currentTab()) {
        const QString open = vm->currentTab()->repository.htmlUrl;
        recent.removeIf([&](const RecentRepository &r) { return r.url == open; });
    }
    GitApiService *api = m_services.gitApi;
    OpenRepositoryViewModel::FetchRepositories fetch = [api](Account account) {
        return api->getRepositories(std::move(account));
    };
    OpenRepositoryViewModel::RemoveRecent removeRecent = [vm](RecentRepository r) {
        return vm->removeFromRecentList(std::move(r));
    };
    const AccountHosts hosts = vm->accountHosts();
    const FolderPicker picker = m_services.folderPicker;
    // The add-repository callback keeps copies of the accounts, hosts and picker, and always
    // passes hosts.github as the starting host.
    OpenRepositoryDialog::AddRepository add = [accounts, hosts, picker](QWidget *parent) {
        return showAddRepositoryDialog(parent, accounts, hosts, hosts.github, picker);
    };
    const std::optional<OpenRepositoryResult> result =
        co_await showOpenRepositoryDialog(this, accounts, fetch, removeRecent, recent, add);
    if (!self)
        co_return;
    // Cleared before the chosen action runs, so another dialog can open while the repository is
    // being added.
    m_openDialogShown = false;
    if (!result)
        co_return;
    // Checked in order: a recent entry, then an add-dialog result, then a repository picked from
    // an account's list.
    if (result->recent) {
        co_await vm->openRecentRepository(*result->recent);
    } else if (result->addResult) {
        const AddRepositoryResult added = *result->addResult;
        co_await vm->addRepository(added.account, added.displayName, added.isLocal, added.remoteUrl,
                                   added.localPath);
    } else if (result->repository) {
        const Repository repository = *result->repository;
        // A listed repository is added as remote, with its html URL passed both as the remote URL
        // and as the local path argument.
        co_await vm->addRepository(result->account, repository.name, false, repository.htmlUrl, repository.htmlUrl);
    }
}

QCoro::Task<> HomeView::openReviewFromNotification(ParseReview review)
{
    const std::optional<ParseRepository> repository = review.repo();
    // A review without a repository is ignored.
    if (!repository)
        co_return;
    QPointer<HomeView> self(this);
    const ParseRepository repo = *repository;
    // Only a review from another repository asks first; cancelling or losing the view stops here.
    if (!m_viewModel->isCurrentRepository(repo)) {
        const bool confirmed = co_await showSwitchRepositoryDialog(this, review.title(), repo.url());
        if (!self || !confirmed)
            co_return;
    }
    co_await m_viewModel->openRepositoryFromParseRepo(repo, review.objectId());
}

QCoro::Task<> HomeView::_promptMissingAccount()
{
    QPointer<HomeView> self(this);
    // Cleared first so a later render can schedule the prompt again.
    m_missingScheduled = false;
    HomeViewModel *vm = m_viewModel;
    // Without auth and storage services nothing happens and the pending name stays unacknowledged.
    if (!vm->pendingMissingAccountName() || !m_services.auth || !m_services.storage)
        co_return;
    const std::optional<Platform> platform = vm->pendingMissingAccountPlatform();
    // Acknowledged first: the rebuilds while the dialog is open must not
    // schedule it again.
    vm->acknowledgePendingMissingAccount();
    const std::optional<Account> account =
        co_await showAddAccountDialog(this, *m_services.auth, *m_services.storage, m_services.tokenPageUrl, platform);
    if (!self)
        co_return;
    // A cancelled dialog leaves the account unresolved, though it is already acknowledged.
    if (account)
        vm->resolveMissingAccount(*account);
}

QCoro::Task<> HomeView::_processAccountsNeedingAttention()
{
    QPointer<HomeView> self(this);
    HomeViewModel *vm = m_viewModel;
    // Stays set while this run works through the list, so that the rebuilds
    // it causes do not start a second run.
    while (self && !vm->accountsNeedingAttention().isEmpty()) {
        const Account account = vm->accountsNeedingAttention().constFirst();
        bool resolved = false;
        // Only Bitbucket accounts get a token dialog; GitHub accounts, or runs without auth and
        // storage, go straight to the warning.
        if (account.platform == Platform::bitbucket && m_services.auth && m_services.storage) {
            const std::optional<Account> updated =
                co_await showUpdateTokenDialog(this, *m_services.auth, *m_services.storage, account);
            if (!self)
                co_return;
            if (updated) {
                vm->resolveAccountCredentials(*updated);
                resolved = true;
            }
        }
        if (!resolved) {
            vm->dismissAccountAttention(account);
            _showExpiredWarning(account);
        }
    }
    // If the view is gone there is no flag to clear.
    if (self)
        m_attentionScheduled = false;
}

void HomeView::_showExpiredWarning(const Account &account)
{
    auto *bar = new InfoBar(this);
    bar->setObjectName(u"credentialsWarning"_s);
    bar->setSeverity(InfoBar::Severity::Warning);
    // Any platform other than GitHub is titled Bitbucket.
    bar->setTitle((account.platform == Platform::github ? u"GitHub"_s : u"Bitbucket"_s) + u" credentials expired"_s);
    bar->setMessage(u"Account "_s + account.getAccountName(m_viewModel->accountHosts())
                    + u" needs re-authentication. Click the Account button in the toolbar to update."_s);
    bar->setActionText(u"Close"_s);
    // Close deletes just this bar.
    connect(bar, &InfoBar::actionTriggered, bar, &QObject::deleteLater);
    m_warnings->addWidget(bar);
    // The margins grow once bars exist and are not reset when the bars are closed.
    m_warnings->setContentsMargins(12, 8, 12, 8);
}

QCoro::Task<bool> showSwitchRepositoryDialog(QWidget *parent, QString reviewTitle, QString repositoryUrl)
{
    // Held by QPointer because the parent may destroy the dialog while the coroutine waits.
    QPointer<QDialog> dialog = new QDialog(parent);
    dialog->setObjectName(u"switchRepositoryDialog"_s);
    dialog->setWindowTitle(u"Switch Repository?"_s);
    dialog->setMaximumWidth(368);
    auto *col = new QVBoxLayout(dialog);
    col->setContentsMargins(24, 20, 24, 20);
    col->setSpacing(10);
    auto *title = new QLabel(u"Switch Repository?"_s, dialog);
    title->setObjectName(u"switchTitle"_s);
    QFont tf = title->font();
    tf.setPointSizeF(tf.pointSizeF() * 1.4);
    tf.setWeight(QFont::DemiBold);
    title->setFont(tf);
    title->setWordWrap(true);
    // Plain text: the title comes from another user.
    auto *first = new QLabel(u"The review \""_s + reviewTitle + u"\" is in a different repository:"_s, dialog);
    first->setTextFormat(Qt::PlainText);
    first->setObjectName(u"switchText"_s);
    first->setWordWrap(true);
    auto *repo = new QLabel(repositoryLabel(repositoryUrl), dialog);
    repo->setObjectName(u"repositoryLabel"_s);
    repo->setTextFormat(Qt::PlainText);
    QFont f = repo->font();
    f.setWeight(QFont::DemiBold);
    repo->setFont(f);
    auto *question = new QLabel(u"Would you like to switch to this repository?"_s, dialog);
    question->setWordWrap(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(u"Cancel"_s, dialog);
    cancel->setObjectName(u"cancel"_s);
    auto *sw = new QPushButton(u"Switch Repository"_s, dialog);
    sw->setObjectName(u"switch"_s);
    sw->setProperty("accent", true);
    // Enter switches, as this is the default button.
    sw->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(sw);
    col->addWidget(title);
    col->addWidget(first);
    col->addWidget(repo);
    col->addWidget(question);
    col->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(sw, &QPushButton::clicked, dialog, &QDialog::accept);
    // heightForWidth returns -1 when the layout has no height-for-width, so the size hint height
    // is used then.
    dialog->resize(368, dialog->heightForWidth(368) > 0 ? dialog->heightForWidth(368) : dialog->sizeHint().height());
    // open shows the dialog window-modal without blocking; the result arrives through finished.
    dialog->open();
    const int code = co_await qCoro(dialog.data(), &QDialog::finished);
    if (dialog)
        dialog->deleteLater();
    // Cancel, Escape or closing the window all give false; only "Switch Repository" gives true.
    co_return code == QDialog::Accepted;
}

} // namespace kelvadon
