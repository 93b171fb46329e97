#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kelvadon {

class BusyButton;
class SignupViewModel;

// The sign-up screen. Owns its view model and re-renders from it.
class SignupView : public QWidget {
    Q_OBJECT
public:
    explicit SignupView(SignupViewModel *viewModel, QWidget *parent = nullptr);
    SignupViewModel &viewModel() { return *m_viewModel; }

private:
    void render();

    SignupViewModel *m_viewModel;
    QLineEdit *m_displayName;
    QLineEdit *m_email;
    QLineEdit *m_password;
    QLineEdit *m_confirm;
    BusyButton *m_create;
    QPushButton *m_toLogin;
    QLabel *m_message;
};

} // namespace kelvadon
