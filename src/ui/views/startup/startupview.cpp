/*
 * Shows the start-up screen and starts StartupViewModel's start-up logic the first time the view
 * is shown. The view model's changed signal re-runs render(), which only shows or hides the error
 * bar. The bar's Retry action runs the same start-up logic again.
 */
#include "startupview.h"

#include "startupviewmodel.h"
#include "widgets/infobar.h"
#include "widgets/logowidget.h"
#include "widgets/progressring.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kelvadon {

// The ring and the error bar start without a parent and become children of the content widget when
// they are added to its layout.
StartupView::StartupView(StartupViewModel *viewModel, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_ring(new ProgressRing)
    , m_error(new InfoBar)
{
    m_viewModel->setParent(this);
    setObjectName(u"page"_s);
    // Lets a style sheet paint the background of this plain QWidget.
    setAttribute(Qt::WA_StyledBackground);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    // Equal stretches above and below centre the column vertically when the window is taller than
    // the column.
    column->addStretch(1);
    column->addWidget(new LogoWidget(80), 0, Qt::AlignHCenter);
    column->addSpacing(24);
    auto *name = new QLabel(u"Kelvadon"_s);
    QFont f = name->font();
    f.setPointSize(28);
    f.setBold(true);
    name->setFont(f);
    name->setAlignment(Qt::AlignHCenter);
    column->addWidget(name);
    column->addSpacing(40);
    m_ring->setDiameter(40);
    m_ring->setStrokeWidth(4.5);
    column->addWidget(m_ring, 0, Qt::AlignHCenter);
    column->addSpacing(24);
    m_error->setSeverity(InfoBar::Severity::Error);
    m_error->setTitle(u"Start-up stopped"_s);
    m_error->setActionText(u"Retry"_s);
    m_error->setFixedWidth(480);
    m_error->setObjectName(u"startupError"_s);
    column->addWidget(m_error, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // The scroll area takes ownership of content.
    scroll->setWidget(content);

    connect(m_error, &InfoBar::actionTriggered, this, [this] { m_viewModel->runStartupLogic(); });
    connect(m_viewModel, &StartupViewModel::changed, this, &StartupView::render);
    render();
}

void StartupView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The flag keeps later show events, such as after hiding and re-showing, from starting the
    // logic again.
    if (!m_started) {
        m_started = true;
        // Runs to its end on its own; it replaces this screen when done.
        m_viewModel->runStartupLogic();
    }
}

void StartupView::render()
{
    // The bar is visible only while errorText() is non-empty.
    m_error->setVisible(!m_viewModel->errorText().isEmpty());
    m_error->setMessage(m_viewModel->errorText());
}

} // namespace kelvadon
