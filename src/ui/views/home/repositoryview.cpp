/*
 * Builds the open-repository screen: a NavSidebar beside a QStackedWidget whose five pages are
 * added in the same order as the sidebar items, so one index from the view model selects both. The
 * constructor fills the stack from the supplied pane factories, falling back to placeholder pages
 * when a factory is empty, and connects the sidebar, both view models and the sidebar service to
 * render. render is the single refresh path: it rebuilds the Commits or Reviews page when the
 * argument that page was built with has changed, passes the tab's account to the commit view, then
 * applies collapse state and the current index. _commitsPage and _reviewsPage record what they
 * were given so render can compare.
 */
#include "repositoryview.h"

#include "homeviewmodel.h"
#include "repositoryviewmodel.h"
#include "services/sidebarservice.h"
#include "shellwidgets.h"
#include "views/commit/commitview.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace kelvadon {

RepositoryView::RepositoryView(RepositoryViewModel *viewModel, HomeViewModel &home, HomePanes panes,
                               ShellActions actions, SidebarService *sidebar, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_home(home)
    , m_panes(std::move(panes))
    , m_actions(std::move(actions))
    , m_sidebarService(sidebar)
{
    // Qt parenting makes the view own its view model, so the model is destroyed with the view.
    m_viewModel->setParent(this);
    setObjectName(u"repositoryView"_s);
    RepositoryViewModel *vm = m_viewModel;
    // Overrides the shell's handler so a path chosen in a pane lands in this view's model; its
    // localPathOverride then wins in _localPath and the next render rebuilds Commits.
    m_actions.updateLocalPath = [vm](const QString &path) { vm->updateLocalPath(path); };

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_sidebar = new NavSidebar({{NavIcon::commits, u"Commits"_s},
                                {NavIcon::pullRequest, u"Pull Requests"_s},
                                {NavIcon::reviews, u"Reviews"_s}},
                               {{NavIcon::person, u"Accounts"_s}, {NavIcon::settings, u"Settings"_s}}, this);
    m_stack = new QStackedWidget(this);
    row->addWidget(m_sidebar);
    row->addWidget(m_stack, 1);

    // Read once here and handed to the settings factory; later tab changes reach the page only
    // through render.
    const std::optional<OpenTab> &tab = m_home.currentTab();
    m_stack->addWidget(_commitsPage());
    m_stack->addWidget(makePlaceholderPage(u"pullRequestsPage"_s, u"Pull Requests"_s,
                                           u"Pull requests are not available yet."_s, m_stack));
    m_stack->addWidget(_reviewsPage());
    // Accounts and Settings factories are optional; an empty one yields a placeholder so the stack
    // keeps five pages at the sidebar's indices.
    m_stack->addWidget(m_panes.accounts ? m_panes.accounts(m_actions, m_stack)
                                        : makePlaceholderPage(u"accountsPage"_s, u"Accounts"_s,
                                                              u"Accounts are not available yet."_s, m_stack));
    m_stack->addWidget(m_panes.settings ? m_panes.settings(tab, m_actions, m_stack)
                                        : makePlaceholderPage(u"settingsPage"_s, u"Settings"_s,
                                                              u"Settings are not available yet."_s, m_stack));

    // Clicks only update the view model; render then applies the model's index to both the sidebar
    // and the stack.
    connect(m_sidebar, &NavSidebar::itemSelected, m_viewModel, &RepositoryViewModel::setCurrentIndex);
    connect(m_viewModel, &RepositoryViewModel::changed, this, &RepositoryView::render);
    // The tab's account may be replaced (new token, another account).
    connect(&m_home, &HomeViewModel::changed, this, &RepositoryView::render);
    if (m_sidebarService)
        connect(m_sidebarService, &SidebarService::changed, this, &RepositoryView::render);

    // A review to show moves the first build to "Reviews", once per view.
    if (m_home.pendingReviewId() && !m_viewModel->initialNavigationHandled()) {
        // Deferred to the event loop with the view model as context object, so it is dropped if
        // the model is destroyed first; the flag is rechecked because navigation may have been
        // handled before the timer fires.
        QTimer::singleShot(0, m_viewModel, [vm] {
            if (vm->initialNavigationHandled())
                return;
            vm->setCurrentIndex(RepositoryViewModel::Reviews);
            vm->markInitialNavigationHandled();
        });
    }
    // The first render rebuilds nothing, since both recorded arguments were just taken from the
    // current state; it only sets collapse state and the selected page.
    render();
}

QString RepositoryView::_localPath() const
{
    // The view model's override takes precedence over the tab's stored clone path; with neither,
    // the result is empty.
    if (m_viewModel->localPathOverride())
        return *m_viewModel->localPathOverride();
    const std::optional<OpenTab> &tab = m_home.currentTab();
    return tab && tab->userRepository ? tab->userRepository->localPath() : QString();
}

QWidget *RepositoryView::_commitsPage()
{
    // Recorded before building so render can compare. Example: built with "/a", then an override
    // "/b" arrives; render sees "/b" != "/a" and replaces the page.
    m_commitsPath = _localPath();
    const std::optional<OpenTab> &tab = m_home.currentTab();
    // A missing factory or no open tab leaves a placeholder that still mentions the clone path
    // when there is one.
    if (m_panes.commits && tab) {
        RepositoryViewModel *vm = m_viewModel;
        m_commitView = m_panes.commits(
            *tab, m_commitsPath, [vm](const QString &reviewId) { vm->navigateToReview(reviewId); }, m_stack);
        m_commitView->setObjectName(u"commitsPage"_s);
        // m_commitView is a QPointer, so it becomes null once a replaced commit view is actually
        // destroyed.
        return m_commitView;
    }
    QString text = u"Commits are not available yet."_s;
    if (!m_commitsPath.isEmpty())
        text += u"\nLocal clone: "_s + m_commitsPath;
    return makePlaceholderPage(u"commitsPage"_s, u"Commits"_s, text, m_stack);
}

QWidget *RepositoryView::_reviewsPage()
{
    const auto &own = m_viewModel->reviewIdToOpen();
    const auto &pending = m_home.pendingReviewId();
    // This view model's own review id wins over the home's pending one; with neither, the
    // selection is empty.
    m_reviewsSelection = own ? *own : pending ? *pending : QString();
    return makePlaceholderPage(u"reviewsPage"_s, u"Reviews"_s, u"Reviews are not available yet."_s, m_stack);
}

void RepositoryView::render()
{
    // Panes that depend on a changed argument are recreated with it.
    auto replace = [this](int index, QWidget *page) {
        // Inserting at the index shifts the old page up by one, so removing it afterwards leaves
        // the new page at the same index; deleteLater defers destruction until control returns to
        // the event loop.
        QWidget *old = m_stack->widget(index);
        m_stack->insertWidget(index, page);
        m_stack->removeWidget(old);
        old->deleteLater();
    };
    if (_localPath() != m_commitsPath)
        replace(RepositoryViewModel::Commits, _commitsPage());
    const auto &own = m_viewModel->reviewIdToOpen();
    // Only a set id that differs triggers a rebuild; clearing the id keeps the current page.
    if (own && *own != m_reviewsSelection)
        replace(RepositoryViewModel::Reviews, _reviewsPage());
    // Runs on every render, so a replaced tab account reaches the existing commit view without
    // rebuilding it.
    if (m_commitView && m_home.currentTab())
        m_commitView->setAccount(m_home.currentTab()->account);

    m_sidebar->setCollapsed(m_sidebarService && m_sidebarService->isCollapsed());
    m_sidebar->setCurrentIndex(m_viewModel->currentIndex());
    // NavSidebar ignores an out-of-range index, while the stack is given the same value directly.
    m_stack->setCurrentIndex(m_viewModel->currentIndex());
}

} // namespace kelvadon
