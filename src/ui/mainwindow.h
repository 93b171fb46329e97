#pragma once

#include <QMainWindow>

class QLabel;
class QPushButton;

namespace kelvadon {

class BackendStatusViewModel;

// The first window: shows which backend the app uses and whether it
// answers. The full home screen replaces it.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(BackendStatusViewModel &viewModel, QWidget *parent = nullptr);

private:
    void render();

    BackendStatusViewModel &m_viewModel;
    QLabel *m_server = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_user = nullptr;
    QPushButton *m_retry = nullptr;
};

} // namespace kelvadon
