#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kelvadon {

class BusyButton;
class LoginViewModel;

// The sign-in screen. Owns its view model and re-renders from it.
class LoginView : public QWidget {
    Q_OBJECT
public:
    explicit LoginView(LoginViewModel *viewModel, QWidget *parent = nullptr);
    LoginViewModel &viewModel() { return *m_viewModel; }

private:
    void render();

    LoginViewModel *m_viewModel;
    QLineEdit *m_email;
    QLineEdit *m_password;
    BusyButton *m_signIn;
    QPushButton *m_forgot;
    QPushButton *m_toSignup;
    QLabel *m_message;
};

} // namespace kelvadon
