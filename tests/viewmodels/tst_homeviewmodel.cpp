// The home shell's pure rules: URL comparison and labels, the title, the
// pending review and the repository view's navigation.
#include "accounts/gitauthservice.h"
#include "backend/parseservice.h"
#include "homefixture.h"
#include "memorystorage.h"
#include "repositoryviewmodel.h"
#include "util/urls.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace kelvadon;

// Qt Test runs these slots in declaration order, and each `_data` slot supplies the rows for the
// slot of the same name without that suffix.
class TestHomeViewModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void urlsCompareNormalised_data();
    void urlsCompareNormalised();
    void repositoryLabels_data();
    void repositoryLabels();
    void titleFollowsTheOverride();
    void pendingReviewCountsEveryRequest();
    void repositoryViewNavigation();
};

void TestHomeViewModel::urlsCompareNormalised_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    // An upper-case scheme, host and path, a trailing slash and one `.git` suffix all normalise
    // away, so this pair must compare equal.
    QTest::newRow("case, slash, .git") << u"HTTPS://GitHub.com/Octo/Hello.git/"_s << u"https://github.com/octo/hello"_s
                                       << true;
    QTest::newRow("surrounding space") << u"  https://github.com/octo/hello \n"_s << u"https://github.com/octo/hello"_s
                                       << true;
    // Normalising strips only a single trailing `.git`, so a doubled suffix still leaves the URLs
    // different.
    QTest::newRow("only one .git goes") << u"https://github.com/octo/hello.git.git"_s
                                        << u"https://github.com/octo/hello"_s << false;
    // In the same way, only a single trailing slash is dropped, so `//` keeps the pair apart.
    QTest::newRow("only one slash goes") << u"https://github.com/octo/hello//"_s << u"https://github.com/octo/hello"_s
                                         << false;
    QTest::newRow("other repository") << u"https://github.com/octo/hello"_s << u"https://github.com/octo/hello2"_s
                                      << false;
}

void TestHomeViewModel::urlsCompareNormalised()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    // This checks only that the normalised forms are equal or unequal; it never asserts the exact
    // normalised text.
    QCOMPARE(normalizeUrl(a) == normalizeUrl(b), same);
}

void TestHomeViewModel::repositoryLabels_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("name");
    QTest::newRow("github .git") << u"https://github.com/octo/hello.git"_s << u"octo/hello"_s << u"hello"_s;
    QTest::newRow("bitbucket") << u"https://bitbucket.org/team/app"_s << u"team/app"_s << u"app"_s;
    QTest::newRow("trailing slash") << u"https://github.com/octo/hello/"_s << u"octo/hello"_s << u"hello"_s;
    // Unlike `normalizeUrl`, the label and name strip every trailing `.git`, so `a.git.git`
    // becomes `octo/a` and `a`.
    QTest::newRow("every .git") << u"https://github.com/octo/a.git.git"_s << u"octo/a"_s << u"a"_s;
    // With a single path segment the label falls back to the whole URL while the name is still
    // that segment; with no path at all, both fall back to the URL.
    QTest::newRow("one segment") << u"https://example.com/solo"_s << u"https://example.com/solo"_s << u"solo"_s;
    QTest::newRow("no path") << u"https://example.com"_s << u"https://example.com"_s << u"https://example.com"_s;
    // A URL without a scheme still yields `owner/name`.
    QTest::newRow("no scheme") << u"github.com/octo/hello"_s << u"octo/hello"_s << u"hello"_s;
}

void TestHomeViewModel::repositoryLabels()
{
    QFETCH(QString, url);
    QFETCH(QString, label);
    QFETCH(QString, name);
    QCOMPARE(repositoryLabel(url), label);
    QCOMPARE(displayNameFromUrl(url), name);
}

namespace {

// Services that are never reached: these cases make no requests.
struct Offline {
    // A keychain-backed store under a throwaway service name, built only to satisfy the
    // constructors.
    std::unique_ptr<SecureStorageService> storage =
        std::make_unique<SecureStorageService>(createKeychainBackend(u"KelvadonUnusedHomeUnit"_s));
    parse::ParseConfig config;
    ParseService parse{*storage, config};
    GitAuthService auth{GithubAuthService::Config{}, std::make_shared<test::NoWebAuth>(), QUrl()};
    IpAddressService ip{QUrl()};
    test::MemoryStorage memory;
    AnalyticsService analytics{ip, memory, AnalyticsSettings{}};
    test::RecordingNavigation navigation;
    SessionHooks hooks;
    HomeViewModel vm{parse, *storage, auth, analytics, navigation, hooks};
};

} // namespace

void TestHomeViewModel::titleFollowsTheOverride()
{
    Offline o;
    QStringList titles;
    // The sink records every title pushed, so the test can check the sequence and not just the
    // last value.
    o.vm.setWindowTitleSink([&](const QString &t) { titles.append(t); });
    // With no display-name override, `titleName` is empty, and the first pushed title is the bare
    // application name.
    QCOMPARE(o.vm.titleName(), std::nullopt);
    o.vm.updateWindowTitle(o.vm.titleName());
    o.vm.updateDisplayName(u"Edited"_s);
    o.vm.updateWindowTitle(o.vm.titleName());
    // An override is shown as `"<name> - Kelvadon"`, and `windowTitle` reports the same text that
    // was sent to the sink.
    QCOMPARE(titles, QStringList({u"Kelvadon"_s, u"Edited - Kelvadon"_s}));
    QCOMPARE(o.vm.windowTitle(), u"Edited - Kelvadon"_s);
}

void TestHomeViewModel::pendingReviewCountsEveryRequest()
{
    Offline o;
    QSignalSpy changed(&o.vm, &HomeViewModel::changed);
    // Setting the same id twice still counts twice: the version goes to 2 and `changed` fires
    // twice, so a repeated request for the same review is not swallowed.
    o.vm.setPendingReviewId(u"r1"_s);
    o.vm.setPendingReviewId(u"r1"_s);
    QCOMPARE(o.vm.pendingReviewId(), std::optional<QString>(u"r1"_s));
    QCOMPARE(o.vm.pendingReviewVersion(), 2);
    QCOMPARE(changed.size(), 2);
    ParseRepository repo;
    repo.setUrl(u"https://github.com/octo/hello"_s);
    // With no repository tab open, no repository counts as current.
    QVERIFY(!o.vm.isCurrentRepository(repo)); // no tab
}

void TestHomeViewModel::repositoryViewNavigation()
{
    RepositoryViewModel vm;
    QSignalSpy changed(&vm, &RepositoryViewModel::changed);
    // The view starts on the Commits tab.
    QCOMPARE(vm.currentIndex(), int(RepositoryViewModel::Commits));
    vm.navigateToReview(u"abc"_s);
    QCOMPARE(vm.currentIndex(), int(RepositoryViewModel::Reviews));
    QCOMPARE(vm.reviewIdToOpen(), std::optional<QString>(u"abc"_s));
    vm.updateLocalPath(u"/src/clone"_s);
    QCOMPARE(vm.localPathOverride(), std::optional<QString>(u"/src/clone"_s));
    QVERIFY(!vm.initialNavigationHandled());
    vm.markInitialNavigationHandled();
    QVERIFY(vm.initialNavigationHandled());
    // Three mutating calls produced only two `changed` emissions, so adding a call that signals
    // would change this count.
    QCOMPARE(changed.size(), 2);
}

QTEST_GUILESS_MAIN(TestHomeViewModel)
#include "tst_homeviewmodel.moc"
