#pragma once

#include "diff/filetree.h"
#include "diff/patch.h"
#include "hosting/authpromptmixin.h"
#include "model/account.h"
#include "model/hostingrecords.h"
#include "model/repository.h"
#include "util/lifeguard.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>

#include <optional>

namespace kelvadon {

class GitApiService;

// State of the commits screen: the history of one repository (all branches
// or one), page by page; the selected commit's files, comments and diff
// view; comment posting and deletion. Every change is announced by
// changed(), after the state is consistent; the screen re-renders from the
// getters.
//
// Answers that arrive after the user moved on (another commit, branch or
// account was chosen meanwhile) are dropped, so a slow reply can never
// overwrite what the screen shows now. Hosting failures never leave the
// view model: they become the text of the matching error field.
class CommitViewModel : public QObject, public AuthPromptMixin {
    Q_OBJECT
public:
    static constexpr int kPageSize = 30;

    CommitViewModel(GitApiService &api, Repository repository, std::optional<Account> account, QString localPath,
                    QObject *parent = nullptr);
    ~CommitViewModel() override;

    const Repository &repository() const { return m_repository; }
    const std::optional<Account> &account() const { return m_account; }
    const QString &localPath() const { return m_localPath; }
    bool hasLocalPath() const { return !m_localPath.isEmpty(); }

    const QList<Commit> &commits() const { return m_commits; }
    bool isLoading() const { return m_isLoading; }
    bool isLoadingMore() const { return m_isLoadingMore; }
    const std::optional<QString> &error() const { return m_error; }
    int currentPage() const { return m_currentPage; }
    bool hasMore() const { return m_hasMore; }
    const QStringList &branches() const { return m_branches; }
    const std::optional<QString> &selectedBranch() const { return m_selectedBranch; }

    const std::optional<Commit> &selectedCommit() const { return m_selectedCommit; }
    const QList<CommitFile> &files() const { return m_files; }
    const QList<FileTreeNode> &fileTree() const { return m_fileTree; }
    bool isLoadingFiles() const { return m_isLoadingFiles; }
    const std::optional<QString> &filesError() const { return m_filesError; }
    const std::optional<CommitFile> &selectedFile() const { return m_selectedFile; }

    const QList<Comment> &comments() const { return m_comments; }
    bool isLoadingComments() const { return m_isLoadingComments; }
    const std::optional<QString> &commentsError() const { return m_commentsError; }
    const std::optional<QString> &deleteError() const { return m_deleteError; }
    bool isPostingComment() const { return m_isPostingComment; }

    int selectedTabIndex() const { return m_selectedTabIndex; }
    bool showInlineComments() const { return m_showInlineComments; }
    DiffViewMode viewMode() const { return m_viewMode; }
    // Whole file texts by "<sha>:<path>"; a present key with no text means
    // the file has no text at that revision (binary, too large) and is not
    // asked for again.
    const QHash<QString, std::optional<QString>> &fullFileContents() const { return m_fullFileContents; }
    bool isLoadingFullContext() const { return m_isLoadingFullContext; }

    // The selected file's parsed patch and whole-file lines. Both are
    // computed once per file (and text) and handed out as the same shared
    // data until that changes, so the diff panel can tell "same lines" by
    // identity.
    const PatchLines &diffLines() const { return m_diffLines; }
    bool canShowFullContext() const;
    std::optional<QString> fullFileContent() const;
    QSet<int> additionLineNumbers() const;
    const QList<FullContextLine> &fullContextLines() const { return m_fullContextLines; }
    bool isOwnComment(const Comment &comment) const;

    static QString fullFileKey(const QString &sha, const QString &path) { return sha + u':' + path; }

    // Loads the first page, the branches and, with commits, selects the first.
    QCoro::Task<> initialize();
    QCoro::Task<> loadCommits();
    QCoro::Task<> loadMoreCommits();
    QCoro::Task<> refreshCommits();
    // None: "All Branches".
    QCoro::Task<> selectBranch(std::optional<QString> branch);
    QCoro::Task<> selectCommit(Commit commit);
    QCoro::Task<> loadFiles();
    QCoro::Task<> loadComments();
    QCoro::Task<> selectFile(CommitFile file);
    QCoro::Task<> setViewMode(DiffViewMode mode);
    void toggleInlineComments();
    void setSelectedTabIndex(int index);
    void clearDeleteError();

    // Posts a comment on the whole commit; a blank text, no commit or no
    // account posts nothing. Emits commentPosted() after a successful post.
    QCoro::Task<> postComment(QString text);
    // Posts a comment on one line of the selected file; true when posted.
    // The defect flag is accepted for the panel's sake: hosting comments
    // have no kind.
    QCoro::Task<bool> postInlineComment(DiffLine line, QString text, bool isDefect);
    QCoro::Task<> deleteComment(Comment comment);
    // A new account from the shell; after a refused first page, reloads.
    QCoro::Task<> updateAccount(std::optional<Account> account);

Q_SIGNALS:
    void changed();
    // A general comment was appended: a comment list on screen scrolls to
    // its end. Emitted after the changed() that shows it.
    void commentPosted();

private:
    QCoro::Task<> _loadBranches();
    QCoro::Task<> _fetchFullFileContent();
    QCoro::Task<QList<Commit>> _fetchPage(int page);
    void _updateDerived();
    bool _isCurrent(const QString &sha) const;

    GitApiService &m_api;
    Repository m_repository;
    std::optional<Account> m_account;
    QString m_localPath;

    QList<Commit> m_commits;
    bool m_isLoading = false;
    bool m_isLoadingMore = false;
    std::optional<QString> m_error;
    int m_currentPage = 1;
    bool m_hasMore = true;
    QStringList m_branches;
    std::optional<QString> m_selectedBranch;
    quint64 m_listGeneration = 0; // bumped by every first-page load

    std::optional<Commit> m_selectedCommit;
    QList<CommitFile> m_files;
    QList<FileTreeNode> m_fileTree;
    bool m_isLoadingFiles = false;
    std::optional<QString> m_filesError;
    std::optional<CommitFile> m_selectedFile;
    QList<Comment> m_comments;
    bool m_isLoadingComments = false;
    std::optional<QString> m_commentsError;
    std::optional<QString> m_deleteError;
    bool m_isPostingComment = false;
    int m_selectedTabIndex = 0;
    bool m_showInlineComments = false;
    DiffViewMode m_viewMode = DiffViewMode::diff;
    QHash<QString, std::optional<QString>> m_fullFileContents;
    bool m_isLoadingFullContext = false;
    int m_fullContextRequests = 0;
    QSet<QString> m_fullFileInFlight;

    PatchLines m_diffLines;
    QList<FullContextLine> m_fullContextLines;
    // What m_diffLines and m_fullContextLines were computed from.
    QString m_derivedKey;
    std::optional<QString> m_derivedPatch;
    std::optional<QString> m_derivedContent;

    LifeGuard m_guard;
};

} // namespace kelvadon
