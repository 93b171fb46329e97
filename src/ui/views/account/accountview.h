#pragma once

#include "views/welcome/welcomeview.h"

#include <QCoroTask>
#include <QPixmap>
#include <QWidget>

#include <functional>

class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;

namespace kelvadon {

class AccountViewModel;
class EmptyState;
class FluentCircleAvatar;

// What the accounts pane opens; tests pass their own.
struct AccountViewDeps {
    AddAccountLauncher addAccount;
    // The edit-profile dialog with the current avatar and display name;
    // true when the profile was saved.
    std::function<QCoro::Task<bool>(QWidget *parent, QPixmap avatar, QString displayName)> editProfile;
    // The "Delete Account" question; true when confirmed.
    std::function<bool(QWidget *parent, const QString &username)> confirmDelete;
    // Loads a picture by URL; an empty pixmap when it cannot.
    std::function<QCoro::Task<QPixmap>(QString url)> loadImage;
};

// The "Delete Account" question.
bool confirmAccountDeletion(QWidget *parent, const QString &username);

// "Accounts": the Git accounts on this machine and the signed-in user.
class AccountView : public QWidget {
    Q_OBJECT
public:
    AccountView(AccountViewModel *viewModel, AccountViewDeps deps, QWidget *parent = nullptr);
    AccountViewModel &viewModel() { return *m_viewModel; }

private:
    void render();
    void _renderAccounts();
    QCoro::Task<> _add();
    QCoro::Task<> _editProfile();
    QCoro::Task<> _loadAvatars();

    AccountViewModel *m_viewModel;
    AccountViewDeps m_deps;
    QStackedWidget *m_pages;
    QWidget *m_busyPage;
    QWidget *m_errorPage;
    QWidget *m_contentPage;
    QListWidget *m_accountList;
    QLabel *m_noAccounts;
    QWidget *m_userBlock;
    QLabel *m_noUser;
    QPushButton *m_editProfile;
    QPushButton *m_signOut;
    FluentCircleAvatar *m_userAvatar;
    QLabel *m_userName;
    QLabel *m_userEmail;
    QPixmap m_userPicture;
    QHash<QString, QPixmap> m_pictures; // by URL
};

} // namespace kelvadon
