#pragma once

#include "model/account.h"

#include <QCoroTask>
#include <QDialog>
#include <QUrl>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kelvadon {

class AddAccountViewModel;
class BusyButton;
class GitAuthService;
class SecureStorageService;
class UpdateTokenViewModel;

// "Add Account": connects a GitHub account (web sign-in) or a Bitbucket
// account (e-mail and API token) and stores it.
class AddAccountDialog : public QDialog {
    Q_OBJECT
public:
    AddAccountDialog(AddAccountViewModel *viewModel, QUrl tokenPageUrl, QWidget *parent = nullptr);
    AddAccountViewModel *viewModel() const { return m_viewModel; }

private:
    void render();

    AddAccountViewModel *m_viewModel;
    QComboBox *m_platform;
    QLabel *m_identityLabel;
    QLineEdit *m_identity;
    QWidget *m_tokenBlock;
    QLineEdit *m_token;
    QLabel *m_error;
    BusyButton *m_authenticate;
};

// "Update API Token": replaces the token of a stored Bitbucket account.
class UpdateTokenDialog : public QDialog {
    Q_OBJECT
public:
    explicit UpdateTokenDialog(UpdateTokenViewModel *viewModel, QWidget *parent = nullptr);
    UpdateTokenViewModel *viewModel() const { return m_viewModel; }

private:
    void render();

    UpdateTokenViewModel *m_viewModel;
    QLineEdit *m_token;
    QLabel *m_error;
    BusyButton *m_update;
};

// Open the dialog and complete with the stored account, or none when the
// user cancels.
QCoro::Task<std::optional<Account>> showAddAccountDialog(QWidget *parent, GitAuthService &auth,
                                                         SecureStorageService &storage, QUrl tokenPageUrl,
                                                         std::optional<Platform> initialPlatform = std::nullopt);
QCoro::Task<std::optional<Account>> showUpdateTokenDialog(QWidget *parent, GitAuthService &auth,
                                                          SecureStorageService &storage, Account account);

} // namespace kelvadon
