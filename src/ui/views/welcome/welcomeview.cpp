/*
 * Builds the welcome pane as a stack of four pages: a busy ring, a load error with Retry,
 * onboarding with connect buttons, and a repository picker. render() picks one of these pages from
 * the view model's state each time the model emits changed. The constructor connects the buttons
 * either to the view model or to _connect, renders once, then queues loadAccounts for the event
 * loop. _connect runs the add-account launcher as a coroutine and, if the view still exists and an
 * account came back, loads that account's repositories. Clicking a picker row hands the matching
 * repository and the connected account to the shell's openRepository action.
 */
#include "welcomeview.h"

#include "welcomeviewmodel.h"
#include "widgets/emptystate.h"
#include "widgets/glyphs.h"
#include "widgets/logowidget.h"
#include "widgets/progressring.h"
#include "widgets/formparts.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kelvadon {

namespace {

// Paints a padlock at double resolution with a device pixel ratio of 2. A size of 16 gives a 32x32
// pixmap that lays out as 16x16 logical pixels: an arc for the shackle, two short legs, and a
// filled rounded body in the given colour.
QIcon lockIcon(const QColor &color, int size = 16)
{
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    p.setPen(QPen(color, s / 10));
    p.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree, so 0 to 180*16 sweeps the upper half of the ellipse,
    // which forms the shackle's curve.
    p.drawArc(QRectF(s * 0.3, s * 0.12, s * 0.4, s * 0.5), 0, 180 * 16);
    p.drawLine(QPointF(s * 0.3, s * 0.37), QPointF(s * 0.3, s * 0.45));
    p.drawLine(QPointF(s * 0.7, s * 0.37), QPointF(s * 0.7, s * 0.45));
    p.setBrush(color);
    p.drawRoundedRect(QRectF(s * 0.2, s * 0.45, s * 0.6, s * 0.45), s / 12, s / 12);
    return QIcon(pixmap);
}

// Builds the widget shown inside one picker list item. It holds a padlock for private repositories
// or a document glyph otherwise, both in the placeholder colour. Next come the full name and, only
// when the update time is known, an "Updated …" hint.
QWidget *repositoryRow(const Repository &repository, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->setSpacing(10);
    const QColor muted = row->palette().color(QPalette::PlaceholderText);
    auto *icon = new QLabel(row);
    icon->setPixmap((repository.isPrivate ? lockIcon(muted) : glyphIcon(Glyph::document, muted)).pixmap(16, 16));
    icon->setObjectName(repository.isPrivate ? u"privateIcon"_s : u"repositoryIcon"_s);
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new QLabel(repository.fullName, row);
    name->setProperty("role", u"accentText"_s);
    texts->addWidget(name);
    if (repository.updatedAt) {
        auto *updated = new QLabel(
            u"Updated "_s + relativeTimeText(*repository.updatedAt, QDateTime::currentDateTime()), row);
        updated->setProperty("role", u"hint"_s);
        texts->addWidget(updated);
    }
    layout->addLayout(texts, 1);
    return row;
}

} // namespace

// Draws a rounded square of `size` logical pixels with a bold white initial at double resolution.
// GitHub gets "G" and one fill; every other platform gets "B" and the other fill. For example,
// size 20 gives a corner radius of 5 and a 14 px font.
QIcon platformMark(Platform platform, int size)
{
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fill = platform == Platform::github ? QColor(0xFF24292F) : QColor(0xFF2684FF);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(0, 0, size, size), size / 4.0, size / 4.0);
    QFont font;
    font.setBold(true);
    font.setPixelSize(int(size * 0.7));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, platform == Platform::github ? u"G"_s : u"B"_s);
    return QIcon(pixmap);
}

WelcomeView::WelcomeView(WelcomeViewModel *viewModel, ShellActions actions, AddAccountLauncher addAccount,
                         QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_actions(std::move(actions))
    , m_addAccount(std::move(addAccount))
{
    // Parenting the view model to the view means Qt deletes it together with the view.
    m_viewModel->setParent(this);
    setObjectName(u"welcomeView"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(32, 24, 32, 24);
    auto *title = new QLabel(u"Welcome"_s, this);
    title->setProperty("role", u"title"_s);
    outer->addWidget(title);
    // The stack holds the four pages below. Only render() chooses which one is current.
    m_pages = new QStackedWidget(this);
    outer->addWidget(m_pages, 1);

    auto *ring = new ProgressRing(this);
    ring->setDiameter(40);
    m_busyPage = centred(ring, m_pages);

    auto *errorBox = new QWidget(m_pages);
    auto *errorLayout = new QVBoxLayout(errorBox);
    auto *failed = new EmptyState(errorBox);
    failed->setIcon(Glyph::error, 48, QColor(0xFFC42B1C));
    failed->setTitle(u"Failed to load repositories"_s);
    auto *retry = new QPushButton(u"Retry"_s, errorBox);
    retry->setObjectName(u"retry"_s);
    errorLayout->addWidget(failed);
    errorLayout->addWidget(retry, 0, Qt::AlignHCenter);
    m_errorPage = centred(errorBox, m_pages);

    auto *onboarding = new QWidget(m_pages);
    auto *on = new QVBoxLayout(onboarding);
    on->setSpacing(12);
    on->addWidget(new LogoWidget(96, onboarding), 0, Qt::AlignHCenter);
    auto *headline = new QLabel(u"Welcome to Kelvadon"_s, onboarding);
    QFont big = headline->font();
    big.setPointSizeF(big.pointSizeF() * 2);
    big.setBold(true);
    headline->setFont(big);
    on->addWidget(headline, 0, Qt::AlignHCenter);
    auto *lead = new QLabel(u"Connect a Git account to get started."_s, onboarding);
    lead->setProperty("role", u"subtitle"_s);
    on->addWidget(lead, 0, Qt::AlignHCenter);
    on->addSpacing(8);
    auto *github = new QPushButton(platformMark(Platform::github), u"Connect GitHub"_s, onboarding);
    github->setObjectName(u"connectGithub"_s);
    github->setProperty("accent", true);
    github->setMinimumWidth(220);
    auto *bitbucket = new QPushButton(platformMark(Platform::bitbucket), u"Connect Bitbucket"_s, onboarding);
    bitbucket->setObjectName(u"connectBitbucket"_s);
    bitbucket->setMinimumWidth(220);
    on->addWidget(github, 0, Qt::AlignHCenter);
    on->addWidget(bitbucket, 0, Qt::AlignHCenter);
    m_onboardingPage = centred(onboarding, m_pages);

    auto *picker = new QWidget(m_pages);
    picker->setMaximumWidth(500);
    picker->setMinimumWidth(420);
    auto *pl = new QVBoxLayout(picker);
    pl->setSpacing(10);
    auto *who = new QHBoxLayout;
    m_connectedMark = new QLabel(picker);
    m_connectedAs = new QLabel(picker);
    m_connectedAs->setObjectName(u"connectedAs"_s);
    QFont bold = m_connectedAs->font();
    bold.setBold(true);
    m_connectedAs->setFont(bold);
    who->addWidget(m_connectedMark);
    who->addWidget(m_connectedAs, 1);
    pl->addLayout(who);
    pl->addWidget(new QLabel(u"Select a repository:"_s, picker));
    m_list = new QListWidget(picker);
    m_list->setObjectName(u"repositories"_s);
    m_list->setMinimumHeight(280);
    pl->addWidget(m_list, 1);
    m_noRepositories = new EmptyState(picker);
    m_noRepositories->setObjectName(u"noRepositories"_s);
    m_noRepositories->setIcon(Glyph::document);
    m_noRepositories->setTitle(u"No repositories found"_s);
    pl->addWidget(m_noRepositories, 1);
    auto *buttons = new QHBoxLayout;
    auto *another = new QPushButton(u"Connect Another Account"_s, picker);
    another->setObjectName(u"connectAnother"_s);
    auto *back = new QPushButton(u"Back"_s, picker);
    back->setObjectName(u"back"_s);
    buttons->addWidget(another);
    buttons->addStretch(1);
    buttons->addWidget(back);
    pl->addLayout(buttons);
    m_pickerPage = centred(picker, m_pages);

    // The pages are added only after all four are built. Since render() selects by widget, the
    // order of addition does not decide what shows.
    for (QWidget *page : {m_busyPage, m_errorPage, m_onboardingPage, m_pickerPage})
        m_pages->addWidget(page);

    connect(retry, &QPushButton::clicked, this, [this] { m_viewModel->retry(); });
    connect(github, &QPushButton::clicked, this, [this] { _connect(Platform::github); });
    connect(bitbucket, &QPushButton::clicked, this, [this] { _connect(Platform::bitbucket); });
    connect(another, &QPushButton::clicked, this, [this] { _connect(std::nullopt); });
    connect(back, &QPushButton::clicked, this, [this] { m_viewModel->clearConnectedAccount(); });
    // Maps the clicked item back to a repository by row index. This works because render() adds
    // one item per repository in the model's order. Out-of-range rows, or an unset openRepository
    // action, do nothing.
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const int index = m_list->row(item);
        const auto &repositories = m_viewModel->repositories();
        if (index < 0 || index >= repositories.size() || !m_actions.openRepository)
            return;
        // The shell replaces this pane when it opens the repository.
        m_actions.openRepository(repositories.at(index), m_viewModel->connectedAccount());
    });
    connect(m_viewModel, &WelcomeViewModel::changed, this, &WelcomeView::render);
    // Rendering right away makes the stack match the model's current state before any changed
    // signal arrives.
    render();
    // Queued with the view model as context, so loading starts after construction returns. It is
    // dropped if the model is destroyed before the event loop runs it.
    QTimer::singleShot(0, m_viewModel, [vm = m_viewModel] { vm->loadAccounts(); });
}

QCoro::Task<> WelcomeView::_connect(std::optional<Platform> platform)
{
    // Without a launcher, the connect buttons do nothing.
    if (!m_addAccount)
        co_return;
    // The launcher suspends this coroutine while the dialog is open. The QPointer lets the code
    // see whether the view was destroyed meanwhile, and if so it returns without touching members.
    QPointer<WelcomeView> self(this);
    const std::optional<Account> account = co_await m_addAccount(this, platform);
    if (!self || !account)
        co_return;
    // Reached only with an account; a cancelled dialog yields none and leaves the model unchanged.
    co_await m_viewModel->loadRepositoriesForAccount(*account);
}

void WelcomeView::render()
{
    // Chooses one page by priority: busy over error, error over no account. Only with a connected
    // account does the picker get filled.
    const WelcomeViewModel &vm = *m_viewModel;
    if (vm.isBusy()) {
        m_pages->setCurrentWidget(m_busyPage);
        return;
    }
    if (vm.error()) {
        m_pages->setCurrentWidget(m_errorPage);
        // The error page shows a fixed title; the model's error text is reachable only as its
        // tooltip.
        m_errorPage->setToolTip(*vm.error());
        return;
    }
    if (!vm.connectedAccount()) {
        m_pages->setCurrentWidget(m_onboardingPage);
        return;
    }
    const Account &account = *vm.connectedAccount();
    m_connectedMark->setPixmap(platformMark(account.platform, 20).pixmap(20, 20));
    m_connectedAs->setText(u"Connected as @"_s + account.username);
    // The list is rebuilt from scratch on every render, so each model change redraws all rows.
    m_list->clear();
    for (const Repository &repository : vm.repositories()) {
        auto *item = new QListWidgetItem(m_list);
        QWidget *row = repositoryRow(repository, m_list);
        // The item takes its size from the row widget, so the list reserves room for a one- or
        // two-line row.
        item->setSizeHint(row->sizeHint());
        item->setData(Qt::UserRole, repository.fullName);
        m_list->setItemWidget(item, row);
    }
    // Exactly one of the list and the empty state is visible, chosen by whether the model has any
    // repositories.
    m_list->setVisible(!vm.repositories().isEmpty());
    m_noRepositories->setVisible(vm.repositories().isEmpty());
    m_pages->setCurrentWidget(m_pickerPage);
}

} // namespace kelvadon
