/*
 * Builds the Accounts pane: a stacked widget showing a busy ring, a load-error page with Retry, or
 * a scrolling column with two cards, one for the Git accounts and one for the signed-in user. The
 * view model drives it, and each of its changed signals calls render. render picks the page,
 * rebuilds the account rows and fills the user block. Dialogs and picture loading come through the
 * AccountViewDeps callbacks, and any of them left empty is skipped. Avatars are cached by URL in
 * m_pictures, and render starts a load only while some URL it shows is missing from that cache.
 */
#include "accountview.h"

#include "accountviewmodel.h"
#include "widgets/card.h"
#include "widgets/emptystate.h"
#include "widgets/fluentcircleavatar.h"
#include "widgets/glyphs.h"
#include "widgets/progressring.h"
#include "widgets/formparts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kelvadon {

namespace {

// Colour for the error icon and the sign-out icon. Its RGB part matches the #C42B1C used by the
// delete and sign-out style sheets in this file.
const QColor kDanger(0xFFC42B1C);

// Bold, at 1.15 times the label's own point size; a 10 pt default becomes 11.5 pt.
QLabel *cardTitle(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.15);
    label->setFont(f);
    return label;
}

// Every value other than Platform::github is shown as "Bitbucket".
QString platformTitle(Platform p)
{
    return p == Platform::github ? u"GitHub"_s : u"Bitbucket"_s;
}

} // namespace

// exec() blocks in a local event loop until the box closes. The result is true only when the
// button pressed is the Delete one; Cancel or closing the box gives false.
bool confirmAccountDeletion(QWidget *parent, const QString &username)
{
    QMessageBox box(parent);
    box.setWindowTitle(u"Delete Account"_s);
    box.setText(u"Are you sure you want to delete "_s + username + u"?"_s);
    box.addButton(u"Cancel"_s, QMessageBox::RejectRole);
    QPushButton *remove = box.addButton(u"Delete"_s, QMessageBox::DestructiveRole);
    remove->setStyleSheet(u"QPushButton { background: #C42B1C; color: white; }"_s);
    box.exec();
    return box.clickedButton() == remove;
}

// The pages are built first and added to the stack afterwards in the order busy, error, content.
// The signals are connected last, so no render runs against half-built widgets.
AccountView::AccountView(AccountViewModel *viewModel, AccountViewDeps deps, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_deps(std::move(deps))
{
    // Reparenting makes the view own the view model, so the model is destroyed together with the
    // view.
    m_viewModel->setParent(this);
    setObjectName(u"accountView"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(32, 24, 32, 0);
    auto *title = new QLabel(u"Accounts"_s, this);
    title->setProperty("role", u"title"_s);
    outer->addWidget(title);
    m_pages = new QStackedWidget(this);
    outer->addWidget(m_pages, 1);

    auto *ring = new ProgressRing(this);
    ring->setDiameter(40);
    m_busyPage = centred(ring, m_pages);

    auto *errorBox = new QWidget(m_pages);
    auto *el = new QVBoxLayout(errorBox);
    auto *failed = new EmptyState(errorBox);
    failed->setIcon(Glyph::error, 48, kDanger);
    failed->setTitle(u"Failed to load profile"_s);
    auto *retry = new QPushButton(u"Retry"_s, errorBox);
    retry->setObjectName(u"retry"_s);
    el->addWidget(failed);
    el->addWidget(retry, 0, Qt::AlignHCenter);
    // Retry reruns initialize(). render shows the error text as this page's tooltip.
    m_errorPage = centred(errorBox, m_pages);

    auto *scroll = new QScrollArea(m_pages);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *column = new QWidget(scroll);
    auto *cards = new QVBoxLayout(column);
    cards->setContentsMargins(0, 8, 0, 24);
    cards->setSpacing(16);
    scroll->setWidget(column);
    m_contentPage = scroll;

    // Git Accounts
    auto *gitCard = new Card(column);
    gitCard->setObjectName(u"gitAccountsCard"_s);
    auto *gl = new QVBoxLayout(gitCard);
    gl->setContentsMargins(20, 16, 20, 16);
    auto *gh = new QHBoxLayout;
    auto *gitIcon = new QLabel(gitCard);
    gitIcon->setPixmap(glyphIcon(Glyph::folderClosed, palette().color(QPalette::WindowText), 20).pixmap(20, 20));
    gh->addWidget(gitIcon);
    gh->addWidget(cardTitle(u"Git Accounts"_s, gitCard), 1);
    auto *add = new QPushButton(glyphIcon(Glyph::add, palette().color(QPalette::WindowText)), QString(), gitCard);
    add->setObjectName(u"addAccount"_s);
    add->setToolTip(u"Add Account"_s);
    gh->addWidget(add);
    gl->addLayout(gh);
    auto *region = new QWidget(gitCard);
    // The list and the "No accounts configured" hint share this fixed-height area, and
    // _renderAccounts shows only one of them. The card therefore keeps its height whether there
    // are accounts or not.
    region->setFixedHeight(180);
    auto *rl = new QVBoxLayout(region);
    rl->setContentsMargins(0, 0, 0, 0);
    m_noAccounts = new QLabel(u"No accounts configured"_s, region);
    m_noAccounts->setObjectName(u"noAccounts"_s);
    m_noAccounts->setProperty("role", u"hint"_s);
    m_noAccounts->setAlignment(Qt::AlignCenter);
    m_accountList = new QListWidget(region);
    m_accountList->setObjectName(u"accountList"_s);
    // Each row carries its own Delete button. With selection and focus turned off, a click on a
    // row does nothing except on that button.
    m_accountList->setSelectionMode(QAbstractItemView::NoSelection);
    m_accountList->setFocusPolicy(Qt::NoFocus);
    rl->addWidget(m_noAccounts);
    rl->addWidget(m_accountList);
    gl->addWidget(region);
    cards->addWidget(gitCard);

    // Kelvadon Account
    auto *userCard = new Card(column);
    userCard->setObjectName(u"userCard"_s);
    auto *ul = new QVBoxLayout(userCard);
    ul->setContentsMargins(20, 16, 20, 16);
    ul->setSpacing(12);
    auto *uh = new QHBoxLayout;
    auto *personIcon = new QLabel(userCard);
    personIcon->setPixmap(glyphIcon(Glyph::person, palette().color(QPalette::WindowText), 20).pixmap(20, 20));
    uh->addWidget(personIcon);
    uh->addWidget(cardTitle(u"Kelvadon Account"_s, userCard), 1);
    m_editProfile = new QPushButton(u"Edit Profile..."_s, userCard);
    m_editProfile->setObjectName(u"editProfile"_s);
    // The Sign Out button is coloured like the delete actions: the icon uses kDanger and the text
    // gets the same value through the style sheet.
    m_signOut = new QPushButton(glyphIcon(Glyph::person, kDanger), u"Sign Out"_s, userCard);
    m_signOut->setObjectName(u"signOut"_s);
    m_signOut->setStyleSheet(u"QPushButton { color: #C42B1C; }"_s);
    uh->addWidget(m_editProfile);
    uh->addWidget(m_signOut);
    ul->addLayout(uh);
    m_noUser = new QLabel(u"No user data"_s, userCard);
    m_noUser->setObjectName(u"noUser"_s);
    m_noUser->setProperty("role", u"hint"_s);
    ul->addWidget(m_noUser);
    // This block, the Edit and Sign Out buttons, and the "No user data" hint are switched by
    // render on whether there is a current user.
    m_userBlock = new QWidget(userCard);
    auto *ub = new QHBoxLayout(m_userBlock);
    ub->setContentsMargins(0, 0, 0, 0);
    ub->setSpacing(14);
    m_userAvatar = new FluentCircleAvatar(m_userBlock);
    m_userAvatar->setDiameter(56);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    m_userName = new QLabel(m_userBlock);
    m_userName->setObjectName(u"userName"_s);
    QFont bold = m_userName->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.1);
    m_userName->setFont(bold);
    m_userEmail = new QLabel(m_userBlock);
    m_userEmail->setObjectName(u"userEmail"_s);
    m_userEmail->setProperty("role", u"hint"_s);
    names->addStretch(1);
    names->addWidget(m_userName);
    names->addWidget(m_userEmail);
    names->addStretch(1);
    ub->addWidget(m_userAvatar);
    ub->addLayout(names, 1);
    ul->addWidget(m_userBlock);
    cards->addWidget(userCard);
    cards->addStretch(1);

    for (QWidget *page : {m_busyPage, m_errorPage, m_contentPage})
        m_pages->addWidget(page);

    // Retry and Sign Out call the view model directly. Add and Edit go through coroutines that use
    // the injected dialogs.
    connect(retry, &QPushButton::clicked, this, [this] { m_viewModel->initialize(); });
    connect(add, &QPushButton::clicked, this, [this] { _add(); });
    connect(m_editProfile, &QPushButton::clicked, this, [this] { _editProfile(); });
    connect(m_signOut, &QPushButton::clicked, this, [this] { m_viewModel->logout(); });
    connect(m_viewModel, &AccountViewModel::changed, this, &AccountView::render);
    // One render now, so the stack shows the page for the model's initial state before initialize
    // has run.
    render();
    // initialize is deferred to the event loop, so the constructor returns first. Because the view
    // model is the timer's context, the call is dropped if the model is destroyed before the timer
    // fires.
    QTimer::singleShot(0, m_viewModel, [vm = m_viewModel] { vm->initialize(); });
}

// Opens the add-account flow with no preset account. The list is reloaded only if an account comes
// back. The QPointer check is needed because the view can be destroyed while the flow is awaited,
// and then no member may be touched.
QCoro::Task<> AccountView::_add()
{
    if (!m_deps.addAccount)
        co_return;
    QPointer<AccountView> self(this);
    const std::optional<Account> account = co_await m_deps.addAccount(this, std::nullopt);
    if (!self || !account)
        co_return;
    co_await m_viewModel->loadAccounts();
}

QCoro::Task<> AccountView::_editProfile()
{
    if (!m_deps.editProfile)
        co_return;
    QPointer<AccountView> self(this);
    // Passes the picture render last cached for the user, together with the current username. The
    // user is reloaded only when the dialog reports that the profile was saved.
    const bool saved = co_await m_deps.editProfile(this, m_userPicture, m_viewModel->username());
    if (!self || !saved)
        co_return;
    co_await m_viewModel->loadUser();
}

// Collects the user's avatar URL, then every non-empty account avatar URL, and loads the uncached
// ones one at a time. Every result is cached, a null pixmap as well, so a failed URL is not asked
// again. For user URL A and accounts with A and B, urls is [A, A, B]: A is loaded, the second A is
// already cached and skipped, and B is loaded.
QCoro::Task<> AccountView::_loadAvatars()
{
    if (!m_deps.loadImage)
        co_return;
    QPointer<AccountView> self(this);
    QStringList urls;
    if (const auto url = m_viewModel->avatarUrl())
        urls << *url;
    for (const Account &account : m_viewModel->accounts())
        if (account.avatarUrl && !account.avatarUrl->isEmpty())
            urls << *account.avatarUrl;
    bool loaded = false;
    for (const QString &url : urls) {
        if (m_pictures.contains(url))
            continue;
        const QPixmap picture = co_await m_deps.loadImage(url);
        // The view may have been destroyed during the await, and m_pictures belongs to it.
        if (!self)
            co_return;
        m_pictures.insert(url, picture);
        loaded = loaded || !picture.isNull();
    }
    // A re-render follows only when at least one real picture arrived. Since every URL is now
    // cached, that render starts no new load.
    if (loaded)
        render();
}

// Clears the list and builds one row per account: avatar, username with platform, and a Delete
// button. The list or the hint is then shown depending on whether any accounts exist.
void AccountView::_renderAccounts()
{
    m_accountList->clear();
    const QList<Account> accounts = m_viewModel->accounts();
    for (const Account &account : accounts) {
        auto *item = new QListWidgetItem(m_accountList);
        item->setFlags(Qt::ItemIsEnabled);
        auto *row = new QWidget(m_accountList);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(8, 6, 8, 6);
        layout->setSpacing(10);
        auto *avatar = new FluentCircleAvatar(row);
        avatar->setDiameter(32);
        avatar->setName(account.username);
        if (account.avatarUrl)
            avatar->setImage(m_pictures.value(*account.avatarUrl));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *name = new QLabel(account.username, row);
        auto *platform = new QLabel(platformTitle(account.platform), row);
        platform->setProperty("role", u"hint"_s);
        texts->addWidget(name);
        texts->addWidget(platform);
        auto *remove = new QPushButton(u"Delete"_s, row);
        remove->setObjectName(u"deleteAccount"_s);
        remove->setStyleSheet(u"QPushButton { color: #C42B1C; }"_s);
        layout->addWidget(avatar);
        layout->addLayout(texts, 1);
        layout->addWidget(remove);
        // The item takes the row widget's size hint, so the list reserves enough height for the
        // widget it hosts.
        item->setSizeHint(row->sizeHint());
        m_accountList->setItemWidget(item, row);
        // The account is captured by value, so the handler still names the right account after the
        // list changes. Deletion runs only when confirmDelete is set and returns true.
        connect(remove, &QPushButton::clicked, this, [this, account] {
            if (m_deps.confirmDelete && m_deps.confirmDelete(this, account.username))
                m_viewModel->deleteAccount(account);
        });
    }
    m_accountList->setVisible(!accounts.isEmpty());
    m_noAccounts->setVisible(accounts.isEmpty());
}

// Busy wins over error, and error wins over content; with both flags set, the busy page is shown.
// On the content path the rows are rebuilt, then the user section is filled, and last any missing
// avatars are requested.
void AccountView::render()
{
    const AccountViewModel &vm = *m_viewModel;
    if (vm.isBusy()) {
        m_pages->setCurrentWidget(m_busyPage);
        return;
    }
    if (vm.error()) {
        m_errorPage->setToolTip(*vm.error());
        m_pages->setCurrentWidget(m_errorPage);
        return;
    }
    _renderAccounts();
    const bool hasUser = vm.currentUser().has_value();
    m_noUser->setVisible(!hasUser);
    m_userBlock->setVisible(hasUser);
    m_editProfile->setVisible(hasUser);
    m_signOut->setVisible(hasUser);
    if (hasUser) {
        m_userName->setText(vm.username());
        m_userEmail->setText(vm.email());
        m_userEmail->setVisible(!vm.email().isEmpty());
        m_userAvatar->setName(vm.username());
        const auto url = vm.avatarUrl();
        // Kept in a member so _editProfile can hand the same picture to the dialog.
        m_userPicture = url ? m_pictures.value(*url) : QPixmap();
        m_userAvatar->setImage(m_userPicture);
    }
    m_pages->setCurrentWidget(m_contentPage);
    // Missing is true when the user's URL or any account's URL is absent from the cache. Loading
    // starts only when a loader was injected.
    bool missing = false;
    if (const auto url = vm.avatarUrl())
        missing = !m_pictures.contains(*url);
    for (const Account &account : vm.accounts())
        missing = missing || (account.avatarUrl && !m_pictures.contains(*account.avatarUrl));
    if (missing && m_deps.loadImage)
        _loadAvatars();
}

} // namespace kelvadon
