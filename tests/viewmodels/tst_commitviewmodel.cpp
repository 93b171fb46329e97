// The commits screen's view model against the hosting stand-in: paging,
// branches, sign-in prompts, the whole-file cache, comments and late
// answers, checked on the state it shows and on the requests it sent.
#include "commitviewmodel.h"
#include "hosting/gitapiservice.h"
#include "hostingstandin.h"
#include "testbackend.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace kelvadon;
using test::await;

namespace {

// octo/history: 60 generated commits "Commit 60" (newest) to "Commit 1";
// commit n leaves history.txt with "entry 1".."entry n" and "total n".
const QString kHistory = u"/github/api/repos/octo/history"_s;
// The sha that inlineCommentAnchors looks for among the listed commits, to select the commit whose
// src/main.c diff the anchor rows describe.
const QString kHelloC2 = u"c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2"_s;

Repository repo(Platform platform, const QString &fullName)
{
    return test::standinRepository(platform, fullName);
}

// The default login "octo" is the author expected for comments posted in these tests, and the
// login compared by ownComments.
Account githubAccount(const QString &login = u"octo"_s)
{
    Account a = Account::createGithubAccount(login);
    a.token = u"gho_standin_token"_s;
    return a;
}

// Used for team/app on Bitbucket; the username is set separately because createBitbucketAccount is
// given only the token and the e-mail here.
Account bitbucketAccount()
{
    Account a = Account::createBitbucketAccount(u"bb-token"_s, u"me@example.com"_s);
    a.username = u"me"_s;
    return a;
}

// section(u'\n', 0, 0) keeps the text before the first line break, or the whole message when there
// is none; for example "Commit 60\n\nDetails of change 60." gives "Commit 60".
QString firstLine(const QString &message)
{
    return message.section(u'\n', 0, 0);
}

// Read what is selected without dereferencing an empty optional: a
// missing selection fails the comparison instead of ending the run.
QString selectedSha(const CommitViewModel &vm)
{
    return vm.selectedCommit() ? vm.selectedCommit()->sha : QString();
}

QString selectedFileName(const CommitViewModel &vm)
{
    return vm.selectedFile() ? vm.selectedFile()->filename : QString();
}

QString selectedPatch(const CommitViewModel &vm)
{
    return vm.selectedFile() ? vm.selectedFile()->patch.value_or(QString()) : QString();
}

// What the view would render at each change notification.
struct Snapshot {
    bool isLoadingMore;
    bool isPostingComment;
    // Sizes rather than copies of the lists, so a snapshot stays meaningful after the model
    // replaces them.
    qsizetype commits;
    qsizetype comments;
};

// Appends one Snapshot per changed signal, so a test can check the first and the last state the
// view saw around one call.
class Recorder {
public:
    explicit Recorder(const CommitViewModel &vm)
    {
        QObject::connect(&vm, &CommitViewModel::changed, &m_context, [this, &vm] {
            seen.append({vm.isLoadingMore(), vm.isPostingComment(), vm.commits().size(), vm.comments().size()});
        });
    }
    QList<Snapshot> seen;

private:
    // m_context is the connection's context object, so the connection is dropped when the Recorder
    // is destroyed and the captured this never dangles. Each test declares the view model before
    // the recorder, so the captured vm also outlives it.
    QObject m_context;
};

} // namespace

class TestCommitViewModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void firstPageThenFurtherPages();
    void failedFurtherPage_data();
    void failedFurtherPage();
    void branchChoiceRestartsPaging_data();
    void branchChoiceRestartsPaging();
    void anonymousPrivateRepositoryAsksForSignIn();
    void refusedRefreshKeepsTheList();
    void wholeFileFetchedOncePerCommitAndFile();
    void filesWithoutWholeText();
    void failedWholeFileFetchIsRetried();
    void commentsThatSendNothing_data();
    void commentsThatSendNothing();
    void postComment();
    void inlineCommentAnchors_data();
    void inlineCommentAnchors();
    void deleteComment_data();
    void deleteComment();
    void ownComments_data();
    void ownComments();
    void lateAnswersOfAnEarlierCommitAreDropped_data();
    void lateAnswersOfAnEarlierCommitAreDropped();

private:
    // Requests to exactly this path (query aside), optionally of one method.
    QList<QJsonObject> requestsAt(const QString &path, const QString &method = {}) const
    {
        QList<QJsonObject> out;
        for (const QJsonValue &v : m_standin->requests()) {
            const QJsonObject r = v.toObject();
            // An empty method matches any method; for example, requestsAt(path) counts GETs and
            // POSTs alike.
            if (r.value("path"_L1).toString() == path && (method.isEmpty() || r.value("method"_L1).toString() == method))
                out.append(r);
        }
        return out;
    }
    // Every POST to any path, in the order the requests were recorded.
    QList<QJsonObject> posts() const
    {
        QList<QJsonObject> out;
        for (const QJsonValue &v : m_standin->requests())
            if (v[u"method"_s].toString() == u"POST"_s)
                out.append(v.toObject());
        return out;
    }
    // Each test gets its own CommitViewModel over the shared m_api; an account of std::nullopt
    // makes every request anonymous.
    std::unique_ptr<CommitViewModel> model(const QString &fullName, std::optional<Account> account,
                                           Platform platform = Platform::github) const
    {
        return std::make_unique<CommitViewModel>(*m_api, repo(platform, fullName), std::move(account), QString());
    }

    // Optional because it can only be filled in initTestCase, after the requirement macro has
    // produced standin.
    std::optional<test::HostingStandin> m_standin;
    std::unique_ptr<GitApiService> m_api;
};

void TestCommitViewModel::initTestCase()
{
    KELVADON_REQUIRE_HOSTING_STANDIN(standin);
    m_standin = standin;
    m_api = std::make_unique<GitApiService>(standin.hostingSettings());
}

void TestCommitViewModel::init()
{
    // Runs before every test function and data row; reset() clears the recorded requests, so each
    // case counts only what it sends itself.
    m_standin->reset();
}

void TestCommitViewModel::firstPageThenFurtherPages()
{
    auto vm = model(u"octo/history"_s, std::nullopt);
    await(vm->initialize());

    // With 60 commits and 30 per page, the first page is full, so hasMore stays true.
    QCOMPARE(vm->commits().size(), 30);
    QVERIFY(vm->hasMore());
    QCOMPARE(vm->currentPage(), 1);
    QVERIFY(!vm->isLoading());
    QVERIFY(!vm->error());
    QCOMPARE(vm->commits().first().message, u"Commit 60\n\nDetails of change 60."_s);
    QCOMPARE(vm->branches(), (QStringList{u"main"_s, u"short"_s}));
    const auto listed = requestsAt(kHistory + u"/commits"_s);
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed[0][u"query"_s].toObject(), (QJsonObject{{u"page"_s, u"1"_s}, {u"per_page"_s, u"30"_s}}));

    // The newest commit is shown with everything it needs.
    QCOMPARE(selectedSha(*vm), vm->commits().first().sha);
    QCOMPARE(vm->files().size(), 1);
    QCOMPARE(vm->fileTree().size(), 1);
    QCOMPARE(vm->fileTree().first().name, u"history.txt"_s);
    QCOMPARE(selectedFileName(*vm), u"history.txt"_s);
    QCOMPARE(vm->diffLines().size(), 5); // header, context, deletion, two additions
    QCOMPARE(vm->comments().size(), 1);
    QCOMPARE(vm->comments().first().body, u"The newest entry reads well."_s);
    QVERIFY(!vm->isLoadingFiles() && !vm->isLoadingComments());
    QVERIFY(!vm->filesError() && !vm->commentsError());

    // A full page keeps paging open; the view hears of the ring and then of
    // the grown list.
    Recorder recorder(*vm);
    // Made after initialize(), so it records only the notifications of loadMoreCommits.
    await(vm->loadMoreCommits());
    QCOMPARE(vm->commits().size(), 60);
    QVERIFY(vm->hasMore());
    QCOMPARE(vm->currentPage(), 2);
    QVERIFY(!vm->isLoadingMore());
    QVERIFY(recorder.seen.size() >= 2);
    QVERIFY(recorder.seen.first().isLoadingMore);
    QVERIFY(!recorder.seen.last().isLoadingMore);
    QCOMPARE(recorder.seen.last().commits, 60);

    // The empty third page ends paging.
    await(vm->loadMoreCommits());
    QCOMPARE(vm->commits().size(), 60);
    QVERIFY(!vm->hasMore());
    QCOMPARE(vm->currentPage(), 3);
    QCOMPARE(firstLine(vm->commits().last().message), u"Commit 1"_s);
    QSet<QString> shas;
    for (const Commit &c : vm->commits())
        shas.insert(c.sha);
    QCOMPARE(shas.size(), 60); // pages neither overlap nor repeat

    const auto pages = requestsAt(kHistory + u"/commits"_s);
    QCOMPARE(pages.size(), 3);
    QCOMPARE(pages[1][u"query"_s][u"page"_s].toString(), u"2"_s);
    QCOMPARE(pages[2][u"query"_s][u"page"_s].toString(), u"3"_s);
    QCOMPARE(pages[2][u"query"_s][u"per_page"_s].toString(), u"30"_s);

    // Nothing more to ask for.
    await(vm->loadMoreCommits());
    QCOMPARE(requestsAt(kHistory + u"/commits"_s).size(), 3);
    QCOMPARE(vm->currentPage(), 3);
    QCOMPARE(vm->commits().size(), 60);
}

void TestCommitViewModel::failedFurtherPage_data()
{
    QTest::addColumn<QJsonObject>("answer");
    QTest::newRow("server error") << QJsonObject{{u"status"_s, 500}, {u"body"_s, QJsonObject{{u"message"_s, u"Server Error"_s}}}};
    QTest::newRow("broken JSON") << QJsonObject{{u"broken"_s, u"invalid-json"_s}};
    QTest::newRow("cut short") << QJsonObject{{u"broken"_s, u"truncate"_s}};
}

// A failed page 2 leaves currentPage at 1 and hasMore true, so the same page is asked for again
// next time. It keeps the 30 commits and the selection, and sets error.
void TestCommitViewModel::failedFurtherPage()
{
    QFETCH(QJsonObject, answer);
    auto vm = model(u"octo/history"_s, std::nullopt);
    await(vm->initialize());
    const QString shown = selectedSha(*vm);
    QVERIFY(!shown.isEmpty());

    // The row supplies how the answer fails; adding the path aims that failure at the commits
    // listing only.
    answer.insert(u"path"_s, kHistory + u"/commits"_s);
    m_standin->script(answer);
    await(vm->loadMoreCommits());

    QCOMPARE(requestsAt(kHistory + u"/commits"_s).last()[u"query"_s][u"page"_s].toString(), u"2"_s);
    QCOMPARE(vm->currentPage(), 1);
    QVERIFY(vm->error());
    QVERIFY(!vm->error()->isEmpty());
    QCOMPARE(vm->commits().size(), 30);
    QVERIFY(vm->hasMore());
    QVERIFY(!vm->isLoadingMore());
    QCOMPARE(selectedSha(*vm), shown);
}

void TestCommitViewModel::branchChoiceRestartsPaging_data()
{
    QTest::addColumn<QString>("branch"); // null: "All Branches"
    QTest::addColumn<int>("newest");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("hasMore");
    QTest::newRow("short history") << u"short"_s << 6 << 6 << false;
    QTest::newRow("main") << u"main"_s << 60 << 30 << true;
    QTest::newRow("all branches") << QString() << 60 << 30 << true;
}

void TestCommitViewModel::branchChoiceRestartsPaging()
{
    QFETCH(QString, branch);
    QFETCH(int, newest);
    QFETCH(int, count);
    QFETCH(bool, hasMore);
    // A null QString in the row stands for no branch (std::nullopt); any other value is the branch
    // name.
    const std::optional<QString> choice = branch.isNull() ? std::nullopt : std::optional<QString>(branch);

    auto vm = model(u"octo/history"_s, std::nullopt);
    await(vm->initialize());
    await(vm->loadMoreCommits());
    QCOMPARE(vm->currentPage(), 2);
    // Reset after paging to page 2, so the count below covers only what selectBranch sends.
    m_standin->reset();

    await(vm->selectBranch(choice));
    QVERIFY(vm->selectedBranch() == choice);
    // A branch choice starts again at page 1 and replaces the list rather than extending it.
    // "short" holds 6 commits, so one page of 6 is shown and paging ends.
    QCOMPARE(vm->currentPage(), 1);
    QCOMPARE(vm->commits().size(), count);
    QCOMPARE(vm->hasMore(), hasMore);
    QCOMPARE(firstLine(vm->commits().first().message), u"Commit %1"_s.arg(newest));
    QCOMPARE(selectedSha(*vm), vm->commits().first().sha);
    QVERIFY(selectedPatch(*vm).contains(u"+total %1"_s.arg(newest)));

    const auto listed = requestsAt(kHistory + u"/commits"_s);
    QCOMPARE(listed.size(), 1);
    QJsonObject expected{{u"page"_s, u"1"_s}, {u"per_page"_s, u"30"_s}};
    // The sha query parameter carries the branch only when one is chosen; "All Branches" sends
    // page and per_page alone.
    if (choice)
        expected.insert(u"sha"_s, *choice);
    QCOMPARE(listed[0][u"query"_s].toObject(), expected);
}

void TestCommitViewModel::anonymousPrivateRepositoryAsksForSignIn()
{
    auto vm = model(u"octo/secret"_s, std::nullopt);
    await(vm->initialize());
    // The stand-in hides a private repository from anonymous requests (404).
    QVERIFY(vm->needsAuthentication());
    // A 404 on an anonymous request is reported as an authentication prompt, not as a general
    // error, and nothing is listed or selected.
    QCOMPARE(vm->authErrorMessage().value_or(QString()),
             u"Repository not found — it may be private or require authentication"_s);
    QVERIFY(!vm->error());
    QVERIFY(!vm->isLoading());
    QVERIFY(vm->commits().isEmpty());
    QVERIFY(vm->branches().isEmpty());
    QVERIFY(!vm->selectedCommit());

    // Reset so the listing below counts only the request made after signing in.
    m_standin->reset();
    await(vm->updateAccount(githubAccount()));
    QVERIFY(!vm->needsAuthentication());
    QVERIFY(!vm->authErrorMessage());
    QCOMPARE(vm->commits().size(), 1);
    QCOMPARE(selectedSha(*vm), vm->commits().first().sha);
    QCOMPARE(vm->commits().first().message, u"Private start"_s);
    QCOMPARE(selectedFileName(*vm), u"plan.txt"_s);
    const auto listed = requestsAt(u"/github/api/repos/octo/secret/commits"_s);
    QCOMPARE(listed.size(), 1);
    // The account's token is sent as a Bearer authorization header.
    QCOMPARE(listed[0][u"headers"_s][u"authorization"_s].toString(), u"Bearer gho_standin_token"_s);

    // With nothing refused, a new account is only remembered.
    m_standin->reset();
    await(vm->updateAccount(githubAccount(u"hubot"_s)));
    QCOMPARE(vm->account().value_or(Account()).username, u"hubot"_s);
    // No request at all shows that the model did not reload.
    QCOMPARE(m_standin->requests().size(), 0);
}

// A 401 on refresh sets needsAuthentication with its message, but keeps the 5 commits already
// shown and the selection.
void TestCommitViewModel::refusedRefreshKeepsTheList()
{
    auto vm = model(u"octo/hello"_s, std::nullopt);
    await(vm->initialize());
    QCOMPARE(vm->commits().size(), 5);
    const QString shown = selectedSha(*vm);
    QVERIFY(!shown.isEmpty());

    m_standin->script(QJsonObject{{u"path"_s, u"/github/api/repos/octo/hello/commits"_s}, {u"status"_s, 401}});
    await(vm->refreshCommits());
    QVERIFY(vm->needsAuthentication());
    QCOMPARE(vm->authErrorMessage().value_or(QString()), u"Authentication required to access this resource"_s);
    QVERIFY(!vm->error());
    QVERIFY(!vm->isLoading());
    QCOMPARE(vm->commits().size(), 5);
    QCOMPARE(selectedSha(*vm), shown);
}

void TestCommitViewModel::wholeFileFetchedOncePerCommitAndFile()
{
    auto vm = model(u"octo/history"_s, std::nullopt);
    await(vm->initialize());
    const Commit newest = vm->commits().at(0);
    const Commit previous = vm->commits().at(1);
    const QString contents = kHistory + u"/contents/history.txt"_s;

    // The first switch to full context fetches the whole file once, at the selected commit's sha
    // given as ref.
    await(vm->setViewMode(DiffViewMode::fullContext));
    QCOMPARE(vm->viewMode(), DiffViewMode::fullContext);
    QVERIFY(!vm->isLoadingFullContext());
    QCOMPARE(requestsAt(contents).size(), 1);
    QCOMPARE(requestsAt(contents)[0][u"query"_s].toObject(), (QJsonObject{{u"ref"_s, newest.sha}}));
    // 60 entries, the total and the empty line after the last break.
    const QList<FullContextLine> lines = vm->fullContextLines();
    QCOMPARE(lines.size(), 62);
    QList<int> added;
    for (const FullContextLine &l : lines)
        if (l.isAddition)
            added.append(l.lineNumber);
    QCOMPARE(added, (QList<int>{60, 61}));
    QCOMPARE(lines[59].content, u"entry 60"_s);
    QCOMPARE(lines[60].content, u"total 60"_s);
    QCOMPARE(lines[61].content, QString());

    await(vm->setViewMode(DiffViewMode::diff));
    await(vm->setViewMode(DiffViewMode::fullContext));
    // Leaving full context and coming back uses the cached text, so the count stays at 1.
    QCOMPARE(requestsAt(contents).size(), 1);

    // Another commit resets the mode and has its own text; the first one's
    // stays cached.
    await(vm->selectCommit(previous));
    // Selecting another commit drops back to diff mode and clears the lines until full context is
    // asked for again.
    QCOMPARE(vm->viewMode(), DiffViewMode::diff);
    QVERIFY(vm->fullContextLines().isEmpty());
    await(vm->setViewMode(DiffViewMode::fullContext));
    QCOMPARE(requestsAt(contents).size(), 2);
    // Commit 59 has 59 entries, its total and the trailing empty line: 61 lines.
    QCOMPARE(vm->fullContextLines().size(), 61);
    await(vm->selectCommit(newest));
    await(vm->setViewMode(DiffViewMode::fullContext));
    // Back on the newest commit, its cached text is reused: still two requests, and 62 lines
    // again.
    QCOMPARE(requestsAt(contents).size(), 2);
    QCOMPARE(vm->fullContextLines().size(), 62);

    // Back and forth while the text is still on its way asks only once.
    const Commit third = vm->commits().at(2);
    await(vm->selectCommit(third));
    // The 300 ms delay keeps this commit's request in flight while the mode is toggled below.
    m_standin->script(QJsonObject{{u"path"_s, contents}, {u"delayMs"_s, 300}});
    auto pending = vm->setViewMode(DiffViewMode::fullContext);
    // The loading flag is already set before the pending task is awaited.
    QVERIFY(vm->isLoadingFullContext());
    await(vm->setViewMode(DiffViewMode::diff));
    await(vm->setViewMode(DiffViewMode::fullContext));
    await(std::move(pending));
    QVERIFY(!vm->isLoadingFullContext());
    // Three requests, one per commit: the second switch while the first request was pending sends
    // nothing. The third commit is commit 58, so 58 entries plus 2 give 60 lines.
    QCOMPARE(requestsAt(contents).size(), 3);
    QCOMPARE(vm->fullContextLines().size(), 60);
}

void TestCommitViewModel::filesWithoutWholeText()
{
    // octo/hello's newest commit renames a file, removes one and adds a PNG.
    auto vm = model(u"octo/hello"_s, std::nullopt);
    await(vm->initialize());
    QCOMPARE(vm->files().size(), 3);
    for (const CommitFile &f : vm->files()) {
        await(vm->selectFile(f));
        // Full context is offered for every file except a removed one.
        QCOMPARE(vm->canShowFullContext(), f.status != u"removed"_s);
    }

    // The PNG is no text: the client's "no text" answer is cached like a
    // text, so it is asked for once.
    const CommitFile logo = vm->files().at(2);
    QCOMPARE(logo.filename, u"assets/logo.png"_s);
    await(vm->selectFile(logo));
    await(vm->setViewMode(DiffViewMode::fullContext));
    const QString contents = u"/github/api/repos/octo/hello/contents/assets/logo.png"_s;
    QCOMPARE(requestsAt(contents).size(), 1);
    // The key exists although fullFileContent() is empty: the "no text" answer is stored as an
    // entry, so a later switch does not ask again.
    const QString key = CommitViewModel::fullFileKey(selectedSha(*vm), logo.filename);
    QVERIFY(vm->fullFileContents().contains(key));
    QVERIFY(!vm->fullFileContent());
    QVERIFY(vm->fullContextLines().isEmpty());
    QVERIFY(!vm->isLoadingFullContext());
    await(vm->setViewMode(DiffViewMode::diff));
    await(vm->setViewMode(DiffViewMode::fullContext));
    QCOMPARE(requestsAt(contents).size(), 1);
}

// A failed fetch stores nothing in fullFileContents, so the next switch to full context asks
// again.
void TestCommitViewModel::failedWholeFileFetchIsRetried()
{
    auto vm = model(u"octo/hello"_s, std::nullopt);
    await(vm->initialize());
    QCOMPARE(selectedFileName(*vm), u"src/helpers.c"_s);
    const QString contents = u"/github/api/repos/octo/hello/contents/src/helpers.c"_s;
    // An anonymous refusal is the failure that reaches the view model; the
    // client turns others into "no text".
    m_standin->script(QJsonObject{{u"path"_s, contents}, {u"status"_s, 401}});

    await(vm->setViewMode(DiffViewMode::fullContext));
    QCOMPARE(requestsAt(contents).size(), 1);
    QVERIFY(vm->fullFileContents().isEmpty());
    QVERIFY(vm->fullContextLines().isEmpty());
    QVERIFY(!vm->isLoadingFullContext());

    await(vm->setViewMode(DiffViewMode::diff));
    await(vm->setViewMode(DiffViewMode::fullContext));
    QCOMPARE(requestsAt(contents).size(), 2);
    QCOMPARE(vm->fullFileContent().value_or(QString()), u"#include \"helpers.h\"\nint helper(void) { return 0; }\n"_s);
    const QList<FullContextLine> lines = vm->fullContextLines();
    // Two lines ending in a newline give three entries, the last one empty; the second line is the
    // addition.
    QCOMPARE(lines.size(), 3);
    QVERIFY(!lines[0].isAddition);
    QVERIFY(lines[1].isAddition);
    QCOMPARE(lines[1].content, u"int helper(void) { return 0; }"_s);
}

void TestCommitViewModel::commentsThatSendNothing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("withAccount");
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("only white space") << u" \n\t  "_s << true;
    QTest::newRow("no account") << u"Looks good"_s << false;
}

// Empty text, whitespace-only text and a missing account each send nothing. The comments are
// unchanged, no error is shown, postInlineComment returns false and inline comments stay hidden.
void TestCommitViewModel::commentsThatSendNothing()
{
    QFETCH(QString, text);
    QFETCH(bool, withAccount);
    auto vm = model(u"octo/history"_s, withAccount ? std::optional<Account>(githubAccount()) : std::nullopt);
    await(vm->initialize());
    const qsizetype before = vm->comments().size();
    QCOMPARE(vm->diffLines().size(), 5);
    // Index 3 is the first of the two additions: header, context, deletion, addition, addition.
    const DiffLine line = vm->diffLines().at(3);
    QCOMPARE(line.type, DiffLineType::addition);

    await(vm->postComment(text));
    QVERIFY(!await(vm->postInlineComment(line, text, false)));
    QVERIFY(posts().isEmpty());
    QCOMPARE(vm->comments().size(), before);
    QVERIFY(!vm->isPostingComment());
    QVERIFY(!vm->commentsError());
    QVERIFY(!vm->showInlineComments());
}

void TestCommitViewModel::postComment()
{
    auto vm = model(u"octo/history"_s, githubAccount());
    await(vm->initialize());
    const QString sha = selectedSha(*vm);
    QSignalSpy posted(vm.get(), &CommitViewModel::commentPosted);
    Recorder recorder(*vm);

    // The text is trimmed before sending, so "  Ship it \n" goes out as "Ship it".
    await(vm->postComment(u"  Ship it \n"_s));
    const auto sent = requestsAt(kHistory + u"/commits/"_s + sha + u"/comments"_s, u"POST"_s);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0][u"body"_s].toObject(), (QJsonObject{{u"body"_s, u"Ship it"_s}}));
    QCOMPARE(vm->comments().size(), 2);
    QCOMPARE(vm->comments().last().body, u"Ship it"_s);
    QCOMPARE(vm->comments().last().author, u"octo"_s);
    QVERIFY(!vm->isPostingComment());
    QVERIFY(!vm->commentsError());
    QCOMPARE(posted.size(), 1);
    // The box is disabled while posting, then shows the new comment.
    QVERIFY(recorder.seen.first().isPostingComment);
    QVERIFY(!recorder.seen.last().isPostingComment);
    QCOMPARE(recorder.seen.last().comments, 2);

    // Listing through m_api shows that the server kept the comment, with the same id the model
    // shows.
    const auto listed = await(m_api->getCommitComments(std::nullopt, vm->repository(), sha));
    QCOMPARE(listed.size(), 2);
    QCOMPARE(listed.last().id, vm->comments().last().id);

    // A refused post keeps the list and says why.
    m_standin->script(QJsonObject{{u"path"_s, kHistory + u"/commits/"_s + sha + u"/comments"_s},
                                  {u"method"_s, u"POST"_s}, {u"status"_s, 422},
                                  {u"body"_s, QJsonObject{{u"message"_s, u"Validation Failed"_s}}}});
    // The scripted 422 makes commentsError carry the server's message; the list stays at 2 and
    // commentPosted is not emitted again.
    await(vm->postComment(u"Once more"_s));
    QVERIFY(vm->commentsError());
    QVERIFY2(vm->commentsError()->contains(u"Validation Failed"_s), qPrintable(*vm->commentsError()));
    QCOMPARE(vm->comments().size(), 2);
    QCOMPARE(posted.size(), 1);
    QVERIFY(!vm->isPostingComment());
}

void TestCommitViewModel::inlineCommentAnchors_data()
{
    // octo/hello's c2 (mirrored by team/app) changes src/main.c:
    //   pos 1 @@ -1,3 +1,4 @@    pos 6 @@ -5,3 +6,3 @@
    //   pos 7 -printf (old 5)   pos 8 -return 0 (old 6)
    //   pos 9 +printf (new 6)   pos 10 +return helper() (new 7)   pos 11 " }" (old 7, new 8)
    // The last line of each kind is commented on.
    QTest::addColumn<int>("platform");
    QTest::addColumn<QString>("fullName");
    QTest::addColumn<int>("lineType");
    QTest::addColumn<QJsonObject>("sent");
    const QString body = u"Check this line"_s;
    const QString path = u"src/main.c"_s;
    // The column holds ints, so each Platform is stored as int and cast back in
    // inlineCommentAnchors.
    const int gh = int(Platform::github);
    const int bb = int(Platform::bitbucket);
    QTest::newRow("GitHub, deleted line")
        << gh << u"octo/hello"_s << int(DiffLineType::deletion)
        << QJsonObject{{u"body"_s, body}, {u"path"_s, path}, {u"position"_s, 7}};
    QTest::newRow("GitHub, added line")
        << gh << u"octo/hello"_s << int(DiffLineType::addition)
        << QJsonObject{{u"body"_s, body}, {u"path"_s, path}, {u"position"_s, 9}};
    const QJsonObject content{{u"raw"_s, body}};
    QTest::newRow("Bitbucket, deleted line")
        << bb << u"team/app"_s << int(DiffLineType::deletion)
        << QJsonObject{{u"content"_s, content}, {u"inline"_s, QJsonObject{{u"path"_s, path}, {u"from"_s, 6}}}};
    QTest::newRow("Bitbucket, added line")
        << bb << u"team/app"_s << int(DiffLineType::addition)
        << QJsonObject{{u"content"_s, content}, {u"inline"_s, QJsonObject{{u"path"_s, path}, {u"to"_s, 7}}}};
    QTest::newRow("Bitbucket, context line")
        << bb << u"team/app"_s << int(DiffLineType::context)
        << QJsonObject{{u"content"_s, content}, {u"inline"_s, QJsonObject{{u"path"_s, path}, {u"to"_s, 8}}}};
}

void TestCommitViewModel::inlineCommentAnchors()
{
    QFETCH(int, platform);
    QFETCH(QString, fullName);
    QFETCH(int, lineType);
    QFETCH(QJsonObject, sent);
    const auto p = Platform(platform);
    auto vm = model(fullName, p == Platform::github ? githubAccount() : bitbucketAccount(), p);
    await(vm->initialize());
    const auto c2 = std::find_if(vm->commits().cbegin(), vm->commits().cend(),
                                 [](const Commit &c) { return c.sha == kHelloC2; });
    QVERIFY(c2 != vm->commits().cend());
    await(vm->selectCommit(*c2));
    QCOMPARE(selectedFileName(*vm), u"src/main.c"_s);
    const qsizetype before = vm->comments().size();
    QVERIFY(!vm->showInlineComments());

    // Later matches overwrite earlier ones, so line ends up as the last line of the requested
    // type.
    std::optional<DiffLine> line;
    for (const DiffLine &l : vm->diffLines())
        if (int(l.type) == lineType)
            line = l;
    QVERIFY(line);
    QVERIFY(await(vm->postInlineComment(*line, u"  Check this line\n"_s, true)));

    const auto posted = posts();
    QCOMPARE(posted.size(), 1);
    // On both platforms the post goes to a path ending in /comments; only the body's shape
    // differs.
    QVERIFY(posted[0][u"path"_s].toString().endsWith(u"/comments"_s));
    QCOMPARE(posted[0][u"body"_s].toObject(), sent);
    QCOMPARE(vm->comments().size(), before + 1);
    QCOMPARE(vm->comments().last().body, u"Check this line"_s);
    QCOMPARE(vm->comments().last().path.value_or(QString()), u"src/main.c"_s);
    QVERIFY(vm->showInlineComments());
    QVERIFY(!vm->commentsError());
}

void TestCommitViewModel::deleteComment_data()
{
    QTest::addColumn<bool>("refused");
    QTest::newRow("deleted") << false;
    QTest::newRow("refused") << true;
}

void TestCommitViewModel::deleteComment()
{
    QFETCH(bool, refused);
    auto vm = model(u"octo/history"_s, githubAccount());
    await(vm->initialize());
    const QString sha = selectedSha(*vm);
    await(vm->postComment(u"Temporary note"_s));
    QCOMPARE(vm->comments().size(), 2);
    const Comment mine = vm->comments().last();
    // Deletion targets the repository-level /comments/<id> path, not a path under the commit.
    const QString path = kHistory + u"/comments/"_s + QString::number(mine.id);
    if (refused) {
        m_standin->script(QJsonObject{{u"path"_s, path}, {u"method"_s, u"DELETE"_s}, {u"status"_s, 403},
                                      {u"body"_s, QJsonObject{{u"message"_s, u"Must have admin rights"_s}}}});
    }

    await(vm->deleteComment(mine));
    QCOMPARE(requestsAt(path, u"DELETE"_s).size(), 1);
    QList<qint64> shown;
    for (const Comment &c : vm->comments())
        shown.append(c.id);
    QList<qint64> listed;
    for (const Comment &c : await(m_api->getCommitComments(std::nullopt, vm->repository(), sha)))
        listed.append(c.id);
    if (refused) {
        QVERIFY(vm->deleteError());
        QVERIFY2(vm->deleteError()->contains(u"Must have admin rights"_s), qPrintable(*vm->deleteError()));
        // Checking both the model's list and the server's list shows that a refused delete removes
        // the comment from neither. 9001 is the comment that was there before this test posted.
        QCOMPARE(shown, (QList<qint64>{9001, mine.id}));
        QCOMPARE(listed, (QList<qint64>{9001, mine.id}));
    } else {
        QVERIFY(!vm->deleteError());
        QCOMPARE(shown, QList<qint64>{9001});
        QCOMPARE(listed, QList<qint64>{9001});
    }
}

void TestCommitViewModel::ownComments_data()
{
    QTest::addColumn<QString>("login"); // empty: anonymous
    QTest::addColumn<QString>("author");
    QTest::addColumn<bool>("own");
    QTest::newRow("own") << u"octo"_s << u"octo"_s << true;
    QTest::newRow("someone else's") << u"octo"_s << u"hubot"_s << false;
    QTest::newRow("anonymous") << QString() << u"octo"_s << false;
}

void TestCommitViewModel::ownComments()
{
    QFETCH(QString, login);
    QFETCH(QString, author);
    QFETCH(bool, own);
    // No initialize() is needed: isOwnComment is checked only against the account given at
    // construction.
    auto vm = model(u"octo/history"_s, login.isEmpty() ? std::nullopt : std::optional<Account>(githubAccount(login)));
    Comment c;
    c.author = author;
    // In these rows a comment counts as own only when its author equals the signed-in login;
    // without an account it never does.
    QCOMPARE(vm->isOwnComment(c), own);
}

void TestCommitViewModel::lateAnswersOfAnEarlierCommitAreDropped_data()
{
    QTest::addColumn<bool>("earlierIsSlow");
    QTest::newRow("earlier commit answers last") << true;
    QTest::newRow("earlier commit answers first") << false;
}

void TestCommitViewModel::lateAnswersOfAnEarlierCommitAreDropped()
{
    QFETCH(bool, earlierIsSlow);
    auto vm = model(u"octo/history"_s, std::nullopt);
    await(vm->initialize());
    // Commit 60 has a comment, commit 59 none; their patches differ.
    const Commit first = vm->commits().at(0);
    const Commit second = vm->commits().at(1);
    const QString slow = earlierIsSlow ? first.sha : second.sha;
    // The trailing * and times 2 let the 400 ms delay cover both requests made for the slow
    // commit's files and comments.
    m_standin->script(QJsonObject{
        {u"path"_s, kHistory + u"/commits/"_s + slow + u"*"_s}, {u"delayMs"_s, 400}, {u"times"_s, 2}});

    // Both selections start before either is awaited, so the answers for the first commit may
    // arrive after the second commit is selected.
    QCoro::Task<> earlier = vm->selectCommit(first);
    QCoro::Task<> later = vm->selectCommit(second);
    if (!earlierIsSlow) {
        await(std::move(earlier));
        // The earlier commit's answers came while the later one was loading.
        QVERIFY(vm->isLoadingFiles() && vm->isLoadingComments());
        // When the earlier commit answers first, its results are dropped: the lists stay empty and
        // the loading flags belong to the later commit.
        QVERIFY(vm->files().isEmpty() && vm->comments().isEmpty());
        QVERIFY(!vm->selectedFile());
    }
    await(std::move(later));
    if (earlierIsSlow)
        await(std::move(earlier));
    // Commit 60 was asked for comments twice: once by initialize(), which selects the newest
    // commit, and once by the earlier selectCommit.
    QCOMPARE(requestsAt(kHistory + u"/commits/"_s + first.sha + u"/comments"_s).size(), 2);

    // Whichever commit answers last, the final state shows the second commit's files, patch and
    // empty comments.
    QCOMPARE(selectedSha(*vm), second.sha);
    QCOMPARE(vm->files().size(), 1);
    QVERIFY(vm->files().first().patch.value_or(QString()).contains(u"+total 59"_s));
    QVERIFY(selectedPatch(*vm).contains(u"+total 59"_s));
    QVERIFY(vm->comments().isEmpty());
    QVERIFY(!vm->isLoadingFiles() && !vm->isLoadingComments());
    QVERIFY(!vm->filesError() && !vm->commentsError());
}

QTEST_GUILESS_MAIN(TestCommitViewModel)
#include "tst_commitviewmodel.moc"
