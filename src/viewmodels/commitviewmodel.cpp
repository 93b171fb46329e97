/*
 * Drives the commits screen through chained coroutines. initialize() loads the first page and the
 * branches and selects the first commit; selectCommit() loads that commit's files and comments and
 * selects the first file; selectFile() re-derives the diff lines and, in full-context mode,
 * fetches the whole file. After an await, results are checked three ways before they are applied:
 * the guard token for the object, m_listGeneration for the commit list, and _isCurrent(sha) for
 * anything tied to the selected commit. Whole-file texts are cached per "<sha>:<path>", with a set
 * of keys in flight so that one key is not fetched twice at the same time.
 */
#include "commitviewmodel.h"

#include "hosting/gitapiservice.h"
#include "hosting/hostingerrors.h"

using namespace Qt::StringLiterals;

namespace kelvadon {

namespace {

// The text an error field shows: the hosting services' own message where
// there is one, else what the exception says.
QString failureText(const std::exception &e)
{
    // HostingError is tried first, then ApiAuthException; any other exception falls back to
    // what(), read as UTF-8.
    if (const auto *hosting = dynamic_cast<const HostingError *>(&e))
        return hosting->message();
    if (const auto *auth = dynamic_cast<const ApiAuthException *>(&e))
        return auth->message();
    return QString::fromUtf8(e.what());
}

} // namespace

CommitViewModel::CommitViewModel(GitApiService &api, Repository repository, std::optional<Account> account,
                                 QString localPath, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_repository(std::move(repository))
    , m_account(std::move(account))
    , m_localPath(std::move(localPath))
{
}

CommitViewModel::~CommitViewModel()
{
    // Invalidated here so that coroutines still suspended find their token false when they resume
    // and return before touching members.
    m_guard.invalidate();
}

bool CommitViewModel::canShowFullContext() const
{
    // A removed file has no text at the commit, so only a selected file that is not removed offers
    // the whole-file view.
    return m_selectedFile && m_selectedFile->status != u"removed"_s;
}

std::optional<QString> CommitViewModel::fullFileContent() const
{
    if (!m_selectedCommit || !m_selectedFile)
        return std::nullopt;
    // Not fetched and fetched-without-text both come back as nullopt; only a cached text gives a
    // value.
    const auto it = m_fullFileContents.constFind(fullFileKey(m_selectedCommit->sha, m_selectedFile->filename));
    return it == m_fullFileContents.cend() ? std::nullopt : *it;
}

QSet<int> CommitViewModel::additionLineNumbers() const
{
    return kelvadon::additionLineNumbers(m_selectedFile ? &*m_selectedFile : nullptr);
}

bool CommitViewModel::isOwnComment(const Comment &comment) const
{
    // With no account, no comment is the user's own; otherwise the author is matched against the
    // account's username.
    return m_account && comment.author == m_account->username;
}

bool CommitViewModel::_isCurrent(const QString &sha) const
{
    return m_selectedCommit && m_selectedCommit->sha == sha;
}

void CommitViewModel::_updateDerived()
{
    // Recomputed only when the file or its text really changed: the panel
    // measures line widths once per list, recognised by its shared data.
    const QString key = m_selectedCommit && m_selectedFile
                            ? fullFileKey(m_selectedCommit->sha, m_selectedFile->filename)
                            : QString();
    const std::optional<QString> patch = m_selectedFile ? m_selectedFile->patch : std::nullopt;
    const std::optional<QString> content = fullFileContent();
    // sameFile needs a selected file, so with none both lists are rebuilt on every call. Example:
    // reselecting the same file of the same commit with an unchanged patch keeps m_diffLines as it
    // is; a changed patch rebuilds both lists.
    const bool sameFile = key == m_derivedKey && patch == m_derivedPatch && m_selectedFile.has_value();
    if (!sameFile) {
        m_diffLines = kelvadon::diffLines(m_selectedFile ? &*m_selectedFile : nullptr);
        m_derivedKey = key;
        m_derivedPatch = patch;
        m_derivedContent.reset();
        m_fullContextLines.clear();
    }
    // The whole-file lines also follow the fetched text, so a text that arrives later for the same
    // file rebuilds only these.
    if (!sameFile || content != m_derivedContent) {
        m_derivedContent = content;
        m_fullContextLines = kelvadon::fullContextLines(m_selectedFile ? &*m_selectedFile : nullptr, content);
    }
}

QCoro::Task<> CommitViewModel::initialize()
{
    const auto alive = m_guard.token();
    // Both start at once; the second is awaited after the first.
    QCoro::Task<> commits = loadCommits();
    QCoro::Task<> branches = _loadBranches();
    co_await std::move(commits);
    co_await std::move(branches);
    if (!alive)
        co_return;
    // Only a non-empty first page leads on: its first commit is selected, which in turn loads
    // files, comments and the first file.
    if (!m_commits.isEmpty()) {
        const Commit first = m_commits.first();
        co_await selectCommit(first);
    }
}

QCoro::Task<QList<Commit>> CommitViewModel::_fetchPage(int page)
{
    // Account, repository and branch are read once here, so the request uses them as they are at
    // the call.
    const std::optional<Account> account = m_account;
    const Repository repository = m_repository;
    const std::optional<QString> branch = m_selectedBranch;
    co_return co_await m_api.getCommits(account, repository, page, kPageSize, branch);
}

QCoro::Task<> CommitViewModel::loadCommits()
{
    const auto alive = m_guard.token();
    // Each first-page load takes a new generation, and a reply is applied only if no later load
    // started since. Example: load A takes 4, a branch switch starts load B with 5, and A's late
    // reply sees 5 != 4 and returns without touching the list or the flags.
    const quint64 generation = ++m_listGeneration;
    m_isLoading = true;
    m_error.reset();
    m_currentPage = 1;
    m_hasMore = true;
    Q_EMIT changed();

    try {
        QList<Commit> page = co_await _fetchPage(1);
        if (!alive || generation != m_listGeneration)
            co_return; // a newer load owns the list and the flags
        // A full page (30 or more) means there may be more pages; a short one, say 12, ends
        // paging.
        m_hasMore = page.size() >= kPageSize;
        m_commits = std::move(page);
    } catch (const ApiAuthException &e) {
        if (!alive || generation != m_listGeneration)
            co_return;
        // A refusal goes to the authentication prompt state rather than the error field;
        // updateAccount() reloads when that state is set.
        setNeedsAuthentication(e);
    } catch (const std::exception &e) {
        if (!alive || generation != m_listGeneration)
            co_return;
        m_error = failureText(e);
    }
    m_isLoading = false;
    Q_EMIT changed();
}

QCoro::Task<> CommitViewModel::loadMoreCommits()
{
    // A first page on its way replaces the list anyway.
    if (m_isLoadingMore || !m_hasMore || m_isLoading)
        co_return;
    const auto alive = m_guard.token();
    // The generation is only read here, not bumped, so a first-page load started meanwhile makes
    // this page stale.
    const quint64 generation = m_listGeneration;
    m_isLoadingMore = true;
    Q_EMIT changed();
    // The page number advances before the request and is rolled back on failure. Example: loading
    // page 3 and failing leaves currentPage at 2.
    ++m_currentPage;
    const int page = m_currentPage;

    std::optional<QList<Commit>> result;
    std::optional<QString> failure;
    try {
        result = co_await _fetchPage(page);
    } catch (const std::exception &e) {
        failure = failureText(e);
    }
    if (!alive)
        co_return;
    if (generation == m_listGeneration) {
        if (result) {
            QList<Commit> combined = m_commits;
            combined.append(*result);
            m_commits = std::move(combined);
            m_hasMore = result->size() >= kPageSize;
        } else {
            m_currentPage = page - 1;
            m_error = failure;
        }
    }
    // A page of an older list is dropped; only the flag is this call's.
    m_isLoadingMore = false;
    Q_EMIT changed();
}

QCoro::Task<> CommitViewModel::refreshCommits()
{
    const auto alive = m_guard.token();
    // loadCommits() bumps the generation before it first suspends, so +1 is the generation it will
    // take. If another load bumped it again meanwhile, this call leaves the selection alone.
    const quint64 generation = m_listGeneration + 1;
    co_await loadCommits();
    if (!alive || generation != m_listGeneration || m_commits.isEmpty())
        co_return;
    const Commit first = m_commits.first();
    co_await selectCommit(first);
}

QCoro::Task<> CommitViewModel::selectBranch(std::optional<QString> branch)
{
    // Stored before reloading so that _fetchPage() sends it with the request.
    m_selectedBranch = std::move(branch);
    Q_EMIT changed();
    co_await refreshCommits();
}

QCoro::Task<> CommitViewModel::_loadBranches()
{
    const auto alive = m_guard.token();
    QStringList branches;
    try {
        const std::optional<Account> account = m_account;
        const Repository repository = m_repository;
        branches = co_await m_api.getBranches(account, repository);
    } catch (const std::exception &) {
        branches.clear(); // the drop-down is left out
    }
    if (!alive)
        co_return;
    m_branches = branches;
    Q_EMIT changed();
}

QCoro::Task<> CommitViewModel::selectCommit(Commit commit)
{
    const auto alive = m_guard.token();
    const QString sha = commit.sha;
    m_selectedCommit = std::move(commit);
    // Everything tied to the old commit is cleared, and the view goes back to the plain diff
    // before the loads start, so the old files and comments are not shown under the new commit.
    m_selectedFile.reset();
    m_files.clear();
    m_fileTree.clear();
    m_comments.clear();
    m_viewMode = DiffViewMode::diff;
    _updateDerived();
    Q_EMIT changed();

    // Files and comments are requested together. The first file is selected only if this commit is
    // still selected and has files.
    QCoro::Task<> files = loadFiles();
    QCoro::Task<> comments = loadComments();
    co_await std::move(files);
    co_await std::move(comments);
    if (!alive || !_isCurrent(sha) || m_files.isEmpty())
        co_return;
    const CommitFile first = m_files.first();
    co_await selectFile(first);
}

QCoro::Task<> CommitViewModel::loadFiles()
{
    // Without a selected commit there is nothing to load, and no flag is touched.
    if (!m_selectedCommit)
        co_return;
    const auto alive = m_guard.token();
    const QString sha = m_selectedCommit->sha;
    m_isLoadingFiles = true;
    m_filesError.reset();
    Q_EMIT changed();
    try {
        const std::optional<Account> account = m_account;
        const Repository repository = m_repository;
        QList<CommitFile> files = co_await m_api.getCommitFiles(account, repository, sha);
        if (!alive || !_isCurrent(sha))
            co_return; // the flag belongs to the newer commit's load
        // The tree is built from the list before the list is moved into m_files.
        m_fileTree = buildFileTree(files);
        m_files = std::move(files);
    } catch (const std::exception &e) {
        if (!alive || !_isCurrent(sha))
            co_return;
        m_filesError = failureText(e);
    }
    m_isLoadingFiles = false;
    Q_EMIT changed();
}

QCoro::Task<> CommitViewModel::loadComments()
{
    if (!m_selectedCommit)
        co_return;
    const auto alive = m_guard.token();
    const QString sha = m_selectedCommit->sha;
    // As with files, a reply for a commit no longer selected leaves the flag to that commit's own
    // load.
    m_isLoadingComments = true;
    m_commentsError.reset();
    Q_EMIT changed();
    try {
        const std::optional<Account> account = m_account;
        const Repository repository = m_repository;
        QList<Comment> comments = co_await m_api.getCommitComments(account, repository, sha);
        if (!alive || !_isCurrent(sha))
            co_return;
        m_comments = std::move(comments);
    } catch (const std::exception &e) {
        if (!alive || !_isCurrent(sha))
            co_return;
        m_commentsError = failureText(e);
    }
    m_isLoadingComments = false;
    Q_EMIT changed();
}

QCoro::Task<> CommitViewModel::selectFile(CommitFile file)
{
    m_selectedFile = std::move(file);
    _updateDerived();
    Q_EMIT changed();
    // The whole file is fetched only in full-context mode; in diff mode it waits until
    // setViewMode() asks for it.
    if (m_viewMode == DiffViewMode::fullContext)
        co_await _fetchFullFileContent();
}

QCoro::Task<> CommitViewModel::setViewMode(DiffViewMode mode)
{
    if (mode == m_viewMode)
        co_return;
    m_viewMode = mode;
    Q_EMIT changed();
    // The switch fetches only when no text is known; _fetchFullFileContent() also skips keys that
    // are cached or already on their way.
    if (mode == DiffViewMode::fullContext && !fullFileContent())
        co_await _fetchFullFileContent();
}

QCoro::Task<> CommitViewModel::_fetchFullFileContent()
{
    if (!m_selectedCommit || !m_selectedFile)
        co_return;
    const QString sha = m_selectedCommit->sha;
    const QString path = m_selectedFile->filename;
    const QString key = fullFileKey(sha, path);
    if (m_fullFileContents.contains(key) || m_fullFileInFlight.contains(key))
        co_return; // fetched before (with or without a text), or on its way
    const auto alive = m_guard.token();
    m_fullFileInFlight.insert(key);
    // m_fullContextRequests counts fetches under way, so the loading flag stays on until the last
    // one ends. Example: with two fetches at once the count drops to 1 and then 0, and only the 0
    // clears the flag.
    ++m_fullContextRequests;
    m_isLoadingFullContext = true;
    Q_EMIT changed();
    // The outer optional stays empty on failure. An inner nullopt is the service's answer of no
    // text, and it is cached as such.
    std::optional<std::optional<QString>> result;
    try {
        const std::optional<Account> account = m_account;
        const Repository repository = m_repository;
        result = co_await m_api.getFileContent(account, repository, path, sha);
    } catch (const std::exception &) {
        // Nothing is cached, so the next switch to the full file tries again.
    }
    if (!alive)
        co_return;
    // The in-flight mark is dropped on success and on failure alike, so a failed key can be asked
    // for again.
    m_fullFileInFlight.remove(key);
    if (result)
        m_fullFileContents.insert(key, *result);
    m_isLoadingFullContext = --m_fullContextRequests > 0;
    // The new text shows only if its file is still selected; a text for another file waits in the
    // cache.
    _updateDerived();
    Q_EMIT changed();
}

void CommitViewModel::toggleInlineComments()
{
    m_showInlineComments = !m_showInlineComments;
    Q_EMIT changed();
}

void CommitViewModel::setSelectedTabIndex(int index)
{
    m_selectedTabIndex = index;
    Q_EMIT changed();
}

void CommitViewModel::clearDeleteError()
{
    m_deleteError.reset();
    Q_EMIT changed();
}

QCoro::Task<> CommitViewModel::postComment(QString text)
{
    const QString body = text.trimmed();
    if (!m_selectedCommit || !m_account || body.isEmpty())
        co_return;
    const auto alive = m_guard.token();
    const QString sha = m_selectedCommit->sha;
    m_isPostingComment = true;
    m_commentsError.reset();
    Q_EMIT changed();
    bool posted = false;
    try {
        const std::optional<Account> account = m_account;
        const Repository repository = m_repository;
        Comment created = co_await m_api.createCommitComment(account, repository, sha, body);
        if (!alive)
            co_return;
        // A comment created for a commit that is no longer shown is not added and commentPosted()
        // is not emitted, though the posting flag is still cleared.
        if (_isCurrent(sha)) {
            QList<Comment> comments = m_comments;
            comments.append(std::move(created));
            m_comments = std::move(comments);
            posted = true;
        }
    } catch (const std::exception &e) {
        if (!alive)
            co_return;
        m_commentsError = failureText(e);
    }
    m_isPostingComment = false;
    Q_EMIT changed();
    if (posted)
        Q_EMIT commentPosted();
}

QCoro::Task<bool> CommitViewModel::postInlineComment(DiffLine line, QString text, bool isDefect)
{
    Q_UNUSED(isDefect);
    const QString body = text.trimmed();
    if (!m_selectedCommit || !m_account || !m_selectedFile || body.isEmpty())
        co_return false;
    const auto alive = m_guard.token();
    const QString sha = m_selectedCommit->sha;
    const QString path = m_selectedFile->filename;
    // A deleted line exists only in the old file; every other line is
    // anchored in the new one.
    const bool deletion = line.type == DiffLineType::deletion;
    const std::optional<int> newLine = deletion ? std::nullopt : line.newLineNumber;
    const std::optional<int> oldLine = deletion ? line.oldLineNumber : std::nullopt;
    const int position = line.patchPosition;
    try {
        const std::optional<Account> account = m_account;
        const Repository repository = m_repository;
        Comment created =
            co_await m_api.createInlineCommitComment(account, repository, sha, body, newLine, oldLine, path, position);
        if (!alive)
            co_return false;
        if (_isCurrent(sha)) {
            QList<Comment> comments = m_comments;
            comments.append(std::move(created));
            m_comments = std::move(comments);
            // Inline comments are switched on so that the new comment shows at its line.
            m_showInlineComments = true;
        }
        Q_EMIT changed();
        co_return true;
    } catch (const std::exception &e) {
        if (!alive)
            co_return false;
        m_commentsError = failureText(e);
    }
    Q_EMIT changed();
    co_return false;
}

QCoro::Task<> CommitViewModel::deleteComment(Comment comment)
{
    if (!m_selectedCommit || !m_account)
        co_return;
    const auto alive = m_guard.token();
    const QString sha = m_selectedCommit->sha;
    m_deleteError.reset();
    Q_EMIT changed();
    try {
        const std::optional<Account> account = m_account;
        const Repository repository = m_repository;
        co_await m_api.deleteCommitComment(account, repository, sha, comment.id);
        if (!alive)
            co_return;
        // The comment is removed by id from whatever list is shown now; if it is not there, the
        // list stays as it was.
        QList<Comment> kept;
        for (const Comment &c : std::as_const(m_comments))
            if (c.id != comment.id)
                kept.append(c);
        m_comments = std::move(kept);
    } catch (const std::exception &e) {
        if (!alive)
            co_return;
        m_deleteError = failureText(e);
    }
    Q_EMIT changed();
}

QCoro::Task<> CommitViewModel::updateAccount(std::optional<Account> account)
{
    m_account = std::move(account);
    Q_EMIT changed(); // which comments are the user's own may have changed
    // Only a refused first page leads to a reload; otherwise later requests simply read the new
    // account.
    if (!needsAuthentication())
        co_return;
    clearNeedsAuthentication();
    co_await refreshCommits();
}

} // namespace kelvadon
