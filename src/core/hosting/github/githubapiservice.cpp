/*
 * Implements the GitHub side of PlatformApiService. It builds REST paths under repos/owner/repo,
 * sends them through one HostingHttp channel and maps the JSON answers into the app's value types.
 * Reads go through _get, which sends a bearer token only when an account is given, and comment
 * creation and deletion go through _write, which refuses to run without an account. Several
 * interface parameters are accepted but ignored, so paging, pull-request state and inline line
 * numbers are fixed or derived here. getFileContent is the only method that catches: it lets
 * ApiAuthException through and turns other std::exception failures into an empty result.
 */
#include "hosting/github/githubapiservice.h"

#include "hosting/hostingerrors.h"
#include "hosting/jsonanswer.h"

#include <QLoggingCategory>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

// With QtInfoMsg as the default, debug messages from this category stay off unless the logging
// rules enable them.
Q_LOGGING_CATEGORY(lcGithub, "kelvadon.hosting.github", QtInfoMsg)

namespace kelvadon {

using hosting::mapObjects;

namespace {

const QString kService = u"GitHub"_s;

QByteArray authorization(const OptionalAccount &account)
{
    // No account gives an empty value, and a signed-in account gives "Bearer " followed by its
    // UTF-8 token.
    return account ? "Bearer " + account->token.toUtf8() : QByteArray();
}

QString repoPath(const QString &owner, const QString &repo, const QStringList &rest = {})
{
    // The fixed pieces come first, so a rest of {"commits", sha} gives repos, owner, repo,
    // commits, sha for HostingHttp::path to join.
    return HostingHttp::path(QStringList{u"repos"_s, owner, repo} + rest);
}

QUrlQuery query(std::initializer_list<std::pair<QString, QString>> items)
{
    QUrlQuery q;
    for (const auto &[k, v] : items)
        q.addQueryItem(k, QString::fromLatin1(QUrl::toPercentEncoding(v)));
    return q;
}

QUrlQuery firstPage()
{
    // This is the one page the pull-request reads ask for, whatever page and perPage the caller
    // passes.
    return query({{u"page"_s, u"1"_s}, {u"per_page"_s, u"30"_s}});
}

} // namespace

GithubApiService::GithubApiService(QUrl apiRoot)
    : m_http(std::move(apiRoot), kService,
             {{"Accept", "application/vnd.github.v3+json"}, {"X-GitHub-Api-Version", "2022-11-28"}})
{
}

QCoro::Task<QJsonDocument> GithubApiService::_get(OptionalAccount account, QString path, QUrlQuery q)
{
    HostingHttp::Request request;
    request.path = path;
    request.query = q;
    // Anonymous reads carry an empty authorization value.
    request.authorization = authorization(account);
    co_return co_await m_http.sendJson(std::move(request));
}

QCoro::Task<QJsonDocument> GithubApiService::_write(OptionalAccount account, QByteArray method, QString path,
                                                    QJsonObject json)
{
    // The check runs before any request, so a signed-out write fails with status 0 and sends
    // nothing.
    if (!account)
        throw HostingError(0, u"Sign in to a GitHub account to change comments."_s);
    HostingHttp::Request request =
        HostingHttp::jsonWrite(std::move(method), std::move(path), json, authorization(account));
    co_return co_await m_http.sendJson(std::move(request), true);
}

QCoro::Task<QList<Repository>> GithubApiService::getUserRepositories(OptionalAccount account, int, int)
{
    // page and perPage are ignored: the result is always the first 30 repositories, most recently
    // updated first.
    const QUrlQuery q = query({{u"page"_s, u"1"_s}, {u"per_page"_s, u"30"_s}, {u"sort"_s, u"updated"_s}});
    const QJsonDocument doc = co_await _get(account, u"/user/repos"_s, q);
    // A non-array answer becomes a null QJsonValue, so mapObjects gets the same input for every
    // unexpected shape.
    co_return mapObjects<Repository>(doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(), "repositories",
                                     Repository::fromGithubJson);
}

QCoro::Task<QStringList> GithubApiService::getBranches(OptionalAccount account, QString owner, QString repo)
{
    const QString path = repoPath(owner, repo, {u"branches"_s});
    // Only the first 100 branches are read, and later pages are never requested.
    const QUrlQuery q = query({{u"per_page"_s, u"100"_s}});
    const QJsonDocument doc = co_await _get(account, path, q);
    // Each branch object must have a string "name"; the label "Branch" is given to reqString for
    // its error.
    co_return mapObjects<QString>(doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(), "branches",
                                  [](const QJsonObject &o) { return json::reqString(o, {"name"_L1}, "Branch"); });
}

QCoro::Task<QList<Commit>> GithubApiService::getRepositoryCommits(OptionalAccount account, QString owner, QString repo,
                                                                  int page, int perPage, std::optional<QString> sha)
{
    QUrlQuery q = query({{u"page"_s, QString::number(page)}, {u"per_page"_s, QString::number(perPage)}});
    // sha is added only when given, and it is encoded the same way query() encodes values.
    if (sha)
        q.addQueryItem(u"sha"_s, QString::fromLatin1(QUrl::toPercentEncoding(*sha)));
    const QString path = repoPath(owner, repo, {u"commits"_s});
    const QJsonDocument doc = co_await _get(account, path, q);
    co_return mapObjects<Commit>(doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(), "commits",
                                 Commit::fromGithubJson);
}

QCoro::Task<QList<PullRequest>> GithubApiService::getRepositoryPullRequests(OptionalAccount account, QString owner,
                                                                            QString repo, int page, int perPage,
                                                                            QString)
{
    // The state argument is unnamed and ignored, and "all" is always sent.
    const QUrlQuery q = query(
        {{u"page"_s, QString::number(page)}, {u"per_page"_s, QString::number(perPage)}, {u"state"_s, u"all"_s}});
    const QString path = repoPath(owner, repo, {u"pulls"_s});
    const QJsonDocument doc = co_await _get(account, path, q);
    co_return mapObjects<PullRequest>(doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(), "pull requests",
                                      PullRequest::fromGithubJson);
}

QCoro::Task<Commit> GithubApiService::getCommit(OptionalAccount account, QString owner, QString repo, QString sha)
{
    const QString path = repoPath(owner, repo, {u"commits"_s, sha});
    // An empty query is used because the single-commit endpoint takes no paging.
    const QJsonDocument doc = co_await _get(account, path, QUrlQuery());
    co_return Commit::fromGithubJson(hosting::requireObject(doc, "commit"));
}

QCoro::Task<QList<CommitFile>> GithubApiService::getCommitFiles(OptionalAccount account, QString owner, QString repo,
                                                                QString sha)
{
    // This uses the same endpoint as getCommit, but only the answer's "files" array is used.
    const QString path = repoPath(owner, repo, {u"commits"_s, sha});
    const QJsonDocument doc = co_await _get(account, path, QUrlQuery());
    const QJsonObject commit = hosting::requireObject(doc, "commit");
    const QJsonValue files = commit.value("files"_L1);
    // A commit answer with no "files", or with null there, gives an empty list rather than an
    // error.
    if (files.isUndefined() || files.isNull())
        co_return QList<CommitFile>();
    co_return mapObjects<CommitFile>(files, "files", CommitFile::fromGithubJson);
}

QCoro::Task<QList<Comment>> GithubApiService::getCommitComments(OptionalAccount account, QString owner, QString repo,
                                                                QString sha)
{
    const QString path = repoPath(owner, repo, {u"commits"_s, sha, u"comments"_s});
    const QJsonDocument doc = co_await _get(account, path, QUrlQuery());
    co_return mapObjects<Comment>(doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(), "comments",
                                  Comment::fromGithubJson);
}

QCoro::Task<Comment> GithubApiService::createCommitComment(OptionalAccount account, QString owner, QString repo,
                                                           QString sha, QString body)
{
    QJsonObject json;
    json.insert("body"_L1, body);
    const QString path = repoPath(owner, repo, {u"commits"_s, sha, u"comments"_s});
    const QJsonDocument doc = co_await _write(account, "POST", path, json);
    co_return Comment::fromGithubJson(hosting::requireObject(doc, "comment"));
}

// newLine and oldLine are unnamed and unused; only the file path and the patch position place the
// comment.
QCoro::Task<Comment> GithubApiService::createInlineCommitComment(OptionalAccount account, QString owner,
                                                                 QString repo, QString sha, QString body,
                                                                 std::optional<int>, std::optional<int>, QString filePath,
                                                                 int patchPosition)
{
    // GitHub counts positions from the line below the patch's first hunk
    // header; our patchPosition counts that header as 1.
    QJsonObject json;
    json.insert("body"_L1, body);
    json.insert("path"_L1, filePath);
    // For example, patchPosition 1, which is the hunk header itself, gives position 0, and
    // patchPosition 5 gives 4.
    json.insert("position"_L1, patchPosition - 1);
    const QString path = repoPath(owner, repo, {u"commits"_s, sha, u"comments"_s});
    const QJsonDocument doc = co_await _write(account, "POST", path, json);
    co_return Comment::fromGithubJson(hosting::requireObject(doc, "comment"));
}

QCoro::Task<> GithubApiService::deleteCommitComment(OptionalAccount account, QString owner, QString repo, QString,
                                                    qint64 commentId)
{
    // The path holds only the repository and the comment id; the sha argument is unnamed and
    // unused.
    const QString path = repoPath(owner, repo, {u"comments"_s, QString::number(commentId)});
    // The body is an empty JSON object, and the answer document is discarded.
    co_await _write(account, "DELETE", path, QJsonObject());
}

QCoro::Task<QList<Commit>> GithubApiService::getPullRequestCommits(OptionalAccount account, QString owner,
                                                                   QString repo, int number, int, int)
{
    const QString path = repoPath(owner, repo, {u"pulls"_s, QString::number(number), u"commits"_s});
    const QUrlQuery q = firstPage();
    const QJsonDocument doc = co_await _get(account, path, q);
    co_return mapObjects<Commit>(doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(), "commits",
                                 Commit::fromGithubJson);
}

QCoro::Task<QList<CommitFile>> GithubApiService::getPullRequestFiles(OptionalAccount account, QString owner,
                                                                     QString repo, int number, int, int)
{
    const QString path = repoPath(owner, repo, {u"pulls"_s, QString::number(number), u"files"_s});
    const QUrlQuery q = firstPage();
    const QJsonDocument doc = co_await _get(account, path, q);
    co_return mapObjects<CommitFile>(doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(), "files",
                                     CommitFile::fromGithubJson);
}

QCoro::Task<QList<Comment>> GithubApiService::getPullRequestComments(OptionalAccount account, QString owner,
                                                                     QString repo, int number, int, int)
{
    // Pull-request conversation comments are read from the issues endpoint with the same number.
    const QString path = repoPath(owner, repo, {u"issues"_s, QString::number(number), u"comments"_s});
    const QUrlQuery q = firstPage();
    const QJsonDocument doc = co_await _get(account, path, q);
    co_return mapObjects<Comment>(doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(), "comments",
                                  Comment::fromGithubJson);
}

QCoro::Task<std::optional<QString>> GithubApiService::getFileContent(OptionalAccount account, QString owner,
                                                                     QString repo, QString path, QString ref)
{
    try {
        // The file path is added after a slash through HostingHttp::filePath instead of being
        // passed as a repoPath piece.
        const QString contents = repoPath(owner, repo, {u"contents"_s}) + u'/' + HostingHttp::filePath(path);
        // ref is percent-encoded like every other query value.
        const QUrlQuery q = query({{u"ref"_s, ref}});
        const QJsonDocument doc = co_await _get(account, contents, q);
        // A directory answers with a list: no "content", so no text.
        const QJsonValue content = doc.object().value("content"_L1);
        // A file whose "content" is missing or is not a string also ends here with an empty
        // optional, not an error.
        if (!content.isString())
            co_return std::optional<QString>();
        QByteArray base64 = content.toString().toLatin1();
        // Line breaks inside the Base64 text are removed first, because decoding aborts on any
        // character outside the Base64 alphabet.
        base64.replace('\n', QByteArray());
        const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            throw HostingError(200, u"the file content is not valid Base64"_s);
        // Stateless decoding treats this buffer as complete, so hasError reports any invalid or
        // truncated UTF-8 sequence in it.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8.decode(*decoded);
        if (utf8.hasError())
            throw HostingError(200, u"the file is not UTF-8 text"_s);
        co_return std::optional<QString>(text);
    } catch (const ApiAuthException &) {
        throw;
    } catch (const std::exception &e) {
        // Other std::exception failures are only logged, and the method then falls through to an
        // empty optional.
        qCWarning(lcGithub).noquote() << "Failed to fetch file content:" << e.what();
    }
    co_return std::optional<QString>();
}

} // namespace kelvadon
