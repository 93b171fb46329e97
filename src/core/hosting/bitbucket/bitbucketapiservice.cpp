/*
 * Talks to the Bitbucket REST API for the hosting screens. Each public coroutine builds a
 * repositories/<workspace>/<repo>/... path and query and sends it through _get, _getRaw or _write,
 * which add the account's Authorization value and call m_http. Answers are mapped through the
 * model types' fromBitbucketJson. Paged lists read only the page's "values" array, and several
 * calls ignore their paging arguments. File lists join a JSON diffstat with the raw diff split per
 * file. ApiAuthException is never swallowed, while failures of secondary requests are logged and
 * leave partial results.
 */
#include "hosting/bitbucket/bitbucketapiservice.h"

#include "hosting/hostingerrors.h"
#include "hosting/jsonanswer.h"

#include <QLoggingCategory>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

// Info level by default, so debug output from this category stays off unless logging rules enable
// it.
Q_LOGGING_CATEGORY(lcBitbucket, "kelvadon.hosting.bitbucket", QtInfoMsg)

namespace kelvadon {

using hosting::mapObjects;

namespace {

const QString kService = u"Bitbucket"_s;

// Without an account this gives an empty value instead of calling authorizationFor.
QByteArray authorization(const OptionalAccount &account)
{
    return account ? BitbucketApiService::authorizationFor(*account) : QByteArray();
}

// For ("ws", "app", {"commits"}) it passes the segments repositories, ws, app, commits to
// HostingHttp::path.
QString repoPath(const QString &workspace, const QString &repo, const QStringList &rest)
{
    return HostingHttp::path(QStringList{u"repositories"_s, workspace, repo} + rest);
}

// Values are percent-encoded here but keys are not: a branch "feature/x" becomes "feature%2Fx",
// while "-updated_on" stays as it is.
QUrlQuery query(std::initializer_list<std::pair<QString, QString>> items)
{
    QUrlQuery q;
    for (const auto &[k, v] : items)
        q.addQueryItem(k, QString::fromLatin1(QUrl::toPercentEncoding(v)));
    return q;
}

// Paged answers keep their items in "values"; none there is an empty page.
QJsonValue values(const QJsonDocument &doc, const char *what)
{
    const QJsonObject page = hosting::requireObject(doc, what);
    const QJsonValue v = page.value("values"_L1);
    // A missing or null "values" becomes an empty array, so mapping yields an empty list instead
    // of failing.
    return v.isUndefined() || v.isNull() ? QJsonValue(QJsonArray()) : v;
}

// Diffs may hold files in any encoding; a stray byte must not lose the
// other files' patches, so it becomes U+FFFD.
QString diffText(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes);
}

// Status is always "modified" because the split patch no longer carries mode, rename or new-file
// lines. The patch starts after the ---/+++ lines, so only hunk lines are counted. For example,
// "@@ -1,2 +1,2 @@\n-a\n+b\n c" gives 1 addition, 1 deletion and 2 changes.
CommitFile fileFromPatch(const QString &path, const QString &patch)
{
    CommitFile f;
    f.filename = path;
    f.status = u"modified"_s;
    for (QStringView line : QStringView(patch).split(u'\n')) {
        if (line.startsWith(u'+'))
            ++f.additions;
        else if (line.startsWith(u'-'))
            ++f.deletions;
    }
    f.changes = f.additions + f.deletions;
    f.patch = patch;
    return f;
}

} // namespace

// Every request starts with an Accept: application/json header; _getRaw appends a text/plain one.
BitbucketApiService::BitbucketApiService(QUrl apiRoot)
    : m_http(std::move(apiRoot), kService, {{"Accept", "application/json"}})
{
}

QByteArray BitbucketApiService::authorizationFor(const Account &account)
{
    // Basic sends the base64 of "email:token"; any other authentication sends the token as a
    // bearer token.
    if (account.authentication == Authentication::basic)
        return "Basic " + (account.email + u':' + account.token).toUtf8().toBase64();
    return "Bearer " + account.token.toUtf8();
}

// Parameters are taken by value so they stay alive across the coroutine's suspension.
QCoro::Task<QJsonDocument> BitbucketApiService::_get(OptionalAccount account, QString path, QUrlQuery q)
{
    HostingHttp::Request request;
    request.path = path;
    request.query = q;
    request.authorization = authorization(account);
    co_return co_await m_http.sendJson(std::move(request));
}

QCoro::Task<QByteArray> BitbucketApiService::_getRaw(OptionalAccount account, QString path)
{
    HostingHttp::Request request;
    request.path = path;
    request.authorization = authorization(account);
    request.headers.append(std::pair<QByteArray, QByteArray>("Accept", "text/plain"));
    co_return co_await m_http.send(std::move(request));
}

QCoro::Task<QJsonDocument> BitbucketApiService::_write(OptionalAccount account, QByteArray method, QString path,
                                                       QJsonObject json)
{
    // Without an account this throws, with status 0, before any request is built.
    if (!account)
        throw HostingError(0, u"Sign in to a Bitbucket account to change comments."_s);
    HostingHttp::Request request =
        HostingHttp::jsonWrite(std::move(method), std::move(path), json, authorization(account));
    co_return co_await m_http.sendJson(std::move(request), true);
}

QCoro::Task<QList<Repository>> BitbucketApiService::getUserRepositories(OptionalAccount account, int, int)
{
    // The page and per-page arguments are ignored. The call always fetches the first 30 entries
    // with role=member, sorted by -updated_on.
    const QUrlQuery q = query(
        {{u"role"_s, u"member"_s}, {u"page"_s, u"1"_s}, {u"pagelen"_s, u"30"_s}, {u"sort"_s, u"-updated_on"_s}});
    const QString path = u"/repositories"_s;
    const QJsonDocument doc = co_await _get(account, path, q);
    co_return mapObjects<Repository>(values(doc, "repositories"), "repositories", Repository::fromBitbucketJson);
}

QCoro::Task<QStringList> BitbucketApiService::getBranches(OptionalAccount account, QString owner, QString repo)
{
    const QString path = repoPath(owner, repo, {u"refs"_s, u"branches"_s});
    // Only the first 100 branches are read.
    const QUrlQuery q = query({{u"pagelen"_s, u"100"_s}});
    const QJsonDocument doc = co_await _get(account, path, q);
    co_return mapObjects<QString>(values(doc, "branches"), "branches",
                                  [](const QJsonObject &o) { return json::reqString(o, {"name"_L1}, "Branch"); });
}

QCoro::Task<QList<Commit>> BitbucketApiService::getRepositoryCommits(OptionalAccount account, QString owner,
                                                                     QString repo, int page, int perPage,
                                                                     std::optional<QString> sha)
{
    QUrlQuery q = query({{u"page"_s, QString::number(page)}, {u"pagelen"_s, QString::number(perPage)}});
    if (sha)
        q.addQueryItem(u"include"_s, QString::fromLatin1(QUrl::toPercentEncoding(*sha)));
    const QString path = repoPath(owner, repo, {u"commits"_s});
    const QJsonDocument doc = co_await _get(account, path, q);
    co_return mapObjects<Commit>(values(doc, "commits"), "commits", Commit::fromBitbucketJson);
}

QCoro::Task<QList<PullRequest>> BitbucketApiService::getRepositoryPullRequests(OptionalAccount account, QString owner,
                                                                               QString repo, int page, int perPage,
                                                                               QString)
{
    // No state filter: the service's default applies.
    const QUrlQuery q = query({{u"page"_s, QString::number(page)}, {u"pagelen"_s, QString::number(perPage)}});
    const QString path = repoPath(owner, repo, {u"pullrequests"_s});
    const QJsonDocument doc = co_await _get(account, path, q);
    co_return mapObjects<PullRequest>(values(doc, "pull requests"), "pull requests", PullRequest::fromBitbucketJson);
}

QCoro::Task<Commit> BitbucketApiService::getCommit(OptionalAccount account, QString owner, QString repo, QString sha)
{
    const QString path = repoPath(owner, repo, {u"commit"_s, sha});
    const QJsonDocument doc = co_await _get(account, path, QUrlQuery());
    co_return Commit::fromBitbucketJson(hosting::requireObject(doc, "commit"));
}

// Shared by the commit and pull request file lists.
QCoro::Task<QList<CommitFile>> BitbucketApiService::_diffstat(OptionalAccount account, QString path, QUrlQuery q)
{
    const QJsonDocument doc = co_await _get(account, path, q);
    co_return mapObjects<CommitFile>(values(doc, "diffstat"), "diffstat", CommitFile::fromBitbucketJson);
}

QCoro::Task<QList<CommitFile>> BitbucketApiService::getCommitFiles(OptionalAccount account, QString owner,
                                                                   QString repo, QString sha)
{
    // Makes two requests. A failed diffstat is only logged and leaves files empty; a failed diff
    // returns whatever the diffstat gave, without patches. Authentication errors from either
    // request are rethrown.
    QList<CommitFile> files;
    try {
        const QString path = repoPath(owner, repo, {u"diffstat"_s, sha});
        files = co_await _diffstat(account, path, QUrlQuery());
    } catch (const ApiAuthException &) {
        throw;
    } catch (const std::exception &e) {
        qCWarning(lcBitbucket).noquote() << "Failed to fetch diffstat:" << e.what();
    }

    SplitDiff patches;
    try {
        const QString path = repoPath(owner, repo, {u"diff"_s, sha});
        const QByteArray diff = co_await _getRaw(account, path);
        patches = _parseDiffToPatches(diffText(diff));
    } catch (const ApiAuthException &) {
        throw;
    } catch (const std::exception &e) {
        qCWarning(lcBitbucket).noquote() << "Failed to fetch diff content:" << e.what();
        // Returning here keeps the diff-only fallback below from running after a failed diff.
        co_return files;
    }

    if (!files.isEmpty()) {
        // Files are matched by filename against the split's "b/" keys. A file with no stored
        // block, such as one whose block held only headers, gets no patch.
        for (CommitFile &f : files)
            f.patch = patches.patchFor(f.filename);
        co_return files;
    }
    // Without a diffstat the diff alone tells which files changed.
    for (const QString &path : std::as_const(patches.paths))
        files.append(fileFromPatch(path, patches.patches.value(path)));
    co_return files;
}

QCoro::Task<QList<Comment>> BitbucketApiService::getCommitComments(OptionalAccount account, QString owner,
                                                                   QString repo, QString sha)
{
    const QString path = repoPath(owner, repo, {u"commit"_s, sha, u"comments"_s});
    // Only the first page of comments is read.
    const QJsonDocument doc = co_await _get(account, path, QUrlQuery());
    co_return mapObjects<Comment>(values(doc, "comments"), "comments", Comment::fromBitbucketJson);
}

QCoro::Task<Comment> BitbucketApiService::createCommitComment(OptionalAccount account, QString owner, QString repo,
                                                              QString sha, QString body)
{
    QJsonObject content;
    content.insert("raw"_L1, body);
    QJsonObject json;
    // The body is sent as {"content": {"raw": body}}.
    json.insert("content"_L1, content);
    const QString path = repoPath(owner, repo, {u"commit"_s, sha, u"comments"_s});
    const QJsonDocument doc = co_await _write(account, "POST", path, json);
    co_return Comment::fromBitbucketJson(hosting::requireObject(doc, "comment"));
}

QCoro::Task<Comment> BitbucketApiService::createInlineCommitComment(OptionalAccount account, QString owner,
                                                                    QString repo, QString sha, QString body,
                                                                    std::optional<int> newLine,
                                                                    std::optional<int> oldLine, QString filePath, int)
{
    QJsonObject content;
    content.insert("raw"_L1, body);
    QJsonObject inlineAnchor;
    inlineAnchor.insert("path"_L1, filePath);
    // A new-file line goes in "to" and an old-file line in "from"; both may be set, and the last
    // int parameter is unused.
    if (newLine)
        inlineAnchor.insert("to"_L1, *newLine);
    if (oldLine)
        inlineAnchor.insert("from"_L1, *oldLine);
    QJsonObject json;
    json.insert("content"_L1, content);
    json.insert("inline"_L1, inlineAnchor);
    const QString path = repoPath(owner, repo, {u"commit"_s, sha, u"comments"_s});
    const QJsonDocument doc = co_await _write(account, "POST", path, json);
    co_return Comment::fromBitbucketJson(hosting::requireObject(doc, "comment"));
}

QCoro::Task<> BitbucketApiService::deleteCommitComment(OptionalAccount account, QString owner, QString repo,
                                                       QString sha, qint64 commentId)
{
    const QString path = repoPath(owner, repo, {u"commit"_s, sha, u"comments"_s, QString::number(commentId)});
    // The answer is discarded; only a thrown error reports failure.
    co_await _write(account, "DELETE", path, QJsonObject());
}

QCoro::Task<QList<Commit>> BitbucketApiService::getPullRequestCommits(OptionalAccount account, QString owner,
                                                                      QString repo, int number, int, int)
{
    const QString path = repoPath(owner, repo, {u"pullrequests"_s, QString::number(number), u"commits"_s});
    // The page arguments are ignored; only the first 30 commits are read.
    const QUrlQuery q = query({{u"pagelen"_s, u"30"_s}});
    const QJsonDocument doc = co_await _get(account, path, q);
    co_return mapObjects<Commit>(values(doc, "commits"), "commits", Commit::fromBitbucketJson);
}

QCoro::Task<QList<CommitFile>> BitbucketApiService::getPullRequestFiles(OptionalAccount account, QString owner,
                                                                        QString repo, int number, int, int)
{
    const QString statPath = repoPath(owner, repo, {u"pullrequests"_s, QString::number(number), u"diffstat"_s});
    const QUrlQuery q = query({{u"page"_s, u"1"_s}, {u"pagelen"_s, u"30"_s}});
    // Unlike getCommitFiles, a diffstat failure propagates here, and only the diff is optional.
    // Only the first 30 diffstat entries are listed.
    QList<CommitFile> files = co_await _diffstat(account, statPath, q);
    try {
        const QString path = repoPath(owner, repo, {u"pullrequests"_s, QString::number(number), u"diff"_s});
        const QByteArray diff = co_await _getRaw(account, path);
        const SplitDiff patches = _parseDiffToPatches(diffText(diff));
        for (CommitFile &f : files)
            f.patch = patches.patchFor(f.filename);
    } catch (const ApiAuthException &) {
        throw;
    } catch (const std::exception &e) {
        qCWarning(lcBitbucket).noquote() << "Failed to fetch PR diff content:" << e.what();
    }
    co_return files;
}

QCoro::Task<QList<Comment>> BitbucketApiService::getPullRequestComments(OptionalAccount account, QString owner,
                                                                        QString repo, int number, int, int)
{
    const QString path = repoPath(owner, repo, {u"pullrequests"_s, QString::number(number), u"comments"_s});
    // Fixed to the first 30 comments whatever page arguments are passed.
    const QUrlQuery q = query({{u"page"_s, u"1"_s}, {u"pagelen"_s, u"30"_s}});
    const QJsonDocument doc = co_await _get(account, path, q);
    co_return mapObjects<Comment>(values(doc, "comments"), "comments", Comment::fromBitbucketJson);
}

QCoro::Task<std::optional<QString>> BitbucketApiService::getFileContent(OptionalAccount account, QString owner,
                                                                        QString repo, QString filePath, QString ref)
{
    try {
        // The ref is passed as a single segment of repoPath, while the file path is appended after
        // a "/" through HostingHttp::filePath.
        const QString path = repoPath(owner, repo, {u"src"_s, ref}) + u'/' + HostingHttp::filePath(filePath);
        const QByteArray bytes = co_await _getRaw(account, path);
        // Decoding is stateless and strict: unlike diffText, an invalid byte rejects the whole
        // file instead of becoming U+FFFD.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8.decode(bytes);
        if (utf8.hasError())
            throw HostingError(200, u"the file is not UTF-8 text"_s);
        co_return std::optional<QString>(text);
    } catch (const ApiAuthException &) {
        throw;
    } catch (const std::exception &e) {
        // Any other std::exception is logged, and the call returns no text instead of an error.
        qCWarning(lcBitbucket).noquote() << "Failed to fetch file content:" << e.what();
    }
    co_return std::optional<QString>();
}

} // namespace kelvadon
