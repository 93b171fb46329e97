#pragma once

#include "model/account.h"

#include <QCoroTask>
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace kelvadon {

class CommentCard;
class CommitItemDelegate;
class CommitListModel;
class CommitViewModel;
class DiffPanel;
class ElidedLabel;
class EmptyState;
class FileTreePanel;
class InfoBar;
class ProgressRing;

// What the commits screen needs from outside: pictures from the web, the
// system browser, and the question before a comment is deleted.
struct CommitViewDeps {
    std::function<QCoro::Task<QPixmap>(QString url)> loadImage; // empty: initials and icons only
    std::function<void(const QUrl &url)> openUrl;               // empty: the desktop's browser
    std::function<QCoro::Task<bool>(QWidget *parent)> confirmDelete; // empty: confirmCommentDeletion
};

// "Delete comment": true only when the user presses "Delete".
QCoro::Task<bool> confirmCommentDeletion(QWidget *parent);

// The Commits pane: the history on the left (branch choice, paging as the
// list nears its end), the selected commit on the right with its files and
// diff, or its comments. Owns its view model and starts it once shown.
class CommitView : public QWidget {
    Q_OBJECT
public:
    CommitView(CommitViewModel *viewModel, CommitViewDeps deps, QWidget *parent = nullptr);
    ~CommitView() override;

    CommitViewModel &viewModel() { return *m_viewModel; }
    // The shell's account for the repository; a different one reaches the
    // view model after the current event.
    void setAccount(const std::optional<Account> &account);

    // Parts, for tests and screenshots.
    QListView *commitList() const { return m_list; }
    CommitListModel *commitModel() const { return m_model; }
    QComboBox *branchChoice() const { return m_branches; }
    QPushButton *refreshButton() const { return m_refresh; }
    InfoBar *authBanner() const { return m_authBanner; }
    EmptyState *listState() const { return m_listState; }
    QWidget *listPage() const;
    QTabBar *tabs() const { return m_tabs; }
    FileTreePanel *fileTree() const { return m_fileTree; }
    DiffPanel *diffPanel() const { return m_diff; }
    QWidget *detailPage() const;
    EmptyState *detailPlaceholder() const { return m_noCommit; }
    ElidedLabel *commitTitle() const { return m_title; }
    ElidedLabel *commitBody() const { return m_body; }
    QLabel *commitAuthor() const { return m_author; }
    QLabel *commitDate() const { return m_date; }
    QLabel *commitSha() const { return m_sha; }
    QWidget *commentsPage() const;
    EmptyState *commentsState() const { return m_commentsState; }
    InfoBar *deleteBanner() const { return m_deleteBanner; }
    QList<CommentCard *> commentCards() const;
    QScrollArea *commentScroll() const { return m_commentScroll; }
    QPlainTextEdit *commentInput() const { return m_input; }
    QPushButton *sendButton() const { return m_send; }

    // Sends what the comment box holds, as its send button does.
    QCoro::Task<> submitComment();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *_buildCommitsPanel();
    QWidget *_buildDetailPanel();
    QWidget *_buildCommentsTab();
    void render();
    void _renderList();
    void _renderDetail();
    void _renderComments();
    void _rebuildCommentCards();
    void _maybeLoadMore();
    void _stepSelection(int step);
    void _scrollCommentsToEnd();
    void _growInput();
    void _openLink(const QString &link);
    QCoro::Task<> _loadImage(QString url);
    QCoro::Task<> _confirmAndDelete(CommentCard *card);

    CommitViewModel *m_viewModel;
    CommitViewDeps m_deps;
    bool m_started = false;

    // Commits panel.
    QPushButton *m_refresh;
    QComboBox *m_branches;
    QStringList m_shownBranches;
    QStackedWidget *m_listStack;
    QWidget *m_listLoading;
    InfoBar *m_authBanner;
    QWidget *m_authPage;
    EmptyState *m_listState;
    QListView *m_list;
    CommitListModel *m_model;
    CommitItemDelegate *m_delegate;
    QPointer<ProgressRing> m_moreRing;

    // Detail panel.
    QStackedWidget *m_detailStack;
    EmptyState *m_noCommit;
    QWidget *m_detail;
    ElidedLabel *m_title;
    ElidedLabel *m_body;
    QLabel *m_author;
    QLabel *m_date;
    QLabel *m_sha;
    QTabBar *m_tabs;
    QStackedWidget *m_tabStack;
    FileTreePanel *m_fileTree;
    DiffPanel *m_diff;

    // Comments tab.
    QStackedWidget *m_commentsStack;
    QWidget *m_commentsLoading;
    EmptyState *m_commentsState;
    QWidget *m_commentsListPage;
    InfoBar *m_deleteBanner;
    QScrollArea *m_commentScroll;
    QWidget *m_commentHolder;
    QVBoxLayout *m_commentColumn;
    const void *m_cardsKey = nullptr;
    qsizetype m_cardsCount = -1;
    QString m_cardsOwner;
    QPlainTextEdit *m_input;
    QPushButton *m_send;
    ProgressRing *m_sendRing;

    QHash<QString, QPixmap> m_images;
};

} // namespace kelvadon
