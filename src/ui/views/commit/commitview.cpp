/*
 * Builds the commit browser. A fixed-width left panel holds the branch picker and a commit list
 * that loads further pages as it scrolls. The right panel shows the selected commit's header, a
 * Files tab with file tree and diff, and a Comments tab with an input box. All state lives in the
 * view model: each changed signal calls render, which pushes that state into the widgets, while
 * user actions go back as view-model calls. Avatars are cached in m_images, which the list
 * delegate reads by pointer and the comment cards also use, and each URL is requested once.
 */
#include "commitview.h"

#include "commitlist.h"
#include "commitviewmodel.h"
#include "theme/theme.h"
#include "util/dateformatter.h"
#include "widgets/commentcard.h"
#include "widgets/diffpanel.h"
#include "widgets/elidedlabel.h"
#include "widgets/emptystate.h"
#include "widgets/filetreepanel.h"
#include "widgets/formparts.h"
#include "widgets/glyphs.h"
#include "widgets/infobar.h"
#include "widgets/progressring.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <QCoroSignal>

using namespace Qt::StringLiterals;

namespace kelvadon {

namespace {

// The left panel's fixed width, how close to the bottom a scroll must get before the next page is
// requested, and the most lines the comment box grows to.
constexpr int kCommitsPanelWidth = 256;
constexpr int kLoadMoreDistance = 200;
constexpr int kInputMaxLines = 8;

// A 32 px progress ring centred on a page parented to the given widget.
QWidget *ringPage(QWidget *parent)
{
    auto *ring = new ProgressRing;
    ring->setDiameter(32);
    return centred(ring, parent);
}

// A label with a small icon before it, for the commit header's row.
QLabel *iconLabel(Glyph glyph, QHBoxLayout *row, QWidget *parent)
{
    // The icon takes the parent's placeholder colour at creation, at 14 px.
    auto *icon = new QLabel(parent);
    icon->setPixmap(glyphIcon(glyph, parent->palette().color(QPalette::PlaceholderText), 14).pixmap(14, 14));
    auto *text = new QLabel(parent);
    // Plain text that can be selected with the mouse, so author, date and SHA can be copied.
    text->setTextFormat(Qt::PlainText);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(icon);
    row->addWidget(text);
    row->addSpacing(14);
    return text;
}

// Two empty accounts are equal, and an empty and a present one are not. Two present accounts are
// compared by their toJson() output.
bool sameAccount(const std::optional<Account> &a, const std::optional<Account> &b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || a->toJson() == b->toJson();
}

} // namespace

// open() rather than exec(), so the event loop keeps running while the coroutine waits for
// finished. The QPointer covers the dialog being deleted with its parent in the meantime; a dialog
// that is gone counts as not confirmed.
QCoro::Task<bool> confirmCommentDeletion(QWidget *parent)
{
    QPointer<QDialog> dialog = new QDialog(parent);
    dialog->setObjectName(u"deleteCommentDialog"_s);
    dialog->setWindowTitle(u"Delete comment"_s);
    dialog->setModal(true);
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 22, 24, 20);
    column->setSpacing(12);
    column->addWidget(dialogTitle(u"Delete comment"_s, dialog));
    auto *text = new QLabel(u"Are you sure you want to delete this comment?"_s, dialog);
    text->setObjectName(u"deleteCommentText"_s);
    text->setWordWrap(true);
    column->addWidget(text);
    column->addSpacing(8);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(u"Cancel"_s, dialog);
    cancel->setObjectName(u"cancelDeleteButton"_s);
    auto *remove = new QPushButton(u"Delete"_s, dialog);
    remove->setObjectName(u"confirmDeleteButton"_s);
    remove->setStyleSheet(
        u"QPushButton { background: #C42B1C; color: white; border-color: #C42B1C; font-weight: 600; }"_s);
    buttons->addWidget(cancel);
    buttons->addWidget(remove);
    column->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(remove, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->setMinimumWidth(360);
    dialog->open();
    // Deleted here after the answer, not on close: a dialog deleted on close
    // could go before the awaited signal reaches this coroutine.
    co_await qCoro(dialog.data(), &QDialog::finished);
    const bool confirmed = dialog && dialog->result() == QDialog::Accepted;
    if (dialog)
        dialog->deleteLater();
    co_return confirmed;
}

// Builds both panels and wires the view model, but does not start loading. showEvent starts it on
// first show.
CommitView::CommitView(CommitViewModel *viewModel, CommitViewDeps deps, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_deps(std::move(deps))
{
    setObjectName(u"commitView"_s);
    m_viewModel->setParent(this);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(_buildCommitsPanel());
    row->addWidget(divider(Qt::Vertical, this));
    row->addWidget(_buildDetailPanel(), 1);

    connect(m_viewModel, &CommitViewModel::changed, this, &CommitView::render);
    // Scrolling waits one turn of the event loop, so the new card is laid out and the scroll range
    // includes it.
    connect(m_viewModel, &CommitViewModel::commentPosted, this, [this] {
        // After the next frame, when the new card has its size.
        QTimer::singleShot(0, this, &CommitView::_scrollCommentsToEnd);
    });
    render();
}

// Only this view's connections are cut. The view model, a child, is deleted afterwards by
// QObject's destructor.
CommitView::~CommitView()
{
    // The view model's coroutines may still be suspended; it goes first so
    // that none of them renders into half-destroyed widgets.
    disconnect(m_viewModel, nullptr, this, nullptr);
}

// Each of these three accessors returns whatever page its stack currently shows.
QWidget *CommitView::listPage() const
{
    return m_listStack->currentWidget();
}

QWidget *CommitView::detailPage() const
{
    return m_detailStack->currentWidget();
}

QWidget *CommitView::commentsPage() const
{
    return m_commentsStack->currentWidget();
}

QWidget *CommitView::_buildCommitsPanel()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(u"commitsPanel"_s);
    panel->setFixedWidth(kCommitsPanelWidth);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget(panel);
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(14, 12, 10, 10);
    headerColumn->setSpacing(8);
    auto *titleRow = new QHBoxLayout;
    auto *title = new QLabel(u"Commits"_s, header);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    m_refresh = new QPushButton(header);
    m_refresh->setObjectName(u"refreshCommitsButton"_s);
    m_refresh->setToolTip(u"Refresh"_s);
    m_refresh->setFlat(true);
    m_refresh->setStyleSheet(u"QPushButton { border: none; background: transparent; border-radius: 4px; }"
                             u"QPushButton:hover { background: palette(midlight); }"_s);
    m_refresh->setFixedSize(30, 30);
    m_refresh->setIcon(glyphIcon(Glyph::refresh, palette().color(QPalette::ButtonText), 16));
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_viewModel->refreshCommits(); });
    titleRow->addWidget(title, 1);
    titleRow->addWidget(m_refresh);
    headerColumn->addLayout(titleRow);

    m_branches = new QComboBox(header);
    m_branches->setObjectName(u"branchChoice"_s);
    m_branches->setPlaceholderText(u"All Branches"_s);
    m_branches->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_branches->setMinimumContentsLength(8);
    m_branches->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Index 0 is "All Branches", which selects no branch; index i selects m_shownBranches[i - 1],
    // so index 3 picks entry 2. activated fires only on user choices, not when render sets the
    // index.
    connect(m_branches, &QComboBox::activated, this, [this](int index) {
        std::optional<QString> branch;
        if (index > 0 && index - 1 < m_shownBranches.size())
            branch = m_shownBranches.at(index - 1);
        m_viewModel->selectBranch(branch);
    });
    headerColumn->addWidget(m_branches);
    column->addWidget(header);
    column->addWidget(divider(Qt::Horizontal, panel));

    m_listStack = new QStackedWidget(panel);
    m_listLoading = ringPage(m_listStack);
    m_authPage = new QWidget(m_listStack);
    auto *authColumn = new QVBoxLayout(m_authPage);
    authColumn->setContentsMargins(10, 12, 10, 12);
    m_authBanner = new InfoBar(m_authPage);
    m_authBanner->setObjectName(u"authBanner"_s);
    m_authBanner->setSeverity(InfoBar::Severity::Warning);
    m_authBanner->setMessage(u"Sign in to access this repository."_s);
    authColumn->addWidget(m_authBanner);
    authColumn->addStretch(1); // the banner keeps the height its text needs
    m_listState = new EmptyState(m_listStack);
    m_listState->setObjectName(u"commitListState"_s);

    m_model = new CommitListModel(this);
    // The delegate reads m_images through a pointer. The hash is a member of this view and
    // outlives the delegate, which is the view's child.
    m_delegate = new CommitItemDelegate(&m_images, this);
    connect(m_delegate, &CommitItemDelegate::imageWanted, this, [this](const QString &url) { _loadImage(url); });
    m_list = new QListView(m_listStack);
    m_list->setObjectName(u"commitList"_s);
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    m_list->setFrameShape(QFrame::NoFrame);
    // Mouse tracking lets the delegate see State_MouseOver and draw the hover fill.
    m_list->setMouseTracking(true);
    // Rows differ in height: 64 px for a commit, 44 px for the trailing row.
    m_list->setUniformItemSizes(false);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The view's own selection is off; the delegate draws the selection from the SHA render passes
    // it.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // Up and Down walk the history from the keyboard.
    m_list->setFocusPolicy(Qt::StrongFocus);
    // Arrow keys are intercepted in eventFilter and drive _stepSelection.
    m_list->installEventFilter(this);
    m_list->viewport()->setAutoFillBackground(false);
    // Clicks on the trailing row are ignored because its row is past the last commit.
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (!index.isValid() || index.row() >= m_model->commits().size())
            return;
        const Commit commit = m_model->commits().at(index.row());
        m_viewModel->selectCommit(commit);
    });
    // Both signals are needed. valueChanged covers scrolling. rangeChanged covers a list that
    // changes size without moving; when the list is shorter than the viewport, maximum and value
    // are both 0, 0 is within 200, and the next page is requested.
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &CommitView::_maybeLoadMore);
    connect(m_list->verticalScrollBar(), &QScrollBar::rangeChanged, this, &CommitView::_maybeLoadMore);

    // The list stack's pages: loading ring, sign-in banner, empty or error state, and the list
    // itself.
    m_listStack->addWidget(m_listLoading);
    m_listStack->addWidget(m_authPage);
    m_listStack->addWidget(m_listState);
    m_listStack->addWidget(m_list);
    column->addWidget(m_listStack, 1);
    return panel;
}

QWidget *CommitView::_buildDetailPanel()
{
    m_detailStack = new QStackedWidget(this);
    m_noCommit = new EmptyState(m_detailStack);
    m_noCommit->setObjectName(u"noCommitState"_s);
    m_noCommit->setIcon(Glyph::commit, 64);
    m_noCommit->setTitle(u"Select a commit to view details"_s);

    m_detail = new QWidget(m_detailStack);
    m_detail->setObjectName(u"commitDetail"_s);
    auto *column = new QVBoxLayout(m_detail);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget(m_detail);
    header->setObjectName(u"commitHeader"_s);
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(18, 14, 18, 12);
    headerColumn->setSpacing(6);
    m_title = new ElidedLabel(2, header);
    m_title->setObjectName(u"commitTitle"_s);
    QFont titleFont = m_title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    m_body = new ElidedLabel(3, header);
    m_body->setObjectName(u"commitBody"_s);
    m_body->setForegroundRole(QPalette::PlaceholderText);
    auto *meta = new QHBoxLayout;
    meta->setSpacing(6);
    m_author = iconLabel(Glyph::person, meta, header);
    m_author->setObjectName(u"commitAuthor"_s);
    m_date = iconLabel(Glyph::calendar, meta, header);
    m_date->setObjectName(u"commitDate"_s);
    m_sha = iconLabel(Glyph::commit, meta, header);
    m_sha->setObjectName(u"commitSha"_s);
    m_sha->setFont(monospaceFont());
    meta->addStretch();
    headerColumn->addWidget(m_title);
    headerColumn->addWidget(m_body);
    headerColumn->addLayout(meta);
    column->addWidget(header);
    column->addWidget(divider(Qt::Horizontal, m_detail));

    m_tabs = new QTabBar(m_detail);
    m_tabs->setObjectName(u"commitTabs"_s);
    m_tabs->addTab(u"Files"_s);
    m_tabs->addTab(u"Comments"_s);
    m_tabs->setExpanding(true);
    m_tabs->setDocumentMode(true);
    m_tabs->setTabsClosable(false);
    m_tabs->setDrawBase(false);
    // Fluent pivot: plain labels, the chosen one underlined in the accent.
    m_tabs->setStyleSheet(
        u"QTabBar::tab { background: transparent; border: none; border-bottom: 2px solid transparent;"
        u" padding: 8px 12px; margin: 0; }"
        u"QTabBar::tab:selected { border-bottom: 2px solid palette(highlight); font-weight: 600; }"
        u"QTabBar::tab:hover:!selected { border-bottom: 2px solid palette(mid); }"_s);
    // tabBarClicked reports only user clicks and fires before the tab changes. The view model then
    // owns the index, and render applies it to the tab bar and tab stack. A click outside any tab
    // gives -1 and is ignored.
    connect(m_tabs, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index >= 0)
            m_viewModel->setSelectedTabIndex(index);
    });
    column->addWidget(m_tabs);

    m_tabStack = new QStackedWidget(m_detail);
    auto *files = new QSplitter(Qt::Horizontal, m_tabStack);
    files->setObjectName(u"filesTab"_s);
    files->setChildrenCollapsible(false);
    files->setHandleWidth(1);
    m_fileTree = new FileTreePanel(files);
    m_fileTree->setMinimumWidth(180);
    m_diff = new DiffPanel(files);
    files->addWidget(m_fileTree);
    files->addWidget(m_diff);
    files->setStretchFactor(0, 0);
    files->setStretchFactor(1, 1);
    // The file tree starts at 280 px against 800 for the diff. Stretch 0 sends extra width to the
    // diff only.
    files->setSizes({280, 800});
    m_tabStack->addWidget(files);
    // Stack order matches the tab bar: 0 for Files, 1 for Comments.
    m_tabStack->addWidget(_buildCommentsTab());
    column->addWidget(m_tabStack, 1);

    m_detailStack->addWidget(m_noCommit);
    m_detailStack->addWidget(m_detail);
    return m_detailStack;
}

QWidget *CommitView::_buildCommentsTab()
{
    auto *tab = new QWidget(m_tabStack);
    tab->setObjectName(u"commentsTab"_s);
    auto *column = new QVBoxLayout(tab);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_commentsStack = new QStackedWidget(tab);
    m_commentsLoading = ringPage(m_commentsStack);
    m_commentsState = new EmptyState(m_commentsStack);
    m_commentsState->setObjectName(u"commentsState"_s);
    m_commentsListPage = new QWidget(m_commentsStack);
    auto *listColumn = new QVBoxLayout(m_commentsListPage);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    m_deleteBanner = new InfoBar(m_commentsListPage);
    m_deleteBanner->setObjectName(u"deleteBanner"_s);
    m_deleteBanner->setSeverity(InfoBar::Severity::Error);
    m_deleteBanner->setTitle(u"Failed to delete comment"_s);
    m_deleteBanner->setMessage(u"You may not have permission to delete this comment."_s);
    m_deleteBanner->setClosable(true);
    // Closing the banner clears the delete error in the view model, and the next render hides it.
    connect(m_deleteBanner, &InfoBar::closeRequested, m_viewModel, &CommitViewModel::clearDeleteError);
    auto *bannerBox = new QWidget(m_commentsListPage);
    auto *bannerLayout = new QVBoxLayout(bannerBox);
    bannerLayout->setContentsMargins(16, 12, 16, 0);
    bannerLayout->addWidget(m_deleteBanner);
    m_deleteBanner->setParent(bannerBox);
    listColumn->addWidget(bannerBox);
    m_commentScroll = new QScrollArea(m_commentsListPage);
    m_commentScroll->setObjectName(u"commentScroll"_s);
    m_commentScroll->setWidgetResizable(true);
    m_commentScroll->setFrameShape(QFrame::NoFrame);
    m_commentScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_commentHolder = new QWidget(m_commentScroll);
    m_commentColumn = new QVBoxLayout(m_commentHolder);
    m_commentColumn->setContentsMargins(16, 12, 16, 12);
    m_commentColumn->setSpacing(10);
    // The stretch goes in first, and cards are inserted before it. Cards therefore stay packed at
    // the top with the stretch last.
    m_commentColumn->addStretch();
    m_commentScroll->setWidget(m_commentHolder);
    listColumn->addWidget(m_commentScroll, 1);
    m_commentsStack->addWidget(m_commentsLoading);
    m_commentsStack->addWidget(m_commentsState);
    m_commentsStack->addWidget(m_commentsListPage);
    column->addWidget(m_commentsStack, 1);
    column->addWidget(divider(Qt::Horizontal, tab));

    auto *inputRow = new QHBoxLayout;
    inputRow->setContentsMargins(16, 10, 16, 12);
    inputRow->setSpacing(8);
    m_input = new QPlainTextEdit(tab);
    m_input->setObjectName(u"commentInput"_s);
    m_input->setPlaceholderText(u"Add a comment..."_s);
    m_input->setToolTip(u"Ctrl+Enter sends the comment"_s);
    // Tab moves focus out of the box instead of inserting a tab character.
    m_input->setTabChangesFocus(true);
    m_input->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_input->installEventFilter(this);
    // The box's height is recomputed on every edit.
    connect(m_input, &QPlainTextEdit::textChanged, this, &CommitView::_growInput);
    m_send = new QPushButton(tab);
    m_send->setObjectName(u"sendCommentButton"_s);
    m_send->setToolTip(u"Send"_s);
    m_send->setFixedSize(34, 34);
    m_send->setProperty("accent", true);
    m_send->setIcon(glyphIcon(Glyph::send, Qt::white, 16));
    connect(m_send, &QPushButton::clicked, this, [this] { submitComment(); });
    // While a comment is posting, this ring takes the send button's place.
    m_sendRing = new ProgressRing(tab);
    m_sendRing->setObjectName(u"sendRing"_s);
    m_sendRing->setDiameter(22);
    m_sendRing->hide();
    inputRow->addWidget(m_input, 1);
    inputRow->addWidget(m_send, 0, Qt::AlignBottom);
    inputRow->addWidget(m_sendRing, 0, Qt::AlignBottom);
    column->addLayout(inputRow);
    // Sets the one-line starting height before any text exists.
    _growInput();
    return tab;
}

// Only the first show starts loading. The call is deferred to the event loop and skipped if the
// view model is gone by then; later shows do nothing.
void CommitView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    QPointer<CommitViewModel> vm(m_viewModel);
    QTimer::singleShot(0, m_viewModel, [vm] {
        if (vm)
            vm->initialize();
    });
}

// Deferred like initialize, and the account is compared again when the timer fires. If
// setAccount(A) runs twice before the timer, the first timer applies A and the second finds A
// already set and skips.
void CommitView::setAccount(const std::optional<Account> &account)
{
    if (sameAccount(account, m_viewModel->account()))
        return;
    QPointer<CommitViewModel> vm(m_viewModel);
    QTimer::singleShot(0, m_viewModel, [vm, account] {
        if (vm && !sameAccount(account, vm->account()))
            vm->updateAccount(account);
    });
}

// Up or Down on the list are consumed and step the selection. Ctrl with Return or Enter in the
// comment box sends the comment. Plain Enter falls through and inserts a newline.
bool CommitView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            _stepSelection(key == Qt::Key_Down ? 1 : -1);
            return true;
        }
    }
    if (watched == m_input && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & Qt::ControlModifier)) {
            submitComment();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CommitView::_growInput()
{
    // One line to start with, growing with the text up to a limit.
    const QFontMetrics metrics(m_input->font());
    // For a plain text edit the document height is its line count. With 3 lines, 16 px line
    // spacing, a 4 px document margin and a 1 px frame, margins are 8 + 2 + 4 = 14 and the height
    // is 3 × 16 + 14 = 62. From 8 lines on, the height stops growing and the scroll bar takes
    // over.
    const int lines = qBound(1, int(m_input->document()->size().height()), kInputMaxLines);
    const int margins = int(m_input->document()->documentMargin() * 2) + m_input->frameWidth() * 2 + 4;
    m_input->setFixedHeight(qMax(34, lines * metrics.lineSpacing() + margins));
}

// Both the send button and Ctrl+Enter land here. Text that is only whitespace, or a post already
// in flight, is ignored, so a double press cannot send twice.
QCoro::Task<> CommitView::submitComment()
{
    const QString text = m_input->toPlainText();
    if (text.trimmed().isEmpty() || m_viewModel->isPostingComment())
        co_return;
    QPointer<CommitView> self(this);
    co_await m_viewModel->postComment(text);
    // A refused post keeps the text for another try; otherwise the box is
    // emptied, also when nothing could be sent (no account).
    if (self && !m_viewModel->commentsError())
        m_input->clear();
}

// The selected commit is located by SHA. With nothing selected, the first commit is chosen
// whatever the step. Otherwise the result is clamped to the list: with 10 commits and the
// selection at index 9, Down gives 9 again and nothing happens.
void CommitView::_stepSelection(int step)
{
    const QList<Commit> &commits = m_viewModel->commits();
    if (commits.isEmpty())
        return;
    int at = -1;
    if (const auto &selected = m_viewModel->selectedCommit())
        for (int i = 0; i < commits.size(); ++i)
            if (commits.at(i).sha == selected->sha) {
                at = i;
                break;
            }
    const int next = at < 0 ? 0 : qBound(0, at + step, int(commits.size()) - 1);
    if (next == at)
        return;
    // The model's rows are the view model's commits in the same order, so the same index scrolls
    // to the right row.
    m_list->scrollTo(m_model->index(next));
    m_viewModel->selectCommit(commits.at(next));
}

// Asks for the next page only when the list is showing and fully loaded, more pages exist and no
// error is pending. The scroll bar must also be within 200 px of its maximum: with maximum 3000
// and value 2850 the gap is 150, so the page is requested.
void CommitView::_maybeLoadMore()
{
    const CommitViewModel &vm = *m_viewModel;
    if (vm.isLoading() || vm.isLoadingMore() || !vm.hasMore() || vm.commits().isEmpty() || vm.error() ||
        vm.needsAuthentication() || m_listStack->currentWidget() != m_list)
        return;
    const QScrollBar *bar = m_list->verticalScrollBar();
    if (bar->maximum() - bar->value() <= kLoadMoreDistance)
        m_viewModel->loadMoreCommits();
}

// Animates the comment scroll bar to its end over 300 ms. The animation is parented to the bar and
// deletes itself when it stops; a hidden scroll area is left alone.
void CommitView::_scrollCommentsToEnd()
{
    if (!m_commentScroll->isVisible())
        return;
    QScrollBar *bar = m_commentScroll->verticalScrollBar();
    auto *animation = new QPropertyAnimation(bar, "value", bar);
    animation->setDuration(300);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(bar->value());
    animation->setEndValue(bar->maximum());
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void CommitView::_openLink(const QString &link)
{
    // Only web and mail addresses leave the app: a comment is someone
    // else's text and must not launch local files or other handlers.
    const QUrl url(link);
    // The scheme is compared in lowercase, so "HTTPS:" passes. An invalid URL or any other scheme,
    // such as file, is dropped silently.
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http"_s && scheme != u"https"_s && scheme != u"mailto"_s))
        return;
    if (m_deps.openUrl)
        m_deps.openUrl(url);
    else
        QDesktopServices::openUrl(url);
}

// A null placeholder goes into the cache before the await, so repaints and card rebuilds during
// the load do not start it again. A failed load leaves that placeholder in place for good. On
// success, the list repaints and every comment card whose author URL matches gets the picture.
QCoro::Task<> CommitView::_loadImage(QString url)
{
    if (!m_deps.loadImage || m_images.contains(url))
        co_return;
    m_images.insert(url, QPixmap()); // asked for once, whatever comes back
    QPointer<CommitView> self(this);
    const QPixmap picture = co_await m_deps.loadImage(url);
    if (!self || picture.isNull())
        co_return;
    m_images.insert(url, picture);
    m_list->viewport()->update();
    for (CommentCard *card : commentCards())
        if (card->comment().authorAvatarUrl.value_or(QString()) == url)
            card->setAvatar(picture);
}

// The comment is copied before the await, because a rebuild can delete the card while the question
// is open. The card is not touched after the await.
QCoro::Task<> CommitView::_confirmAndDelete(CommentCard *card)
{
    const Comment comment = card->comment();
    QPointer<CommitView> self(this);
    const bool confirmed =
        m_deps.confirmDelete ? co_await m_deps.confirmDelete(this) : co_await confirmCommentDeletion(this);
    if (!self || !confirmed)
        co_return;
    co_await m_viewModel->deleteComment(comment);
}

QList<CommentCard *> CommitView::commentCards() const
{
    // Only direct children of the holder are cards laid out in the comment column.
    return m_commentHolder->findChildren<CommentCard *>(Qt::FindDirectChildrenOnly);
}

void CommitView::render()
{
    _renderList();
    _renderDetail();
}

// The branch combo box is refilled only when the branch list differs, with its signals blocked. A
// selected branch missing from the list gives indexOf -1, plus 1 is 0, so "All Branches" is shown.
// The list stack's page is chosen in priority order: loading, sign-in, error, no commits, then the
// list.
void CommitView::_renderList()
{
    const CommitViewModel &vm = *m_viewModel;
    m_refresh->setEnabled(!vm.isLoading());

    if (vm.branches() != m_shownBranches) {
        const QSignalBlocker block(m_branches);
        m_shownBranches = vm.branches();
        m_branches->clear();
        m_branches->addItem(u"All Branches"_s);
        for (const QString &branch : m_shownBranches) {
            m_branches->addItem(branch);
            m_branches->setItemData(m_branches->count() - 1, branch, Qt::ToolTipRole);
        }
    }
    m_branches->setVisible(!m_shownBranches.isEmpty());
    {
        const QSignalBlocker block(m_branches);
        const int index = vm.selectedBranch() ? int(m_shownBranches.indexOf(*vm.selectedBranch())) + 1 : 0;
        m_branches->setCurrentIndex(index);
    }

    if (vm.isLoading()) {
        m_listStack->setCurrentWidget(m_listLoading);
    } else if (vm.needsAuthentication()) {
        const QString message = vm.authErrorMessage().value_or(QString());
        m_authBanner->setTitle(message.isEmpty() ? u"Authentication required"_s : message);
        m_listStack->setCurrentWidget(m_authPage);
    } else if (vm.error()) {
        m_listState->setIcon(Glyph::error, 40, palette().color(QPalette::PlaceholderText));
        m_listState->setTitle(u"Failed to load commits"_s);
        m_listState->setSubtitle(*vm.error());
        m_listStack->setCurrentWidget(m_listState);
    } else if (vm.commits().isEmpty()) {
        m_listState->setIcon(Glyph::commit, 40);
        m_listState->setTitle(u"No commits found"_s);
        m_listState->setSubtitle(QString());
        m_listStack->setCurrentWidget(m_listState);
    } else {
        m_listStack->setCurrentWidget(m_list);
    }

    m_delegate->setSelectedSha(vm.selectedCommit() ? vm.selectedCommit()->sha : QString());
    // The trailing row stays while more pages exist or one is loading.
    m_model->setCommits(vm.commits(), vm.hasMore() || vm.isLoadingMore());
    const QModelIndex trailing =
        m_model->hasTrailingRow() ? m_model->index(m_model->rowCount() - 1) : QModelIndex();
    // The ring is placed on the trailing row once per row while a page loads, and taken down when
    // loading stops.
    if (trailing.isValid() && vm.isLoadingMore()) {
        if (!m_moreRing || m_list->indexWidget(trailing) != m_moreRing) {
            auto *holder = new QWidget;
            auto *layout = new QHBoxLayout(holder);
            layout->setContentsMargins(0, 6, 0, 6);
            m_moreRing = new ProgressRing(holder);
            m_moreRing->setObjectName(u"loadMoreRing"_s);
            m_moreRing->setDiameter(24);
            layout->addWidget(m_moreRing, 0, Qt::AlignCenter);
            m_list->setIndexWidget(trailing, holder);
        }
    } else if (trailing.isValid() && m_list->indexWidget(trailing)) {
        m_list->setIndexWidget(trailing, nullptr);
    }
    // A change of selected SHA alters no model data, so the viewport is repainted explicitly.
    m_list->viewport()->update();
}

// With no commit selected, only the placeholder page is shown. Otherwise the title is the first
// line and the body the trimmed rest: "Fix\n\nDetails" gives title "Fix" and body "Details", and
// an empty body is hidden.
void CommitView::_renderDetail()
{
    const CommitViewModel &vm = *m_viewModel;
    if (!vm.selectedCommit()) {
        m_detailStack->setCurrentWidget(m_noCommit);
        return;
    }
    m_detailStack->setCurrentWidget(m_detail);
    const Commit &commit = *vm.selectedCommit();
    const qsizetype breakAt = commit.message.indexOf(QLatin1Char('\n'));
    m_title->setText(CommitListModel::firstLine(commit.message));
    const QString rest = breakAt < 0 ? QString() : commit.message.mid(breakAt + 1).trimmed();
    m_body->setText(rest);
    m_body->setVisible(!rest.isEmpty());
    m_author->setText(commit.author);
    m_date->setText(commit.date ? DateFormatter::formatDateTime(*commit.date) : QString());
    m_sha->setText(commit.shortSha());
    m_sha->setToolTip(commit.sha);

    {
        const QSignalBlocker block(m_tabs);
        // The model's tab index is clamped to 0 or 1 and applied with signals blocked, so the
        // click handler does not run again.
        m_tabs->setCurrentIndex(qBound(0, vm.selectedTabIndex(), 1));
    }
    m_tabStack->setCurrentIndex(qBound(0, vm.selectedTabIndex(), 1));

    FileTreePanelInputs tree;
    tree.nodes = vm.fileTree();
    tree.loading = vm.isLoadingFiles();
    tree.error = vm.filesError();
    tree.selectedFile = vm.selectedFile();
    // The panels' callbacks hold a QPointer to the view model, so a callback kept after the model
    // is destroyed does nothing.
    QPointer<CommitViewModel> model(m_viewModel);
    tree.onFileChosen = [model](const CommitFile &file) {
        if (model)
            model->selectFile(file);
    };
    m_fileTree->setInputs(tree);

    DiffPanelInputs diff;
    diff.file = vm.selectedFile();
    diff.diffLines = vm.diffLines();
    diff.comments = vm.comments();
    diff.showInlineComments = vm.showInlineComments();
    diff.onToggleInlineComments = [model] {
        if (model)
            model->toggleInlineComments();
    };
    diff.onPostInlineComment = [model](const DiffLine &line, const QString &text,
                                       bool isDefect) -> QCoro::Task<bool> {
        if (!model)
            return []() -> QCoro::Task<bool> { co_return false; }();
        return model->postInlineComment(line, text, isDefect);
    };
    diff.viewMode = vm.viewMode();
    diff.onViewModeChanged = [model](DiffViewMode mode) {
        if (model)
            model->setViewMode(mode);
    };
    diff.canShowFullContext = vm.canShowFullContext();
    diff.isLoadingFullContext = vm.isLoadingFullContext();
    diff.fullContextLines = vm.fullContextLines();
    m_diff->setInputs(diff);

    // Comments render only as part of the detail, that is, only while a commit is selected.
    _renderComments();
}

void CommitView::_renderComments()
{
    const CommitViewModel &vm = *m_viewModel;
    if (vm.isLoadingComments()) {
        m_commentsStack->setCurrentWidget(m_commentsLoading);
    } else if (vm.commentsError()) {
        m_commentsState->setIcon(Glyph::error, 40, palette().color(QPalette::PlaceholderText));
        m_commentsState->setTitle(u"Failed to load comments"_s);
        m_commentsState->setSubtitle(*vm.commentsError());
        m_commentsStack->setCurrentWidget(m_commentsState);
    } else if (vm.comments().isEmpty() && !vm.deleteError()) {
        m_commentsState->setIcon(Glyph::comment, 40);
        m_commentsState->setTitle(u"No comments"_s);
        m_commentsState->setSubtitle(QString());
        m_commentsStack->setCurrentWidget(m_commentsState);
    } else {
        m_commentsStack->setCurrentWidget(m_commentsListPage);
    }
    m_deleteBanner->parentWidget()->setVisible(vm.deleteError().has_value());
    _rebuildCommentCards();

    // While a post is in flight, the input is disabled and the ring replaces the send button.
    m_input->setEnabled(!vm.isPostingComment());
    m_send->setVisible(!vm.isPostingComment());
    m_sendRing->setVisible(vm.isPostingComment());
}

// The cards are rebuilt only when the comment list's shared buffer, its size or the signed-in
// username changes. A change of username alone therefore rebuilds cards for an unchanged list.
void CommitView::_rebuildCommentCards()
{
    const CommitViewModel &vm = *m_viewModel;
    const QString owner = vm.account() ? vm.account()->username : QString();
    // The view model replaces its list on every change, so the shared data
    // tells whether the cards are still the right ones.
    if (vm.comments().constData() == m_cardsKey && vm.comments().size() == m_cardsCount && owner == m_cardsOwner)
        return;
    m_cardsKey = vm.comments().constData();
    m_cardsCount = vm.comments().size();
    m_cardsOwner = owner;
    // The old cards are deleted at once, before new ones are inserted, so commentCards() never
    // mixes old and new.
    for (CommentCard *card : commentCards())
        delete card;
    int at = 0;
    for (const Comment &comment : vm.comments()) {
        auto *card = new CommentCard(comment, vm.isOwnComment(comment), m_commentHolder);
        if (comment.authorAvatarUrl && !comment.authorAvatarUrl->isEmpty()) {
            const QString url = *comment.authorAvatarUrl;
            // A cached URL is applied even when only the null placeholder of a pending or failed
            // load is there. An uncached URL starts a load, which sets the picture on the card
            // when it arrives.
            if (m_images.contains(url))
                card->setAvatar(m_images.value(url));
            else
                _loadImage(url);
        }
        connect(card, &CommentCard::deleteRequested, this, [this, card] { _confirmAndDelete(card); });
        connect(card, &CommentCard::linkActivated, this, &CommitView::_openLink);
        // Inserted at a running index, so the cards keep the model's order ahead of the trailing
        // stretch.
        m_commentColumn->insertWidget(at++, card);
    }
}

} // namespace kelvadon
