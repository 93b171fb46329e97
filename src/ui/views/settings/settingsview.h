#pragma once

#include "dialogs/openrepositorydialog.h"
#include "settingsviewmodel.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace kelvadon {

class Card;

// What the settings pane tells its host; each may be empty.
struct SettingsActions {
    std::function<void(const QString &displayName)> displayNameChanged;
    std::function<void(const QString &localPath)> localPathChanged;
    std::function<QCoro::Task<>(const QString &accountName)> accountChanged;
    // Without it there is no "Close Repository" button.
    std::function<QCoro::Task<>()> close;
    std::function<QCoro::Task<>()> remove;
};

// Opens the edit-repository dialog (account name, the platform's account
// names, display name, private flag, local path).
using EditRepositoryLauncher = std::function<QCoro::Task<std::optional<EditRepositoryResult>>(
    QWidget *parent, QString accountName, QStringList accountNames, QString displayName, bool isPrivate,
    QString localPath)>;

// "Settings": the open repository's settings (when there is one), theme,
// usage data and version.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    // `context` is none without an open repository.
    SettingsView(SettingsViewModel *viewModel, std::optional<RepoContext> context, SettingsActions actions,
                 EditRepositoryLauncher editRepository, QWidget *parent = nullptr);
    SettingsViewModel &viewModel() { return *m_viewModel; }

private:
    void render();
    QCoro::Task<> _edit();

    SettingsViewModel *m_viewModel;
    SettingsActions m_actions;
    EditRepositoryLauncher m_editRepository;
    Card *m_repositoryCard;
    QPushButton *m_editButton;
    QLabel *m_url;
    QLabel *m_displayName;
    QLabel *m_account;
    QLabel *m_localPath;
    QLabel *m_repoError;
    QRadioButton *m_light;
    QRadioButton *m_dark;
    QCheckBox *m_dataCollection;
    QLabel *m_version;
};

} // namespace kelvadon
