#pragma once

#include "addrepositoryviewmodel.h"

#include <QCoroTask>
#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kelvadon {

// Picks a folder; returns "" when the user cancels. The desktop version is
// the platform's folder dialog; tests pass their own.
using FolderPicker = std::function<QString(QWidget *parent, const QString &title)>;
FolderPicker platformFolderPicker();

// "Add Repository": a remote URL or a local clone, its display name and
// the account to use.
class AddRepositoryDialog : public QDialog {
    Q_OBJECT
public:
    // `exampleHost` fills the URL placeholder ("github.com").
    AddRepositoryDialog(AddRepositoryViewModel *viewModel, QString exampleHost, FolderPicker picker,
                        QWidget *parent = nullptr);
    AddRepositoryViewModel *viewModel() const { return m_viewModel; }

private:
    void render();

    AddRepositoryViewModel *m_viewModel;
    QString m_exampleHost;
    FolderPicker m_picker;
    QRadioButton *m_remote;
    QRadioButton *m_local;
    QLabel *m_urlLabel;
    QLineEdit *m_url;
    QPushButton *m_browse;
    QLabel *m_status;
    QLineEdit *m_displayName;
    QComboBox *m_account;
    QLabel *m_anonymousNote;
    QPushButton *m_add;
};

QCoro::Task<std::optional<AddRepositoryResult>> showAddRepositoryDialog(QWidget *parent, QList<Account> accounts,
                                                                       AccountHosts hosts, QString exampleHost,
                                                                       FolderPicker picker = platformFolderPicker());

} // namespace kelvadon
