#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace kelvadon {

class FluentCircleAvatar;
class HomeViewModel;
class InfoBar;

// Stand-in for the home shell: who is signed in, and a way to sign out.
class HomeView : public QWidget {
    Q_OBJECT
public:
    explicit HomeView(HomeViewModel *viewModel, QWidget *parent = nullptr);
    HomeViewModel &viewModel() { return *m_viewModel; }

private:
    void render();

    HomeViewModel *m_viewModel;
    FluentCircleAvatar *m_avatar;
    QLabel *m_name;
    QLabel *m_email;
    QPushButton *m_signOut;
    InfoBar *m_error;
};

} // namespace kelvadon
