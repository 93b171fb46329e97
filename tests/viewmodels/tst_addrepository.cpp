// The add-repository rules: URL forms, repository paths, a clone's origin,
// display-name proposals and when "Add" is possible.
#include "addrepositoryviewmodel.h"
#include "repositories/repositorysource.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace kelvadon;

// Tests the free URL and config helpers, then the view model that combines them. The git test
// needs a git executable on PATH.
class TestAddRepository : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void remoteUrls_data();
    void remoteUrls();
    void originFromConfig_data();
    void originFromConfig();
    void localCloneMadeByGit();
    void displayNameFollowsUrlUntilEdited();
    void addNeedsAnAccountChoice();
    void switchingModeEmptiesTheFields();
};

void TestAddRepository::remoteUrls_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("problem"); // empty: accepted
    QTest::addColumn<QString>("repoPath");
    const QString badForm = u"Invalid git repository URL format"_s;
    const QString noPath = u"URL does not appear to contain a valid repository path"_s;
    QTest::newRow("https") << u"https://github.com/octo/hello.git"_s << QString() << u"octo/hello"_s;
    // Scheme and host match in any case, while the path keeps its case in the extracted repository
    // path.
    QTest::newRow("http, upper case") << u"HTTP://GitHub.com/Octo/Hello"_s << QString() << u"Octo/Hello"_s;
    // A URL with only one path segment has the right form but no owner/name path.
    QTest::newRow("single segment") << u"https://github.com/octo"_s << noPath << QString();
    QTest::newRow("short ssh") << u"git@github.com:octo/hello.git"_s << QString() << u"octo/hello"_s;
    // The short SSH form also needs both owner and name after the colon.
    QTest::newRow("short ssh without owner") << u"git@github.com:hello.git"_s << noPath << QString();
    QTest::newRow("ssh url") << u"ssh://git@bitbucket.org/team/app.git"_s << QString() << u"team/app"_s;
    QTest::newRow("git protocol") << u"git://example.org/team/app"_s << QString() << u"team/app"_s;
    // The host must contain a dot, so localhost is rejected as a bad form.
    QTest::newRow("host without dot") << u"https://localhost/octo/hello"_s << badForm << QString();
    QTest::newRow("ssh without user") << u"ssh://bitbucket.org/team/app"_s << badForm << QString();
    QTest::newRow("plain words") << u"octo/hello"_s << badForm << QString();
    QTest::newRow("ftp") << u"ftp://example.org/team/app"_s << badForm << QString();
}

void TestAddRepository::remoteUrls()
{
    QFETCH(QString, url);
    QFETCH(QString, problem);
    QFETCH(QString, repoPath);
    // An empty expected problem means the URL must be accepted.
    QCOMPARE(remoteUrlProblem(url).value_or(QString()), problem);
    if (!repoPath.isEmpty())
        QCOMPARE(extractRepoPath(url).value_or(QString()), repoPath);

    // An empty account list is enough for checking URLs.
    AddRepositoryViewModel vm({});
    vm.setUrlText(url);
    QCOMPARE(vm.errorMessage().value_or(QString()), problem);
    // A resolved URL exists exactly when no problem is reported.
    QCOMPARE(vm.resolvedUrl().has_value(), problem.isEmpty());
}

void TestAddRepository::originFromConfig_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<QString>("origin");
    QTest::newRow("plain") << u"[core]\n\tbare = false\n[remote \"origin\"]\n\turl = https://github.com/octo/hello.git\n"_s
                           << u"https://github.com/octo/hello.git"_s;
    // Key order does not matter, and spaces around '=' and after the value are dropped.
    QTest::newRow("fetch before url") << u"[remote \"origin\"]\n  fetch = +refs/heads/*:refs/remotes/origin/*\n  url=git@github.com:octo/hello.git  \n"_s
                                      << u"git@github.com:octo/hello.git"_s;
    // Only a url inside the origin section counts; another remote's url is ignored.
    QTest::newRow("url only under another remote")
        << u"[remote \"origin\"]\n\tfetch = x\n[remote \"upstream\"]\n\turl = https://github.com/up/hello\n"_s << QString();
    QTest::newRow("no origin") << u"[core]\n\turl = https://x.org/a/b\n"_s << QString();
    // CRLF line ends are handled, so no carriage return stays in the value.
    QTest::newRow("CRLF line ends") << u"[remote \"origin\"]\r\n\turl = https://github.com/octo/hello\r\n"_s
                                    << u"https://github.com/octo/hello"_s;
}

void TestAddRepository::originFromConfig()
{
    QFETCH(QString, config);
    QFETCH(QString, origin);
    QCOMPARE(extractRemoteUrl(config).value_or(QString()), origin);
}

void TestAddRepository::localCloneMadeByGit()
{
    QTemporaryDir dir;
    const QString clone = dir.filePath(u"my-clone"_s);
    // Runs git with a 20 s limit. It returns true only if git finished and exited with 0.
    auto git = [](const QStringList &args) {
        QProcess p;
        p.start(u"git"_s, args);
        return p.waitForFinished(20000) && p.exitCode() == 0;
    };
    QVERIFY(git({u"init"_s, u"-q"_s, clone}));

    AddRepositoryViewModel vm({});
    vm.setLocal(true);
    vm.setUrlText(clone);
    // A fresh clone has no origin, so it gets an error. The display name still comes from the
    // folder name.
    QCOMPARE(vm.errorMessage().value_or(QString()), u"No remote origin URL found in .git/config"_s);
    QCOMPARE(vm.displayNameText(), u"my-clone"_s);

    QVERIFY(git({u"-C"_s, clone, u"remote"_s, u"add"_s, u"origin"_s, u"git@github.com:octo/hello.git"_s}));
    // A trailing slash is accepted, and localPath keeps the path exactly as typed.
    vm.setUrlText(clone + u"/"_s);
    QVERIFY(!vm.errorMessage());
    QCOMPARE(vm.resolvedUrl(), std::optional<QString>(u"git@github.com:octo/hello.git"_s));
    // An account choice is required before result() gives anything, so anonymous is picked.
    vm.chooseAccount(AddRepositoryViewModel::kAnonymous);
    const auto result = vm.result();
    QVERIFY(result);
    QVERIFY(result->isLocal);
    QCOMPARE(result->localPath, clone + u"/"_s);
    QCOMPARE(result->remoteUrl, u"git@github.com:octo/hello.git"_s);
    // A local clone is named after its folder, not after the remote's repository name.
    QCOMPARE(result->displayName, u"my-clone"_s);

    vm.setUrlText(dir.filePath(u"nothing-here"_s));
    // A path with no .git/config fails, and the model is not valid.
    QCOMPARE(vm.errorMessage().value_or(QString()), u"Not a git repository: .git/config not found"_s);
    QVERIFY(!vm.isValid());
}

void TestAddRepository::displayNameFollowsUrlUntilEdited()
{
    AddRepositoryViewModel vm({});
    vm.setUrlText(u"https://github.com/octo/hello.git"_s);
    // The proposed name drops a trailing ".git" from the last path segment.
    QCOMPARE(vm.displayNameText(), u"hello"_s);
    vm.setUrlText(u"https://github.com/octo/world"_s);
    QCOMPARE(vm.displayNameText(), u"world"_s);
    vm.setDisplayNameText(u"My World"_s);
    vm.setUrlText(u"https://github.com/octo/other.git"_s);
    // Once the name is edited by hand, later URL changes leave it alone.
    QCOMPARE(vm.displayNameText(), u"My World"_s);
    vm.setDisplayNameText(QString());
    vm.setUrlText(u"git@github.com:octo/again.git"_s);
    // Clearing the name turns auto-fill back on, so the next URL proposes a name again.
    QCOMPARE(vm.displayNameText(), u"again"_s);
    QVERIFY(vm.displayNameAutoFilled());
}

void TestAddRepository::addNeedsAnAccountChoice()
{
    Account octo = Account::createGithubAccount(u"octo"_s);
    octo.token = u"t"_s;
    AddRepositoryViewModel vm({octo});
    // Anonymous always comes first, then each account as username@host.
    QCOMPARE(vm.accountChoices(), (QStringList{u"_anonymous_"_s, u"octo@github.com"_s}));
    vm.setUrlText(u"https://github.com/octo/hello"_s);
    // A valid URL alone is not enough; an account choice must be made first.
    QVERIFY(!vm.isValid());
    vm.chooseAccount(u"octo@github.com"_s);
    QVERIFY(vm.isValid());
    QCOMPARE(vm.result()->account->username, u"octo"_s);
    QCOMPARE(vm.result()->remoteUrl, u"https://github.com/octo/hello"_s);
    vm.chooseAccount(AddRepositoryViewModel::kAnonymous);
    QVERIFY(vm.isValid() && !vm.result()->account);
    vm.setDisplayNameText(QString());
    // An empty display name makes the model invalid even with a URL and account.
    QVERIFY(!vm.isValid());
}

void TestAddRepository::switchingModeEmptiesTheFields()
{
    AddRepositoryViewModel vm({});
    // The account choice made here is checked later to survive the mode switch.
    vm.chooseAccount(AddRepositoryViewModel::kAnonymous);
    vm.setUrlText(u"https://localhost/x/y"_s);
    QVERIFY(vm.errorMessage());
    vm.setLocal(true);
    // Switching to local mode empties the URL and name, and clears the error, the resolved URL and
    // the auto-fill flag.
    QVERIFY(vm.urlText().isEmpty() && vm.displayNameText().isEmpty());
    QVERIFY(!vm.errorMessage() && !vm.resolvedUrl() && !vm.displayNameAutoFilled());
    QVERIFY(vm.accountChosen());
}

QTEST_GUILESS_MAIN(TestAddRepository)
#include "tst_addrepository.moc"
