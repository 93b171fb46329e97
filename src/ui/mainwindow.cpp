/*
 * Shows the backend status screen: a title, the server address, the connection state, the
 * signed-in user and a retry button. The constructor builds the widgets once. render rereads every
 * value from the view model, and it runs at startup and after each changed signal. The retry
 * button asks the model to check again.
 */
#include "mainwindow.h"

#include "backendstatusviewmodel.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kelvadon {

MainWindow::MainWindow(BackendStatusViewModel &viewModel, QWidget *parent)
    : QMainWindow(parent)
    , m_viewModel(viewModel)
{
    setWindowTitle(u"Kelvadon"_s);
    resize(720, 420);

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->setSpacing(12);

    auto *title = new QLabel(u"Kelvadon"_s, central);
    QFont titleFont = title->font();
    titleFont.setPointSize(28);
    titleFont.setBold(true);
    title->setFont(titleFont);

    m_server = new QLabel(central);
    // The server line can be selected with the mouse, so the address can be copied.
    m_server->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_status = new QLabel(central);
    m_status->setWordWrap(true);
    m_user = new QLabel(central);
    m_retry = new QPushButton(u"Check again"_s, central);
    m_retry->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);

    layout->addWidget(title);
    layout->addSpacing(16);
    layout->addWidget(m_server);
    layout->addWidget(m_status);
    layout->addWidget(m_user);
    layout->addWidget(m_retry);
    layout->addStretch();
    setCentralWidget(central);

    connect(m_retry, &QPushButton::clicked, this, [this] { m_viewModel.refresh(); });
    connect(&m_viewModel, &BackendStatusViewModel::changed, this, &MainWindow::render);
    render();
}

void MainWindow::render()
{
    using R = BackendStatusViewModel::Reachability;
    m_server->setText(u"Backend: %1"_s.arg(m_viewModel.serverUrl()));
    switch (m_viewModel.reachability()) {
    // Unknown and Checking share the same text.
    case R::Unknown:
    case R::Checking:
        m_status->setText(u"Connecting…"_s);
        break;
    case R::Reachable:
        m_status->setText(u"Connected"_s);
        break;
    case R::Unreachable:
        m_status->setText(u"Not reachable: %1"_s.arg(m_viewModel.errorText()));
        break;
    }
    // A reachable backend can still carry an error text, which is appended after a dash, as in
    // Connected — followed by that text.
    if (m_viewModel.reachability() == R::Reachable && !m_viewModel.errorText().isEmpty())
        m_status->setText(m_status->text() + u" — "_s + m_viewModel.errorText());
    m_user->setText(m_viewModel.signedInAs().isEmpty() ? u"Not signed in"_s
                                                       : u"Signed in as %1"_s.arg(m_viewModel.signedInAs()));
    // Retry is disabled while the model is busy, so the button cannot start a second check during
    // one.
    m_retry->setEnabled(!m_viewModel.isBusy());
}

} // namespace kelvadon
