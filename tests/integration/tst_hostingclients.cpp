// The hosting clients against the stand-in over loopback HTTP, checking
// both what they make of the answers and what they sent.
#include "diff/patch.h"
#include "hosting/bitbucket/bitbucketapiservice.h"
#include "hosting/gitapiservice.h"
#include "hosting/github/githubapiservice.h"
#include "hosting/hostingerrors.h"
#include "hostingstandin.h"
#include "model/jsonfields.h"
#include "testbackend.h"

#include <QTest>

using namespace Qt::StringLiterals;

using namespace kelvadon;
using test::await;

namespace {

const QString c2 = u"c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2"_s;
const QString c3 = u"c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3"_s;
const QString c4 = u"c4c4c4c4c4c4c4c4c4c4c4c4c4c4c4c4c4c4c4c4"_s;
const QString c5 = u"c5c5c5c5c5c5c5c5c5c5c5c5c5c5c5c5c5c5c5c5"_s;

// Short wrapper so each test names its platform and full name in one call.
Repository repo(Platform platform, const QString &fullName)
{
    return test::standinRepository(platform, fullName);
}

Account githubAccount()
{
    // The token is checked in the Bearer header and must never appear in error messages.
    Account a = Account::createGithubAccount(u"octo"_s);
    a.token = u"gho_standin_token"_s;
    return a;
}

Account bitbucketAccount()
{
    Account a = Account::createBitbucketAccount(u"bb-token"_s, u"me@example.com"_s);
    a.username = u"me"_s;
    return a;
}

QJsonObject rule(const QString &path, int status)
{
    return QJsonObject{{u"path"_s, path}, {u"status"_s, status}};
}

// Reads a recorded header by lower-case name. A missing header yields an empty string, because an
// undefined QJsonValue converts to "".
QString header(const QJsonObject &request, const char *name)
{
    return request.value("headers"_L1).toObject().value(QLatin1StringView(name)).toString();
}

// Query values are recorded as strings, so expected objects use "1", not 1.
QJsonObject query(const QJsonObject &request)
{
    return request.value("query"_L1).toObject();
}

} // namespace

class TestHostingClients : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void githubListsAndPaging();
    void githubCommitFiles();
    void githubInlineCommentRoundTrip();
    void githubFileContent();
    void anonymousRefusals_data();
    void anonymousRefusals();
    void refusalWithAccountPropagates();
    void brokenAnswers_data();
    void brokenAnswers();
    void slowAnswerStillArrives();
    void bitbucketListsAndAuth();
    void bitbucketCommitFiles();
    void bitbucketDegradedFiles();
    void bitbucketInlineComments();
    void bitbucketFileContent();
    void facadeRouting();

private:
    std::unique_ptr<GitApiService> m_api;
    std::optional<test::HostingStandin> m_standin;
};

void TestHostingClients::init()
{
    QString why;
    m_standin = test::HostingStandin::fromEnvironment(&why);
    if (!m_standin)
        QFAIL(qPrintable(why));
    // Cleared per test, so the request counts below see only this test's traffic.
    m_standin->reset();
    HostingSettings settings;
    settings.githubApiUrl = m_standin->githubApi();
    settings.bitbucketApiUrl = m_standin->bitbucketApi();
    m_api = std::make_unique<GitApiService>(settings);
}

void TestHostingClients::githubListsAndPaging()
{
    const Repository hello = repo(Platform::github, u"octo/hello"_s);
    // Arguments are page 1 and 2 per page, as the query check confirms. The newest commit, c5,
    // comes first.
    const auto commits = await(m_api->getCommits(std::nullopt, hello, 1, 2));
    QCOMPARE(commits.size(), 2);
    QCOMPARE(commits[0].sha, c5);
    // The trailing sha is sent as the "sha" parameter, so listing starts at c3.
    const auto fromC3 = await(m_api->getCommits(std::nullopt, hello, 1, 30, c3));
    QCOMPARE(fromC3.size(), 3);
    QCOMPARE(fromC3.last().author, u"Octo Cat"_s); // no linked user, name from the commit
    QVERIFY(!fromC3.last().authorAvatarUrl);

    // Two requests were made. The first is anonymous and carries the GitHub accept and API version
    // headers.
    const auto requests = m_standin->requestsTo(u"/repos/octo/hello/commits"_s);
    QCOMPARE(requests.size(), 2);
    QCOMPARE(query(requests[0]), (QJsonObject{{u"page"_s, u"1"_s}, {u"per_page"_s, u"2"_s}}));
    QCOMPARE(query(requests[1]).value("sha"_L1).toString(), c3);
    QCOMPARE(header(requests[0], "accept"), u"application/vnd.github.v3+json"_s);
    QCOMPARE(header(requests[0], "x-github-api-version"), u"2022-11-28"_s);
    QVERIFY(!requests[0].value("headers"_L1).toObject().contains("authorization"_L1));

    const auto pulls = await(m_api->getPullRequests(std::nullopt, hello, 30));
    QCOMPARE(pulls.size(), 4);
    // "state=all" is sent, so closed and merged pull requests are listed with open ones.
    QCOMPARE(query(m_standin->requestsTo(u"/repos/octo/hello/pulls"_s).at(0)).value("state"_L1).toString(), u"all"_s);
    QVERIFY(pulls[1].draft);
    QCOMPARE(pulls[2].state, u"closed"_s); // GitHub reports merged ones as closed

    // Branches are asked for 100 per page, and non-ASCII names survive the round trip.
    const QStringList branches = await(m_api->getBranches(std::nullopt, hello));
    QCOMPARE(branches, (QStringList{u"main"_s, u"feature/größe"_s}));
    QCOMPARE(query(m_standin->requestsTo(u"/repos/octo/hello/branches"_s).at(0)),
             (QJsonObject{{u"per_page"_s, u"100"_s}}));

    const auto prComments = await(m_api->getPullRequestComments(std::nullopt, hello, 1));
    QCOMPARE(prComments.at(0).body, u"Please add a test."_s);
    // Pull request comments come from the issue comments endpoint, with default paging of 30.
    QCOMPARE(query(m_standin->requestsTo(u"/repos/octo/hello/issues/1/comments"_s).at(0)),
             (QJsonObject{{u"page"_s, u"1"_s}, {u"per_page"_s, u"30"_s}}));
}

void TestHostingClients::githubCommitFiles()
{
    const Repository hello = repo(Platform::github, u"octo/hello"_s);
    // The first file is a rename reported under its new name. The third is binary and has no
    // patch.
    const auto files = await(m_api->getCommitFiles(std::nullopt, hello, c5));
    QCOMPARE(files.size(), 3);
    QVERIFY(files[0].isRenamed());
    QCOMPARE(files[0].filename, u"src/helpers.c"_s);
    QCOMPARE(files[1].status, u"removed"_s);
    QCOMPARE(files[1].deletions, 2);
    QVERIFY(!files[2].patch); // binary

    const auto big = await(m_api->getCommitFiles(std::nullopt, hello, c4));
    QCOMPARE(big.at(0).additions, 20000);
    const PatchLines lines = parsePatch(big.at(0).patch);
    // One hunk header plus 20000 added lines, the last numbered 20000 on the new side.
    QCOMPARE(lines.size(), 20001);
    QCOMPARE(*lines.lines().last().newLineNumber, 20000);

    const auto comments = await(m_api->getCommitComments(std::nullopt, hello, c2));
    QCOMPARE(comments.size(), 2);
    // Reactions are parsed, and a non-ASCII author name is kept.
    QVERIFY(comments[0].reactions.hasReactions());
    QCOMPARE(comments[1].author, u"zoë"_s);
}

void TestHostingClients::githubInlineCommentRoundTrip()
{
    const Repository hello = repo(Platform::github, u"octo/hello"_s);
    const auto files = await(m_api->getCommitFiles(std::nullopt, hello, c2));
    const PatchLines lines = parsePatch(files.at(0).patch);
    const DiffLine &first = lines[1]; // the first line below the hunk header that opens the patch
    QCOMPARE(first.content.toString(), u"#include <stdio.h>"_s);
    // The hunk header holds position 1, so the first content line is at 2.
    QCOMPARE(first.patchPosition, 2);

    // Sent with position patchPosition minus one (2 becomes 1) and the path. The line number is
    // not part of the body, as the exact comparison below shows.
    const Comment created = await(m_api->createInlineCommitComment(githubAccount(), hello, c2, u"Why here?"_s,
                                                                   first.newLineNumber, std::nullopt,
                                                                   files.at(0).filename, first.patchPosition));
    const auto posted = m_standin->requestsTo(u"/repos/octo/hello/commits/"_s + c2 + u"/comments"_s);
    const QJsonObject sent = posted.last().value("body"_L1).toObject();
    QCOMPARE(sent, (QJsonObject{{u"body"_s, u"Why here?"_s}, {u"path"_s, u"src/main.c"_s}, {u"position"_s, 1}}));
    QCOMPARE(header(posted.last(), "authorization"), u"Bearer gho_standin_token"_s);
    // The returned anchor lands on the same line: position + 1 = patchPosition.
    QCOMPARE(*created.position + 1, first.patchPosition);

    // Deletion goes to the repository-wide comments path by id, not under the commit.
    await(m_api->deleteCommitComment(githubAccount(), hello, c2, created.id));
    const auto deleted = m_standin->requestsTo(u"/repos/octo/hello/comments/"_s + QString::number(created.id));
    QCOMPARE(deleted.size(), 1);
    QCOMPARE(deleted[0].value("method"_L1).toString(), u"DELETE"_s);
    // After create and delete, the listing shows the same two comments as before.
    QCOMPARE(await(m_api->getCommitComments(std::nullopt, hello, c2)).size(), 2);
}

void TestHostingClients::githubFileContent()
{
    const Repository hello = repo(Platform::github, u"octo/hello"_s);
    // Wrapped over hundreds of Base64 lines.
    const auto big = await(m_api->getFileContent(std::nullopt, hello, u"data/big.csv"_s, c4));
    // Decoding must join all Base64 lines. 20000 newlines means no row was lost.
    QVERIFY(big);
    QCOMPARE(big->count(u'\n'), 20000);
    QVERIFY(big->startsWith(u"row 1,1.5,sensor-1\n"_s));
    // The commit is sent as "ref".
    QCOMPARE(query(m_standin->requestsTo(u"/repos/octo/hello/contents/data/big.csv"_s).at(0)),
             (QJsonObject{{u"ref"_s, c4}}));

    // A path with umlauts is fetched, and its emoji content decodes intact.
    const auto german = await(m_api->getFileContent(std::nullopt, hello, u"docs/größe/Übersicht.md"_s, u"main"_s));
    QCOMPARE(german.value_or(QString()), u"# Übersicht\nGrüße 👋\n"_s);
    // Each of these yields no content instead of throwing.
    QVERIFY(!await(m_api->getFileContent(std::nullopt, hello, u"docs"_s, u"main"_s)));           // a directory
    QVERIFY(!await(m_api->getFileContent(std::nullopt, hello, u"docs/latin1.txt"_s, u"main"_s))); // not UTF-8
    QVERIFY(!await(m_api->getFileContent(githubAccount(), hello, u"missing.txt"_s, u"main"_s)));  // 404, signed in
    // A path that climbs out of the repository is refused before sending, which the empty /user
    // log proves.
    QVERIFY(!await(m_api->getFileContent(std::nullopt, hello, u"../../user"_s, u"main"_s)));      // never sent
    QVERIFY(m_standin->requestsTo(u"/user"_s).isEmpty());
    // A private repository asked for anonymously raises a sign-in request instead of empty
    // content.
    QVERIFY_THROWS_EXCEPTION(ApiAuthException, await(m_api->getFileContent(std::nullopt, repo(Platform::github, u"octo/secret"_s),
                                                                         u"plan.txt"_s, u"main"_s)));
}

void TestHostingClients::anonymousRefusals_data()
{
    // Platform is stored as an int because no metatype is declared for it in this file.
    QTest::addColumn<int>("platform");
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    const QString gh = u"/github/api/repos/octo/hello/commits"_s;
    const QString bb = u"/bitbucket/2.0/repositories/team/app/commits"_s;
    // An empty expected message means a plain HostingError, not ApiAuthException.
    const QString rate = u"API rate limit exceeded — sign in for higher limits"_s;
    const QString forbidden = u"Access forbidden — this may be a private repository"_s;

    // Rate limiting is recognised from a zero remaining-count header, from a GitHub body message,
    // or from a Bitbucket plain text body. All three give the same message.
    QJsonObject limited = rule(gh, 403);
    limited.insert("headers"_L1, QJsonObject{{u"x-ratelimit-remaining"_s, u"0"_s}});
    QTest::newRow("github 403 rate header") << int(Platform::github) << limited << 403 << rate;
    QJsonObject limitedBody = rule(gh, 403);
    limitedBody.insert("body"_L1, QJsonObject{{u"message"_s, u"API rate limit exceeded for 127.0.0.1."_s}});
    QTest::newRow("github 403 rate body") << int(Platform::github) << limitedBody << 403 << rate;
    // A bare 403 without rate signs is read as a possibly private repository.
    QTest::newRow("github 403") << int(Platform::github) << rule(gh, 403) << 403 << forbidden;
    QTest::newRow("github 401") << int(Platform::github) << rule(gh, 401) << 401
                                << u"Authentication required to access this resource"_s;
    QJsonObject textBody = rule(bb, 403);
    textBody.insert("body"_L1, u"Rate limit for this resource has been exceeded"_s);
    QTest::newRow("bitbucket 403 text body") << int(Platform::bitbucket) << textBody << 403 << rate;
    QTest::newRow("bitbucket 404") << int(Platform::bitbucket) << rule(bb, 404) << 404
                                   << u"Repository not found — it may be private or require authentication"_s;
    // Server errors and 429 without a rate text are not sign-in problems.
    QTest::newRow("github 500") << int(Platform::github) << rule(gh, 500) << 500 << QString();
    QTest::newRow("bitbucket 429") << int(Platform::bitbucket) << rule(bb, 429) << 429 << QString();
}

void TestHostingClients::anonymousRefusals()
{
    QFETCH(int, platform);
    QFETCH(QJsonObject, answer);
    QFETCH(int, status);
    QFETCH(QString, message);
    m_standin->script(answer);
    const Repository r = platform == int(Platform::github) ? repo(Platform::github, u"octo/hello"_s)
                                                           : repo(Platform::bitbucket, u"team/app"_s);
    // The first matching handler wins, so ApiAuthException is tried before HostingError.
    try {
        await(m_api->getCommits(std::nullopt, r));
        QFAIL("no error");
    } catch (const ApiAuthException &e) {
        // Fails if a row meant for a plain HostingError produced a sign-in request.
        QVERIFY2(!message.isEmpty(), "only 401, 403 and 404 become ApiAuthException");
        QCOMPARE(e.statusCode(), status);
        QCOMPARE(e.message(), message);
    } catch (const HostingError &e) {
        QVERIFY2(message.isEmpty(), qPrintable(e.message()));
        QCOMPARE(e.statusCode(), status);
    }
}

// With an account, a 401 surfaces as HostingError, so the UI does not ask for a sign-in again. The
// message must not contain the token.
void TestHostingClients::refusalWithAccountPropagates()
{
    m_standin->script(rule(u"/github/api/repos/octo/hello/commits"_s, 401));
    try {
        await(m_api->getCommits(githubAccount(), repo(Platform::github, u"octo/hello"_s)));
        QFAIL("no error");
    } catch (const ApiAuthException &) {
        QFAIL("a signed-in refusal must not ask for a sign-in");
    } catch (const HostingError &e) {
        QCOMPARE(e.statusCode(), 401);
        QVERIFY(!e.message().contains(u"gho_standin_token"_s));
    }
}

void TestHostingClients::brokenAnswers_data()
{
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<QString>("kind");
    const QString path = u"/github/api/repos/octo/hello/commits"_s;
    // Truncated, non-UTF-8 and malformed bodies all become HostingError, and the message names
    // GitHub.
    for (const char *broken : {"truncate", "invalid-utf8", "invalid-json"}) {
        QJsonObject r{{u"path"_s, path}, {u"broken"_s, QLatin1StringView(broken)}};
        QTest::newRow(broken) << r << u"hosting"_s;
    }
    // Well-formed JSON of the wrong shape becomes JsonTypeError: an object in place of a list, or
    // a number in place of a string.
    QJsonObject notAList = rule(path, 200);
    notAList.insert("body"_L1, QJsonObject{{u"sha"_s, u"x"_s}});
    QTest::newRow("object instead of list") << notAList << u"type"_s;
    QJsonObject badElement = rule(path, 200);
    badElement.insert("body"_L1, QJsonArray{QJsonObject{{u"sha"_s, 5}}});
    QTest::newRow("sha as number") << badElement << u"type"_s;
}

void TestHostingClients::brokenAnswers()
{
    QFETCH(QJsonObject, answer);
    QFETCH(QString, kind);
    m_standin->script(answer);
    try {
        await(m_api->getCommits(std::nullopt, repo(Platform::github, u"octo/hello"_s)));
        QFAIL("no error");
    } catch (const JsonTypeError &e) {
        QCOMPARE(kind, u"type"_s);
        QVERIFY(!e.message().isEmpty());
    } catch (const HostingError &e) {
        QCOMPARE(kind, u"hosting"_s);
        QVERIFY(e.message().contains(u"GitHub"_s));
    }
}

void TestHostingClients::slowAnswerStillArrives()
{
    // A 400 ms delay must still return the full list of five commits.
    m_standin->script(QJsonObject{{u"path"_s, u"/github/api/repos/octo/hello/commits"_s}, {u"delayMs"_s, 400}});
    QCOMPARE(await(m_api->getCommits(std::nullopt, repo(Platform::github, u"octo/hello"_s))).size(), 5);
}

void TestHostingClients::bitbucketListsAndAuth()
{
    const Repository app = repo(Platform::bitbucket, u"team/app"_s);
    // Page 2 of size 2 starts at c3. The author keeps the raw name and email string with non-ASCII
    // letters.
    const auto commits = await(m_api->getCommits(bitbucketAccount(), app, 2, 2));
    QCOMPARE(commits.size(), 2);
    QCOMPARE(commits[0].sha, c3);
    QCOMPARE(commits[0].author, u"Zoë Ångström <zoe@example.com>"_s);
    // On Bitbucket the starting commit is sent as "include", and this anonymous request carries no
    // authorization header.
    await(m_api->getCommits(std::nullopt, app, 1, 30, c4));
    const auto requests = m_standin->requestsTo(u"/repositories/team/app/commits"_s);
    QCOMPARE(query(requests[0]), (QJsonObject{{u"page"_s, u"2"_s}, {u"pagelen"_s, u"2"_s}}));
    QCOMPARE(header(requests[0], "authorization"),
             u"Basic "_s + QString::fromLatin1(QByteArray("me@example.com:bb-token").toBase64()));
    QCOMPARE(header(requests[0], "accept"), u"application/json"_s);
    QCOMPARE(query(requests[1]).value("include"_L1).toString(), c4);
    QVERIFY(!requests[1].value("headers"_L1).toObject().contains("authorization"_L1));

    const auto pulls = await(m_api->getPullRequests(std::nullopt, app, 30));
    // No state filter is sent.
    QVERIFY(!query(m_standin->requestsTo(u"/repositories/team/app/pullrequests"_s).at(0)).contains("state"_L1));
    QCOMPARE(pulls.size(), 1); // the service's default: open ones only
    QVERIFY(pulls[0].isOpen());
    QCOMPARE(pulls[0].number, 11);

    Account oauth = bitbucketAccount();
    oauth.authentication = Authentication::oauth2;
    // Only the authentication mode changed, so the header switches from Basic to Bearer.
    await(m_api->getBranches(oauth, app));
    QCOMPARE(header(m_standin->requestsTo(u"/repositories/team/app/refs/branches"_s).at(0), "authorization"),
             u"Bearer bb-token"_s);
}

void TestHostingClients::bitbucketCommitFiles()
{
    const Repository app = repo(Platform::bitbucket, u"team/app"_s);
    // Statuses come from the diffstat and patches are cut from the diff text, which is requested
    // as text/plain. A binary file's patch is Git's "Binary files … differ" line.
    const auto files = await(m_api->getCommitFiles(std::nullopt, app, c5));
    QCOMPARE(files.size(), 3);
    QCOMPARE(files[0].status, u"renamed"_s);
    QCOMPARE(files[0].filename, u"src/helpers.c"_s);
    QVERIFY(files[0].patch->startsWith(u"@@ -1,3 +1,3 @@"_s));
    QCOMPARE(files[1].status, u"removed"_s);
    QCOMPARE(*files[1].patch, u"@@ -1,2 +0,0 @@\n-# Notes\n-Remember the milk."_s);
    QCOMPARE(*files[2].patch, u"Binary files /dev/null and b/assets/logo.png differ"_s);
    const auto diff = m_standin->requestsTo(u"/repositories/team/app/diff/"_s + c5);
    QCOMPARE(header(diff.at(0), "accept"), u"text/plain"_s);

    // Pull request files are paged on diffstat with a pagelen of 30.
    const auto prFiles = await(m_api->getPullRequestFiles(std::nullopt, app, 12));
    QCOMPARE(prFiles.size(), 2);
    QCOMPARE(prFiles[0].filename, u"docs/größe/Übersicht.md"_s);
    QCOMPARE(*prFiles[0].patch, u"@@ -0,0 +1,2 @@\n+# Übersicht\n+Grüße 👋"_s);
    QCOMPARE(query(m_standin->requestsTo(u"/repositories/team/app/pullrequests/12/diffstat"_s).at(0)),
             (QJsonObject{{u"page"_s, u"1"_s}, {u"pagelen"_s, u"30"_s}}));
}

void TestHostingClients::bitbucketDegradedFiles()
{
    const Repository app = repo(Platform::bitbucket, u"team/app"_s);
    // With diffstat failing, files are rebuilt from the diff. Its 3 additions and 2 deletions give
    // 5 changes.
    m_standin->script(rule(u"/bitbucket/2.0/repositories/team/app/diffstat/"_s + c2, 500));
    const auto fromDiff = await(m_api->getCommitFiles(std::nullopt, app, c2));
    QCOMPARE(fromDiff.size(), 1);
    QCOMPARE(fromDiff[0].status, u"modified"_s);
    QCOMPARE(fromDiff[0].additions, 3);
    QCOMPARE(fromDiff[0].deletions, 2);
    QCOMPARE(fromDiff[0].changes, 5);

    // With the diff failing, files still come from diffstat but carry no patch.
    m_standin->script(rule(u"/bitbucket/2.0/repositories/team/app/diff/"_s + c2, 500));
    const auto withoutPatches = await(m_api->getCommitFiles(std::nullopt, app, c2));
    QCOMPARE(withoutPatches.size(), 1);
    QVERIFY(!withoutPatches[0].patch);

    // A 403 on the diff is not degraded and raises a sign-in request.
    m_standin->script(rule(u"/bitbucket/2.0/repositories/team/app/diff/"_s + c2, 403));
    QVERIFY_THROWS_EXCEPTION(ApiAuthException, await(m_api->getCommitFiles(std::nullopt, app, c2)));

    // For pull requests a failing diffstat is fatal, but a failing diff only drops the patches.
    m_standin->script(rule(u"/bitbucket/2.0/repositories/team/app/pullrequests/11/diffstat"_s, 500));
    QVERIFY_THROWS_EXCEPTION(HostingError, await(m_api->getPullRequestFiles(std::nullopt, app, 11)));
    m_standin->script(rule(u"/bitbucket/2.0/repositories/team/app/pullrequests/11/diff"_s, 502));
    const auto prFiles = await(m_api->getPullRequestFiles(std::nullopt, app, 11));
    QCOMPARE(prFiles.size(), 3);
    QVERIFY(!prFiles[0].patch);
}

void TestHostingClients::bitbucketInlineComments()
{
    const Repository app = repo(Platform::bitbucket, u"team/app"_s);
    const auto files = await(m_api->getCommitFiles(std::nullopt, app, c2));
    const PatchLines lines = parsePatch(files.at(0).patch);
    const DiffLine *deleted = nullptr;
    const DiffLine *added = nullptr;
    // Keeps the first deletion and the first addition in the patch.
    for (const DiffLine &d : lines) {
        if (!deleted && d.type == DiffLineType::deletion)
            deleted = &d;
        if (!added && d.type == DiffLineType::addition)
            added = &d;
    }
    QVERIFY(deleted && added);
    // An old-side comment passes no new line number, only the old one, and is sent as inline
    // "from".
    const Comment onOld = await(m_api->createInlineCommitComment(bitbucketAccount(), app, c2, u"gone?"_s, std::nullopt,
                                                                 deleted->oldLineNumber, u"src/main.c"_s,
                                                                 deleted->patchPosition));
    QVERIFY(onOld.isOldSide);
    QCOMPARE(*onOld.line, 5);
    // A new-side comment passes only the new line number, sent as inline "to".
    await(m_api->createInlineCommitComment(bitbucketAccount(), app, c2, u"new"_s, added->newLineNumber, std::nullopt,
                                           u"src/main.c"_s, added->patchPosition));
    const auto posts = m_standin->requestsTo(u"/repositories/team/app/commit/"_s + c2 + u"/comments"_s);
    QCOMPARE(posts.size(), 2);
    QCOMPARE(posts[0].value("body"_L1).toObject(),
             (QJsonObject{{u"content"_s, QJsonObject{{u"raw"_s, u"gone?"_s}}},
                          {u"inline"_s, QJsonObject{{u"path"_s, u"src/main.c"_s}, {u"from"_s, 5}}}}));
    QCOMPARE(posts[1].value("body"_L1).toObject().value("inline"_L1).toObject(),
             (QJsonObject{{u"path"_s, u"src/main.c"_s}, {u"to"_s, 2}}));

    await(m_api->deleteCommitComment(bitbucketAccount(), app, c2, onOld.id));
    // Deletion goes under the commit's comments path with the id.
    QCOMPARE(m_standin->requestsTo(u"/repositories/team/app/commit/"_s + c2 + u"/comments/"_s
                                   + QString::number(onOld.id))
                 .size(),
             1);
    const auto comments = await(m_api->getCommitComments(std::nullopt, app, c2));
    // The listing returns old-side and new-side inline comments with their lines.
    QCOMPARE(comments.size(), 4);
    QVERIFY(comments[1].isOldSide);
    QCOMPARE(*comments[2].line, 7);
}

void TestHostingClients::bitbucketFileContent()
{
    const Repository app = repo(Platform::bitbucket, u"team/app"_s);
    // Content is fetched from src/{ref}/{path}, with exactly one request.
    QCOMPARE(await(m_api->getFileContent(std::nullopt, app, u"src/main.c"_s, c2)).value_or(QString()).left(18),
             u"#include <stdio.h>"_s);
    QVERIFY(m_standin->requestsTo(u"/repositories/team/app/src/"_s + c2 + u"/src/main.c"_s).size() == 1);
    // Non-UTF-8 content and a signed-in 404 give no content. An anonymous private repository
    // raises a sign-in request.
    QVERIFY(!await(m_api->getFileContent(std::nullopt, app, u"docs/latin1.txt"_s, c3)));
    QVERIFY(!await(m_api->getFileContent(bitbucketAccount(), app, u"nope.txt"_s, c3)));
    QVERIFY_THROWS_EXCEPTION(ApiAuthException, await(m_api->getFileContent(std::nullopt, repo(Platform::bitbucket, u"team/vault"_s),
                                                                         u"plan.txt"_s, u"main"_s)));
}

void TestHostingClients::facadeRouting()
{
    // A full name with three segments is refused before any request is made.
    QVERIFY_THROWS_EXCEPTION(HostingError,
                             await(m_api->getCommits(std::nullopt, repo(Platform::github, u"a/b/c"_s))));
    QVERIFY(m_standin->requests().isEmpty());

    // Bitbucket lists member repositories sorted by latest update.
    const auto bbRepos = await(m_api->getRepositories(bitbucketAccount()));
    QCOMPARE(bbRepos.size(), 2);
    QCOMPARE(bbRepos[0].platform, Platform::bitbucket);
    QCOMPARE(query(m_standin->requestsTo(u"/repositories"_s).at(0)),
             (QJsonObject{{u"role"_s, u"member"_s}, {u"page"_s, u"1"_s}, {u"pagelen"_s, u"30"_s},
                          {u"sort"_s, u"-updated_on"_s}}));
    // GitHub lists the signed-in user's repositories sorted by update.
    const auto ghRepos = await(m_api->getRepositories(githubAccount()));
    QCOMPARE(ghRepos.size(), 3); // octo/hello, octo/history, octo/secret
    QCOMPARE(query(m_standin->requestsTo(u"/user/repos"_s).at(0)),
             (QJsonObject{{u"page"_s, u"1"_s}, {u"per_page"_s, u"30"_s}, {u"sort"_s, u"updated"_s}}));
    // Creating a comment without an account is refused with HostingError.
    QVERIFY_THROWS_EXCEPTION(HostingError,
                             await(m_api->createCommitComment(std::nullopt, repo(Platform::github, u"octo/hello"_s),
                                                              c2, u"anonymous"_s)));
}

// Runs with a QCoreApplication, since no widgets are needed.
QTEST_GUILESS_MAIN(TestHostingClients)
#include "tst_hostingclients.moc"
