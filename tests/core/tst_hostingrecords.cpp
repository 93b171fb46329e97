/*
 * Unit tests pin down three things: how hosting records are built from GitHub and Bitbucket JSON,
 * how they are built from backend UserRepository records, and how the helpers around them behave.
 * The helpers covered are date formatting, URL clean-up, API auth error messages, repository-name
 * splitting, avatar resizing and settings loading. Data-driven slots pair an X_data function,
 * which declares columns and adds rows, with slot X, which reads each row by column name through
 * QFETCH. initTestCase runs before all other slots and sets the process time zone that the date
 * checks depend on. Parse failures are checked by catching JsonTypeError or HostingError and
 * matching text in their messages.
 */
#include "hosting/gitapiservice.h"
#include "hosting/hostingerrors.h"
#include "model/hostingrecords.h"
#include "model/jsonfields.h"
#include "model/repository.h"
#include "settings/hostingsettings.h"
#include "testbackend.h"
#include "util/dateformatter.h"
#include "util/imageresize.h"
#include "util/urls.h"

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace kelvadon;

namespace {

// Parses a JSON literal into an object; malformed text or a top-level array gives an empty object,
// so a broken literal shows up as missing keys rather than a parse error.
QJsonObject obj(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// As a query with include=repository returns it.
ParseUserRepository userRepository(const QString &url, const QString &displayName)
{
    // The embedded repository is marked __type Object with className and objectId, the form that
    // getPointer treats as a full record, so its url field stays readable.
    QJsonObject repository{{u"__type"_s, u"Object"_s}, {u"className"_s, u"Repository"_s}, {u"objectId"_s, u"r1"_s}};
    // An empty url leaves the key out entirely, which is what the "no url" row relies on.
    if (!url.isEmpty())
        repository.insert("url"_L1, url);
    // The objectId ur1 given here is what RecentRepository later reports as its id.
    const QJsonObject json{{u"objectId"_s, u"ur1"_s}, {u"displayName"_s, displayName}, {u"repository"_s, repository}};
    return ParseUserRepository(ParseObject::fromJson(u"UserRepository"_s, json));
}

} // namespace

// Qt Test runs the private slots in declaration order, and runs each slot with a matching _data
// slot once per row.
class TestHostingRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void githubRecords();
    void bitbucketRecords();
    void requiredKeysNameTheKey_data();
    void requiredKeysNameTheKey();
    void bitbucketFileStatus_data();
    void bitbucketFileStatus();
    void bitbucketPullRequestState_data();
    void bitbucketPullRequestState();
    void bitbucketInlineSide();
    void commitFileRoundTrip();
    void reactions();
    void repositoryFromBackendRecord_data();
    void repositoryFromBackendRecord();
    void tabsAndRecent();
    void dates();
    void urls_data();
    void urls();
    void authExceptionMessages_data();
    void authExceptionMessages();
    void repositoryParts_data();
    void repositoryParts();
    void resizeImage();
    void hostingSettings();
};

// initTestCase runs before every other slot, so the process-wide TZ set here is what DateFormatter
// sees later.
void TestHostingRecords::initTestCase()
{
    // A zone with a half-hour offset shows whether local time is applied.
    qputenv("TZ", "Asia/Kolkata");
}

void TestHostingRecords::githubRecords()
{
    // The top-level author is null, so the name must come from commit.author.name and no avatar
    // URL can be taken.
    const Commit unlinked = Commit::fromGithubJson(obj(R"({"sha": "0123456789abcdef", "author": null,
        "commit": {"message": "Fix", "author": {"name": "Octo Cat", "date": "2024-03-05T14:07:00Z"}}})"));
    // shortSha keeps the first seven characters, so 0123456789abcdef becomes 0123456.
    QCOMPARE(unlinked.shortSha(), u"0123456"_s);
    QCOMPARE(unlinked.author, u"Octo Cat"_s);
    QVERIFY(!unlinked.authorAvatarUrl);
    QCOMPARE(*unlinked.date, QDateTime(QDate(2024, 3, 5), QTime(14, 7), Qt::UTC));

    const CommitFile file = CommitFile::fromGithubJson(obj(R"({"filename": "a.png", "status": "added"})"));
    // Count fields absent from the JSON default to zero instead of throwing, unlike the required
    // filename and status.
    QCOMPARE(file.additions + file.deletions + file.changes, 0);
    QVERIFY(!file.patch && file.isAdded() && !file.isRenamed());

    const PullRequest pr = PullRequest::fromGithubJson(
        obj(R"({"id": 4400000001, "number": 7, "title": "T", "state": "open", "draft": true, "user": {"login": "o"}})"));
    QCOMPARE(pr.id, 4400000001LL); // GitHub ids outgrow 32 bits
    QVERIFY(pr.isOpen() && pr.draft && !pr.isMerged());
    QCOMPARE(pr.author, u"o"_s);

    // The body key is absent and comes back as an empty string; the "+1" reaction key is read into
    // plusOne.
    const Comment c = Comment::fromGithubJson(obj(R"({"id": 1, "path": "a.c", "line": 3, "position": 2,
        "user": {"login": "octo", "name": "Octo"}, "reactions": {"+1": 2, "eyes": 1}})"));
    QCOMPARE(c.body, QString());
    QCOMPARE(*c.position, 2);
    QCOMPARE(*c.line, 3);
    QCOMPARE(c.reactions.plusOne, 2);
    // With no side or defect markers in the JSON, both flags default to false.
    QVERIFY(!c.isOldSide && !c.isDefect);

    const Repository r = Repository::fromGithubJson(
        obj(R"({"name": "repo", "full_name": "octo/repo", "html_url": "https://github.com/octo/repo", "private": true})"));
    // owner() is the part of full_name before the slash, here octo.
    QCOMPARE(r.owner(), u"octo"_s);
    QVERIFY(r.isPrivate);
    QCOMPARE(r.platform, Platform::github);
}

// Bitbucket commit authors are taken from author.raw first, then author.user.display_name, then
// the literal Unknown; the three cases below trace that order.
void TestHostingRecords::bitbucketRecords()
{
    const Commit raw = Commit::fromBitbucketJson(obj(R"({"hash": "abc", "author": {"raw": "Zoë <z@example.com>",
        "user": {"display_name": "Zoë Å", "links": {"avatar": {"href": "https://a/z.png"}}}}})"));
    QCOMPARE(raw.author, u"Zoë <z@example.com>"_s);
    // A missing message gives an empty string rather than an error for Bitbucket commits.
    QCOMPARE(raw.message, QString());
    QCOMPARE(*raw.authorAvatarUrl, u"https://a/z.png"_s);
    QCOMPARE(Commit::fromBitbucketJson(obj(R"({"hash": "a", "author": {"user": {"display_name": "D"}}})")).author,
             u"D"_s);
    QCOMPARE(Commit::fromBitbucketJson(obj(R"({"hash": "a"})")).author, u"Unknown"_s);

    // The Bitbucket id doubles as the pull request number, and the author comes from nickname.
    const PullRequest pr = PullRequest::fromBitbucketJson(obj(R"({"id": 12, "title": "T", "author": {"nickname": "n"}})"));
    QCOMPARE(pr.number, 12);
    // With no state key the state stays empty instead of defaulting to open.
    QCOMPARE(pr.state, QString());
    QCOMPARE(pr.author, u"n"_s);

    const Repository r = Repository::fromBitbucketJson(obj(R"({"name": "app", "full_name": "team/app"})"));
    QCOMPARE(r.htmlUrl, QString());
    QCOMPARE(r.platform, Platform::bitbucket);
    // A full name without a slash is returned whole by owner().
    Repository solo;
    solo.fullName = u"solo"_s;
    QCOMPARE(solo.owner(), u"solo"_s);
}

// Each row names one parser, JSON that breaks one required key (absent, null or of the wrong
// type), and the quoted key path the error must name; nested paths read as "outer"."inner".
void TestHostingRecords::requiredKeysNameTheKey_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("key");
    QTest::newRow("commit sha missing") << u"ghCommit"_s << QByteArray(R"({"commit": {"message": "m"}})") << u"\"sha\""_s;
    QTest::newRow("commit message as number") << u"ghCommit"_s << QByteArray(R"({"sha": "a", "commit": {"message": 4}})")
                                              << u"\"commit\".\"message\""_s;
    QTest::newRow("file status null") << u"ghFile"_s << QByteArray(R"({"filename": "a", "status": null})")
                                      << u"\"status\""_s;
    // A number sent as a JSON string is rejected, not converted.
    QTest::newRow("pull number as text") << u"ghPull"_s
                                         << QByteArray(R"({"id": 1, "number": "7", "title": "t", "state": "open"})")
                                         << u"\"number\""_s;
    // Ids must be whole numbers, so 1.5 fails even though it is a JSON number.
    QTest::newRow("comment id fractional") << u"bbComment"_s << QByteArray(R"({"id": 1.5})") << u"\"id\""_s;
    QTest::newRow("added file without new path") << u"bbFile"_s << QByteArray(R"({"new": {"type": "x"}})")
                                                 << u"\"new\".\"path\""_s;
    QTest::newRow("repository without html_url") << u"ghRepo"_s << QByteArray(R"({"name": "r", "full_name": "o/r"})")
                                                 << u"\"html_url\""_s;
}

// Dispatches on the row's parser tag, with the final else serving the ghRepo row; reaching QFAIL
// means the parser accepted the broken input.
void TestHostingRecords::requiredKeysNameTheKey()
{
    QFETCH(QString, which);
    QFETCH(QByteArray, json);
    QFETCH(QString, key);
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    try {
        if (which == "ghCommit"_L1)
            Commit::fromGithubJson(o);
        else if (which == "ghFile"_L1)
            CommitFile::fromGithubJson(o);
        else if (which == "ghPull"_L1)
            PullRequest::fromGithubJson(o);
        else if (which == "bbComment"_L1)
            Comment::fromBitbucketJson(o);
        else if (which == "bbFile"_L1)
            CommitFile::fromBitbucketJson(o);
        else
            Repository::fromGithubJson(o);
        QFAIL("no type error");
    } catch (const JsonTypeError &e) {
        // QVERIFY2 prints the actual message when the key path is not found in it.
        QVERIFY2(e.message().contains(key), qPrintable(e.message()));
    }
}

// Bitbucket diff entries carry old and new sides instead of a status; each row maps which sides
// hold a path onto a status word and the filename to show.
void TestHostingRecords::bitbucketFileStatus_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("filename");
    QTest::newRow("only new") << QByteArray(R"({"new": {"path": "n.c"}, "old": null})") << u"added"_s << u"n.c"_s;
    QTest::newRow("only old") << QByteArray(R"({"old": {"path": "o.c"}})") << u"removed"_s << u"o.c"_s;
    QTest::newRow("same path") << QByteArray(R"({"old": {"path": "m.c"}, "new": {"path": "m.c"}})") << u"modified"_s
                               << u"m.c"_s;
    QTest::newRow("moved") << QByteArray(R"({"old": {"path": "a/o.c"}, "new": {"path": "b/n.c"}})") << u"renamed"_s
                           << u"b/n.c"_s;
    // When the new side has no path the entry still counts as renamed, but the filename falls back
    // to the old path.
    QTest::newRow("moved, new side without path") << QByteArray(R"({"old": {"path": "o.c"}, "new": {}})")
                                                  << u"renamed"_s << u"o.c"_s;
    // With neither side present the entry is modified with an empty filename, while the line
    // counts still fill additions and deletions.
    QTest::newRow("neither") << QByteArray(R"({"lines_added": 2, "lines_removed": 1})") << u"modified"_s << QString();
}

// changes is derived as additions plus deletions (2 added and 1 removed give 3), and Bitbucket
// entries never carry a patch.
void TestHostingRecords::bitbucketFileStatus()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, status);
    QFETCH(QString, filename);
    const CommitFile f = CommitFile::fromBitbucketJson(QJsonDocument::fromJson(json).object());
    QCOMPARE(f.status, status);
    QCOMPARE(f.filename, filename);
    QCOMPARE(f.changes, f.additions + f.deletions);
    QVERIFY(!f.patch);
}

// State matching ignores case: any casing of merged stays merged, DECLINED and superseded both
// become closed, and an unknown state is only lower-cased.
void TestHostingRecords::bitbucketPullRequestState_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("expected");
    QTest::newRow("OPEN") << u"OPEN"_s << u"open"_s;
    QTest::newRow("Merged") << u"Merged"_s << u"merged"_s;
    QTest::newRow("DECLINED") << u"DECLINED"_s << u"closed"_s;
    QTest::newRow("superseded") << u"superseded"_s << u"closed"_s;
    QTest::newRow("other") << u"DRAFT_REVIEW"_s << u"draft_review"_s;
}

void TestHostingRecords::bitbucketPullRequestState()
{
    QFETCH(QString, state);
    QFETCH(QString, expected);
    // The state is inserted as a string so each row's spelling reaches the parser unchanged.
    QJsonObject o = obj(R"({"id": 1, "title": "t"})");
    o.insert("state"_L1, state);
    const PullRequest pr = PullRequest::fromBitbucketJson(o);
    QCOMPARE(pr.state, expected);
    // isMerged follows the normalised state, so only the Merged row reports true.
    QCOMPARE(pr.isMerged(), expected == "merged"_L1);
}

// An inline comment with only "from" sits on the old side at that line; once "to" is present the
// line comes from "to" (7, not 6) and the comment is on the new side.
void TestHostingRecords::bitbucketInlineSide()
{
    const Comment fromOnly = Comment::fromBitbucketJson(obj(R"({"id": 1, "inline": {"path": "a.c", "from": 6}})"));
    QCOMPARE(*fromOnly.line, 6);
    QVERIFY(fromOnly.isOldSide);
    const Comment both = Comment::fromBitbucketJson(obj(R"({"id": 2, "inline": {"path": "a.c", "from": 6, "to": 7}})"));
    QCOMPARE(*both.line, 7);
    QVERIFY(!both.isOldSide);
    // A comment without an inline block has no line or path, and this Bitbucket comment carries no
    // reactions.
    const Comment general = Comment::fromBitbucketJson(obj(R"({"id": 3, "content": {"raw": "hi"}, "user": {"username": "u"}})"));
    QVERIFY(!general.line && !general.path && !general.isOldSide);
    QCOMPARE(general.body, u"hi"_s);
    QVERIFY(!general.reactions.hasReactions());
}

// A patch that was never set is left out of the stored JSON rather than written as null, and reads
// back as unset; a patch that was set survives the round trip.
void TestHostingRecords::commitFileRoundTrip()
{
    CommitFile f;
    f.filename = u"a.c"_s;
    f.status = u"modified"_s;
    f.additions = 2;
    const QJsonObject stored = f.toJson();
    QVERIFY(!stored.contains("patch"_L1));
    QCOMPARE(stored.value("additions"_L1).toInt(), 2);
    const CommitFile back = CommitFile::fromJson(stored);
    QVERIFY(!back.patch);
    QCOMPARE(back.additions, 2);
    f.patch = u"@@ -1 +1 @@"_s;
    QCOMPARE(*CommitFile::fromJson(f.toJson()).patch, *f.patch);
    // Reading stored records still requires status, so a filename alone throws.
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, CommitFile::fromJson(obj(R"({"filename": "a"})")));
}

// hasReactions is true once any single kind has a positive count, including the -1 and rocket
// kinds.
void TestHostingRecords::reactions()
{
    QVERIFY(!Reactions::empty().hasReactions());
    QVERIFY(Reactions::fromJson(obj(R"({"-1": 1})")).hasReactions());
    QVERIFY(Reactions::fromJson(obj(R"({"rocket": 1})")).hasReactions());
    // A negative count from a broken server cannot cancel a real one.
    QVERIFY(Reactions::fromJson(obj(R"({"heart": 1, "eyes": -1})")).hasReactions());
}

// Rows derive platform, fullName and name from a backend record's url: the host picks the
// platform, a trailing .git is dropped, the first two path segments form fullName, and a display
// name replaces the name.
void TestHostingRecords::repositoryFromBackendRecord_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<int>("platform");
    QTest::addColumn<QString>("fullName");
    QTest::addColumn<QString>("name");
    QTest::newRow("bitbucket .git") << u"https://bitbucket.org/team/app.git"_s << QString() << int(Platform::bitbucket)
                                    << u"team/app"_s << u"app"_s;
    QTest::newRow("display name wins") << u"https://github.com/octo/hello"_s << u"Hi"_s << int(Platform::github)
                                       << u"octo/hello"_s << u"Hi"_s;
    // A url with a single path segment yields neither fullName nor name.
    QTest::newRow("one segment") << u"https://github.com/octo"_s << QString() << int(Platform::github) << QString()
                                 << QString();
    // An unrecognised host falls back to github, and path segments after the second are ignored.
    QTest::newRow("unknown host") << u"https://git.example.com/a/b/c"_s << QString() << int(Platform::github)
                                  << u"a/b"_s << u"b"_s;
    QTest::newRow("no url") << QString() << QString() << int(Platform::github) << QString() << QString();
}

void TestHostingRecords::repositoryFromBackendRecord()
{
    QFETCH(QString, url);
    QFETCH(QString, displayName);
    QFETCH(int, platform);
    QFETCH(QString, fullName);
    QFETCH(QString, name);
    const Repository r = Repository::fromParseUserRepository(userRepository(url, displayName));
    QCOMPARE(int(r.platform), platform);
    QCOMPARE(r.fullName, fullName);
    QCOMPARE(r.name, name);
    // htmlUrl keeps the url as stored, including the .git suffix in the Bitbucket row.
    QCOMPARE(r.htmlUrl, url);
    // Backend records carry no privacy flag or update time, so both stay at their defaults.
    QVERIFY(!r.isPrivate && !r.updatedAt);
}

// A backend record with an account name becomes a recent entry keyed by the UserRepository
// objectId, and a tab keyed by the repository url.
void TestHostingRecords::tabsAndRecent()
{
    ParseUserRepository record = userRepository(u"https://bitbucket.org/team/app"_s, u"App"_s);
    record.setAccountName(u"me@bitbucket.org"_s);
    const RecentRepository recent = RecentRepository::fromParseUserRepository(record);
    QCOMPARE(recent.platform, Platform::bitbucket);
    QCOMPARE(recent.accountName, u"me@bitbucket.org"_s);
    QCOMPARE(recent.url, u"https://bitbucket.org/team/app"_s);
    QCOMPARE(recent.id, u"ur1"_s);

    // std::nullopt leaves the tab without an account while it still holds the backend record it
    // came from.
    const OpenTab tab = OpenTab::fromParseUserRepository(record, std::nullopt);
    QCOMPARE(tab.id, recent.url);
    QVERIFY(tab.userRepository && !tab.account);
    // copyWithAccount keeps the tab id and repository and only adds the account.
    const OpenTab withAccount = tab.copyWithAccount(Account::createGithubAccount(u"octo"_s));
    QCOMPARE(withAccount.id, tab.id);
    QCOMPARE(withAccount.repository.fullName, u"team/app"_s);
    QCOMPARE(withAccount.account->username, u"octo"_s);
    // A tab built from a bare Repository is keyed by fullName instead of url.
    QCOMPARE(OpenTab::fromRepository(withAccount.repository, std::nullopt).id, u"team/app"_s);
}

// formatDateTime renders local time as "day month year hour:minute", and formatDate as "month day,
// year".
void TestHostingRecords::dates()
{
    const QDateTime utc = QDateTime::fromString(u"2024-03-05T14:07:00Z"_s, Qt::ISODate);
    // 14:07 UTC is 19:37 in Kolkata (+05:30).
    QCOMPARE(DateFormatter::formatDateTime(utc), u"5 Mar 2024 19:37"_s);
    QCOMPARE(DateFormatter::formatDate(utc), u"Mar 5, 2024"_s);
    // 20:05 UTC plus 5:30 is 01:35 on the next day, so the date rolls over into the new year.
    QCOMPARE(DateFormatter::formatDateTime(QDateTime::fromString(u"2024-12-31T20:05:00Z"_s, Qt::ISODate)),
             u"1 Jan 2025 01:35"_s);
}

// Each row gives one input and what sanitizeUrl and normalizeUrl should make of it; the two
// functions differ in scheme, case, whitespace and trailing-slash handling.
void TestHostingRecords::urls_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("sanitized");
    QTest::addColumn<QString>("normalized");
    // Both functions lower-case the host and drop .git, but only normalizeUrl lower-cases the
    // path.
    QTest::newRow("git suffix and slash") << u"https://GitHub.com/Octo/Repo.git"_s << u"https://github.com/Octo/Repo"_s
                                          << u"https://github.com/octo/repo"_s;
    // sanitizeUrl rebuilds the url as https with only host and path, while normalizeUrl leaves
    // this form untouched.
    QTest::newRow("http, user, port, query") << u"http://me@github.com:8080/o/r/?x=1#f"_s << u"https://github.com/o/r"_s
                                             << u"http://me@github.com:8080/o/r/?x=1#f"_s;
    // sanitizeUrl strips the trailing slash but not the .git it uncovers, while normalizeUrl
    // removes both.
    QTest::newRow("slash then .git") << u"https://bitbucket.org/t/a.git/"_s << u"https://bitbucket.org/t/a.git"_s
                                     << u"https://bitbucket.org/t/a"_s;
    // An scp-style address is not rewritten apart from losing .git.
    QTest::newRow("ssh form") << u"git@github.com:o/r.git"_s << u"git@github.com:o/r"_s << u"git@github.com:o/r"_s;
    // Surrounding spaces make sanitizeUrl return the input as it is, while normalizeUrl trims them
    // first.
    QTest::newRow("spaces kept") << u" https://github.com/o/r "_s << u" https://github.com/o/r "_s
                                 << u"https://github.com/o/r"_s;
}

void TestHostingRecords::urls()
{
    QFETCH(QString, url);
    QFETCH(QString, sanitized);
    QFETCH(QString, normalized);
    QCOMPARE(sanitizeUrl(url), sanitized);
    QCOMPARE(normalizeUrl(url), normalized);
}

// For 403, a remaining count of 0 or the words rate limit (in any case) in a JSON message field or
// a plain-text body select the rate-limit message; the same words under another JSON key give the
// forbidden message.
void TestHostingRecords::authExceptionMessages_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("remaining");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    const QString rate = u"API rate limit exceeded — sign in for higher limits"_s;
    const QString forbidden = u"Access forbidden — this may be a private repository"_s;
    QTest::newRow("403 header") << 403 << QByteArray("0") << QByteArray() << rate;
    QTest::newRow("403 json message") << 403 << QByteArray("12")
                                      << QByteArray(R"({"message": "API Rate Limit exceeded for 1.2.3.4"})") << rate;
    QTest::newRow("403 text body") << 403 << QByteArray() << QByteArray("You hit a RATE LIMIT") << rate;
    QTest::newRow("403 json elsewhere") << 403 << QByteArray() << QByteArray(R"({"error": "rate limit"})") << forbidden;
    QTest::newRow("403 plain") << 403 << QByteArray("59") << QByteArray(R"({"message": "Forbidden"})") << forbidden;
    // 401 maps to "authentication required" even with the remaining count at 0.
    QTest::newRow("401 even when rate-limited") << 401 << QByteArray("0") << QByteArray()
                                                << u"Authentication required to access this resource"_s;
    QTest::newRow("404") << 404 << QByteArray() << QByteArray()
                         << u"Repository not found — it may be private or require authentication"_s;
}

void TestHostingRecords::authExceptionMessages()
{
    QFETCH(int, status);
    QFETCH(QByteArray, remaining);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    const ApiAuthException e = ApiAuthException::fromResponse(status, remaining, body);
    QCOMPARE(e.statusCode(), status);
    QCOMPARE(e.message(), message);
    // toString wraps the status and message, as in ApiAuthException(404): followed by the message.
    QCOMPARE(e.toString(), u"ApiAuthException(%1): %2"_s.arg(status).arg(message));
}

// Only a fullName of exactly two slash-separated parts is accepted; one part, three parts or an
// empty name throws.
void TestHostingRecords::repositoryParts_data()
{
    QTest::addColumn<QString>("fullName");
    QTest::addColumn<bool>("valid");
    QTest::newRow("two") << u"octo/hello"_s << true;
    QTest::newRow("three") << u"a/b/c"_s << false;
    QTest::newRow("one") << u"solo"_s << false;
    QTest::newRow("empty") << QString() << false;
}

void TestHostingRecords::repositoryParts()
{
    QFETCH(QString, fullName);
    QFETCH(bool, valid);
    Repository r;
    r.fullName = fullName;
    if (valid) {
        QCOMPARE(GitApiService::_getRepositoryParts(r), std::make_pair(u"octo"_s, u"hello"_s));
        return;
    }
    try {
        GitApiService::_getRepositoryParts(r);
        QFAIL("accepted");
    } catch (const HostingError &e) {
        // The error message ends with the rejected fullName verbatim, which is empty for the empty
        // row.
        QCOMPARE(e.message(), u"Invalid repository fullName format: "_s + fullName);
    }
}

// A 300x100 JPEG goes in and a 128x128 PNG must come out, so the result is square whatever the
// input's aspect ratio.
void TestHostingRecords::resizeImage()
{
    QImage wide(300, 100, QImage::Format_RGB32);
    wide.fill(Qt::red);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(wide.save(&buffer, "JPG"));

    // test::await drives the asynchronous resize to completion inside this synchronous test.
    const QByteArray png = test::await(kelvadon::resizeImage(jpeg));
    // Checks the standard PNG file signature at the start of the output.
    QVERIFY(png.startsWith("\x89PNG"));
    const QImage out = QImage::fromData(png);
    QCOMPARE(out.size(), QSize(128, 128));

    // Bytes that decode as no image raise ImageError through the awaited task.
    QVERIFY_THROWS_EXCEPTION(ImageError, test::await(kelvadon::resizeImage(QByteArray("not an image"))));
}

// Pointing KELVADON_CONFIG at a file that does not exist yields the built-in defaults.
void TestHostingRecords::hostingSettings()
{
    QProcessEnvironment env;
    env.insert(u"KELVADON_CONFIG"_s, u"/nonexistent/kelvadon.ini"_s);
    const HostingSettings defaults = HostingSettings::load(env);
    QCOMPARE(defaults.githubApiUrl, QUrl(u"https://api.github.com"_s));
    QCOMPARE(defaults.bitbucketApiUrl, QUrl(u"https://api.bitbucket.org/2.0"_s));
    QCOMPARE(defaults.accountHosts.hostFor(Platform::bitbucket), u"bitbucket.org"_s);

    // An http override on a local address is accepted, but the ftp scheme is rejected: the default
    // is kept and exactly one problem naming the bad value is reported.
    env.insert(u"KELVADON_GITHUB_API_URL"_s, u"http://127.0.0.1:1340/github/api"_s);
    env.insert(u"KELVADON_BITBUCKET_API_URL"_s, u"ftp://nope"_s);
    QStringList problems;
    const HostingSettings s = HostingSettings::load(env, &problems);
    QCOMPARE(s.githubApiUrl, QUrl(u"http://127.0.0.1:1340/github/api"_s));
    QCOMPARE(s.bitbucketApiUrl, QUrl(u"https://api.bitbucket.org/2.0"_s));
    QCOMPARE(problems.size(), 1);
    QVERIFY(problems[0].contains(u"ftp://nope"_s));
}

QTEST_GUILESS_MAIN(TestHostingRecords)
#include "tst_hostingrecords.moc"
