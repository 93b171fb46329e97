#pragma once

#include "homepanes.h"
#include "views/commit/commitview.h"

#include <QPointer>
#include <QWidget>

class QStackedWidget;

namespace kelvadon {


class HomeViewModel;
class NavSidebar;
class RepositoryViewModel;
class SidebarService;

// The open repository: Commits, Pull Requests and Reviews, with Accounts and
// Settings in the footer. One view per tab and pending-review version; the
// home screen replaces it when either changes.
class RepositoryView : public QWidget {
    Q_OBJECT
public:
    // `actions` are the shell's; the view routes the local-path change to its
    // own view model.
    RepositoryView(RepositoryViewModel *viewModel, HomeViewModel &home, HomePanes panes, ShellActions actions,
                   SidebarService *sidebar, QWidget *parent = nullptr);

    RepositoryViewModel &viewModel() { return *m_viewModel; }
    NavSidebar *sidebar() const { return m_sidebar; }
    // What the commits and reviews panes were last given.
    const QString &commitsLocalPath() const { return m_commitsPath; }
    const QString &reviewsSelection() const { return m_reviewsSelection; }
    CommitView *commitView() const { return m_commitView; }

private:
    void render();
    QString _localPath() const;
    QWidget *_commitsPage();
    QWidget *_reviewsPage();

    RepositoryViewModel *m_viewModel;
    HomeViewModel &m_home;
    HomePanes m_panes;
    ShellActions m_actions;
    SidebarService *m_sidebarService;
    NavSidebar *m_sidebar;
    QStackedWidget *m_stack;
    QString m_commitsPath;
    QPointer<CommitView> m_commitView;
    QString m_reviewsSelection;
};

} // namespace kelvadon
