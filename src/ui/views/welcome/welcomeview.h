#pragma once

#include "model/account.h"
#include "shellactions.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QListWidget;
class QStackedWidget;

namespace kelvadon {

class EmptyState;
class WelcomeViewModel;

// Opens the add-account dialog (preset to a platform or not) and completes
// with the stored account, or none when cancelled.
using AddAccountLauncher =
    std::function<QCoro::Task<std::optional<Account>>(QWidget *parent, std::optional<Platform> platform)>;

// A square mark of the platform for buttons and headers.
QIcon platformMark(Platform platform, int size = 16);

// The "Welcome" pane shown while no repository is open: connect an
// account, then pick one of its repositories.
class WelcomeView : public QWidget {
    Q_OBJECT
public:
    WelcomeView(WelcomeViewModel *viewModel, ShellActions actions, AddAccountLauncher addAccount,
                QWidget *parent = nullptr);
    WelcomeViewModel &viewModel() { return *m_viewModel; }

private:
    void render();
    QCoro::Task<> _connect(std::optional<Platform> platform);

    WelcomeViewModel *m_viewModel;
    ShellActions m_actions;
    AddAccountLauncher m_addAccount;
    QStackedWidget *m_pages;
    QWidget *m_busyPage;
    QWidget *m_errorPage;
    QWidget *m_onboardingPage;
    QWidget *m_pickerPage;
    QLabel *m_connectedMark;
    QLabel *m_connectedAs;
    QListWidget *m_list;
    EmptyState *m_noRepositories;
};

} // namespace kelvadon
