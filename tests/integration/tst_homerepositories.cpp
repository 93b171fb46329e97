// The home shell's view model against the live backend, the hosting
// stand-in (account verification and refresh) and the real keyring.
#include "homefixture.h"
#include "parse/parseclient.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace kelvadon;
using kelvadon::test::await;
using kelvadon::test::HomeFixture;

Q_DECLARE_METATYPE(kelvadon::Platform)

class TestHomeRepositories : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void openingARecentEntryChecksItsAccount_data();
    void openingARecentEntryChecksItsAccount();
    void unknownAccountOpensWithoutOneAndAsksOnce();
    void twelveOpenedGiveTheTenNewest();
    void closingTakesItOffTheRecentList();
    void vanishedRecordOpensNothing();
    void reviewFromAnotherRepositorySwitchesToIt();
    void removingARepositoryKeepsItsReviews();
    void sidebarAndDialogEventsAreTracked();

private:
    // Set once in initTestCase and reused by every test's init.
    parse::ParseConfig m_config;
    std::optional<test::HostingStandin> m_standin;
    // Declared before m_vm, so m_vm is destroyed first even without cleanup.
    std::unique_ptr<HomeFixture> m_f;
    std::unique_ptr<HomeViewModel> m_vm;
};

void TestHomeRepositories::initTestCase()
{
    KELVADON_REQUIRE_BACKEND(cfg);
    KELVADON_REQUIRE_HOSTING_STANDIN(standin);
    // Copied into members because the macro bindings are local to this function.
    m_config = cfg;
    m_standin = standin;
}

void TestHomeRepositories::init()
{
    m_f = std::make_unique<HomeFixture>();
    // A failed start fails init, and QTest then skips the test body.
    QVERIFY(m_f->start(m_config, *m_standin, u"home"_s));
    // reset takes ownership of the raw pointer the fixture returns.
    m_vm.reset(m_f->makeViewModel());
}

void TestHomeRepositories::cleanup()
{
    // The view model is released before the fixture that created it.
    m_vm.reset();
    m_f.reset();
}

void TestHomeRepositories::openingARecentEntryChecksItsAccount_data()
{
    // An empty refreshToken means the account gets none. needsAttention expects the account in
    // accountsNeedingAttention. tokenReplaced expects the stored token to differ from the row's
    // token.
    QTest::addColumn<Platform>("platform");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("refreshToken"); // "" for none
    QTest::addColumn<bool>("needsAttention");
    QTest::addColumn<bool>("tokenReplaced");

    const QString good = HomeFixture::githubToken(u"octo"_s);
    // Swaps the first four characters of the good token for "ghr_". This is the refresh token the
    // "refreshed" row expects to succeed, while "ghr_bad_1" is expected to be refused.
    const QString refresh = u"ghr_"_s + good.mid(4);
    QTest::newRow("github valid") << Platform::github << good << QString() << false << false;
    QTest::newRow("github expired, refreshed") << Platform::github << u"gho_revoked"_s << refresh << false << true;
    QTest::newRow("github expired, refresh refused")
        << Platform::github << u"gho_revoked"_s << u"ghr_bad_1"_s << true << false;
    QTest::newRow("github expired, no refresh token") << Platform::github << u"gho_revoked"_s << QString() << true
                                                      << false;
    QTest::newRow("bitbucket valid") << Platform::bitbucket << u"ATATT-good"_s << QString() << false << false;
    QTest::newRow("bitbucket refused") << Platform::bitbucket << u"bad-token"_s << QString() << true << false;
}

void TestHomeRepositories::openingARecentEntryChecksItsAccount()
{
    QFETCH(Platform, platform);
    QFETCH(QString, token);
    QFETCH(QString, refreshToken);
    QFETCH(bool, needsAttention);
    QFETCH(bool, tokenReplaced);

    // A GitHub account is built from the username and gets its token below. A Bitbucket account
    // takes the token and email directly.
    Account account = platform == Platform::github ? Account::createGithubAccount(u"octo"_s)
                                                   : Account::createBitbucketAccount(token, u"team@example.com"_s);
    account.username = platform == Platform::github ? u"octo"_s : u"team"_s;
    account.token = token;
    // Left unset when empty, so the "no refresh token" row really stores none.
    if (!refreshToken.isEmpty())
        account.refreshToken = refreshToken;
    await(m_f->storage->saveAccount(account));
    const QString accountName = account.getAccountName();
    // The account name ties this recent entry to the saved account. The host matches the platform.
    const auto link = m_f->addRecent(HomeFixture::freshUrl(platform == Platform::github ? u"github.com"_s
                                                                                       : u"bitbucket.org"_s),
                                     accountName, u"Checked"_s);
    QVERIFY(link);
    // Another repository opened later, so the checked one is not first.
    QVERIFY(m_f->addRecent(HomeFixture::freshUrl(), QString(), u"Later"_s));
    // Captured so the test can prove that opening moves lastOpenedAt forward.
    const QDateTime before = *await(m_f->parse->getUserRepositoryById(link->objectId()))->lastOpenedAt();

    await(m_vm->loadRecentRepositories());
    QCOMPARE(m_vm->recentRepositories().size(), 2);
    // "Later" was added second and sorts first, so index 1 is the entry under test.
    QCOMPARE(m_vm->recentRepositories().first().displayName, u"Later"_s);
    await(m_vm->openRecentRepository(m_vm->recentRepositories().at(1)));

    // It opens in every case, with the account as it is stored now.
    QVERIFY(m_vm->currentTab());
    QCOMPARE(m_vm->currentTab()->userRepository->objectId(), link->objectId());
    QVERIFY(m_vm->currentTab()->account);
    const QList<Account> stored = await(m_f->storage->getAccounts());
    QCOMPARE(stored.size(), 1);
    // The tab holds the token now in storage, so a refreshed token is both persisted and used.
    QCOMPARE(m_vm->currentTab()->account->token, stored.first().token);
    QCOMPARE(stored.first().token != token, tokenReplaced);
    if (tokenReplaced)
        QVERIFY(await(m_f->auth->verifyAccount(stored.first())));
    QCOMPARE(m_vm->accountsNeedingAttention().size(), needsAttention ? 1 : 0);
    if (needsAttention)
        QCOMPARE(m_vm->accountsNeedingAttention().first().getAccountName(), accountName);
    // The account is known, so no missing-account prompt is raised.
    QVERIFY(!m_vm->pendingMissingAccountName());

    // Marked opened, and the reloaded list puts it first.
    QVERIFY(*await(m_f->parse->getUserRepositoryById(link->objectId()))->lastOpenedAt() > before);
    // Opening reloads the list in memory, and the link now comes first.
    QCOMPARE(m_vm->recentRepositories().first().id, link->objectId());
}

void TestHomeRepositories::unknownAccountOpensWithoutOneAndAsksOnce()
{
    // No account with this name is saved, so initialize opens the entry without one and records a
    // pending prompt.
    const auto link = m_f->addRecent(HomeFixture::freshUrl(u"bitbucket.org"_s), u"ghost@bitbucket.org"_s);
    QVERIFY(link);
    await(m_vm->initialize());
    QVERIFY(!m_vm->isBusy());
    QVERIFY(m_vm->currentTab());
    QVERIFY(!m_vm->currentTab()->account);
    QCOMPARE(m_vm->pendingMissingAccountName(), std::optional<QString>(u"ghost@bitbucket.org"_s));
    QCOMPARE(m_vm->pendingMissingAccountPlatform(), std::optional<Platform>(Platform::bitbucket));

    // The prompt takes it once; the account it returns joins the tab.
    m_vm->acknowledgePendingMissingAccount();
    // Acknowledging clears the pending name, so the prompt is raised only once.
    QVERIFY(!m_vm->pendingMissingAccountName());
    Account ghost = Account::createBitbucketAccount(u"ATATT-x"_s, u"ghost@example.com"_s);
    ghost.username = u"ghost"_s;
    m_vm->resolveMissingAccount(ghost);
    // Username "ghost" on Bitbucket gives the account name the link was stored with, so it
    // attaches to the same tab.
    QCOMPARE(m_vm->currentTab()->account->getAccountName(), u"ghost@bitbucket.org"_s);
    QCOMPARE(m_vm->currentTab()->userRepository->objectId(), link->objectId());
}

void TestHomeRepositories::twelveOpenedGiveTheTenNewest()
{
    // Adds r0 to r11, each opened as it is added. The false flag means no local path is kept.
    for (int i = 0; i < 12; ++i)
        await(m_vm->addRepository(std::nullopt, u"r%1"_s.arg(i), false, HomeFixture::freshUrl(), u"/tmp/x"_s));
    // The list keeps the ten newest, so r11 comes first, r2 last, and r0 and r1 drop out.
    QCOMPARE(m_vm->recentRepositories().size(), 10);
    QCOMPARE(m_vm->recentRepositories().first().displayName, u"r11"_s);
    QCOMPARE(m_vm->recentRepositories().last().displayName, u"r2"_s);
    QCOMPARE(m_vm->currentTab()->userRepository->displayName(), u"r11"_s);
    // The flag was off: no local path is stored.
    QCOMPARE(m_vm->currentTab()->userRepository->localPath(), QString());
    QCOMPARE(m_vm->titleName(), std::optional<QString>(u"r11"_s));
}

void TestHomeRepositories::closingTakesItOffTheRecentList()
{
    // With the flag on, the local path is stored, as the next check shows.
    await(m_vm->addRepository(std::nullopt, u"Closing"_s, true, HomeFixture::freshUrl(), u"/home/me/closing"_s));
    QVERIFY(m_vm->currentTab());
    QCOMPARE(m_vm->currentTab()->userRepository->localPath(), u"/home/me/closing"_s);
    const QString id = m_vm->currentTab()->userRepository->objectId();
    // Nav index and display name override are set here so the test can show that closing resets
    // both.
    m_vm->setNoTabsNavIndex(2);
    m_vm->updateDisplayName(u"Edited"_s);

    await(m_vm->closeRepository());
    QVERIFY(!m_vm->currentTab());
    QVERIFY(!m_vm->displayNameOverride());
    QCOMPARE(m_vm->noTabsNavIndex(), 0);
    QCOMPARE(m_vm->titleName(), std::nullopt);
    // The list in memory stays until the next load, which no longer has it.
    QCOMPARE(m_vm->recentRepositories().size(), 1);
    await(m_vm->loadRecentRepositories());
    QVERIFY(m_vm->recentRepositories().isEmpty());
    // The link itself is kept.
    QVERIFY(await(m_f->parse->getUserRepositoryById(id)));
}

void TestHomeRepositories::vanishedRecordOpensNothing()
{
    // Saved and loaded first so the entry can be kept after its record is deleted.
    const auto gone = m_f->addRecent(HomeFixture::freshUrl(), QString(), u"Gone"_s);
    QVERIFY(gone);
    await(m_vm->loadRecentRepositories());
    const RecentRepository entry = m_vm->recentRepositories().first();
    // Opens "Kept", which stays current when the stale entry fails to open.
    await(m_vm->addRepository(std::nullopt, u"Kept"_s, false, HomeFixture::freshUrl(), QString()));
    QVERIFY(await(m_f->parse->deleteUserRepository(*gone)));

    await(m_vm->openRecentRepository(entry));
    QCOMPARE(m_vm->currentTab()->userRepository->displayName(), u"Kept"_s);
    // Removing it from the list finds nothing either.
    QVERIFY(!await(m_vm->removeFromRecentList(entry)));
}

void TestHomeRepositories::reviewFromAnotherRepositorySwitchesToIt()
{
    // Both accounts are saved, so each platform has one to pick in the last part of the test.
    Account bitbucket = Account::createBitbucketAccount(u"ATATT-good"_s, u"team@example.com"_s);
    bitbucket.username = u"team"_s;
    Account github = Account::createGithubAccount(u"octo"_s);
    github.token = HomeFixture::githubToken(u"octo"_s);
    await(m_f->storage->saveAccounts({github, bitbucket}));

    const QString known = HomeFixture::freshUrl();
    const auto link = m_f->addRecent(known, github.getAccountName(), u"Known"_s);
    QVERIFY(link);
    await(m_vm->initialize());
    // Makes some other repository current, so the review must switch tabs.
    await(m_vm->addRepository(std::nullopt, u"Current"_s, false, HomeFixture::freshUrl(), QString()));
    QCOMPARE(m_vm->currentTab()->userRepository->displayName(), u"Current"_s);

    // A review of the known repository, its URL spelled another way.
    ParseRepository repository;
    // Adds surrounding spaces, upper case and a ".git/" suffix. It still matches the known link,
    // so URL comparison ignores these.
    repository.setUrl(u"  "_s + known.toUpper() + u".git/ "_s);
    QVERIFY(!m_vm->isCurrentRepository(repository));
    // The version counts open requests, so the UI can react even to a repeated review id.
    const int version = m_vm->pendingReviewVersion();
    QVERIFY(await(m_vm->openRepositoryFromParseRepo(repository, u"rev1"_s)));
    QCOMPARE(m_vm->currentTab()->userRepository->objectId(), link->objectId());
    QCOMPARE(m_vm->currentTab()->account->getAccountName(), github.getAccountName());
    QCOMPARE(m_vm->pendingReviewId(), std::optional<QString>(u"rev1"_s));
    QCOMPARE(m_vm->pendingReviewVersion(), version + 1);
    QVERIFY(m_vm->isCurrentRepository(repository));
    // The same review again still counts as a new request.
    QVERIFY(await(m_vm->openRepositoryFromParseRepo(repository, u"rev1"_s)));
    QCOMPARE(m_vm->pendingReviewVersion(), version + 2);

    // A repository the user never opened: added with the account of its
    // platform and its last path segment as the name.
    const QString unknown = HomeFixture::freshUrl(u"bitbucket.org"_s) + u"/Thing.git"_s;
    repository.setUrl(unknown);
    QVERIFY(await(m_vm->openRepositoryFromParseRepo(repository, u"rev2"_s)));
    QVERIFY(m_vm->currentTab()->userRepository);
    QCOMPARE(m_vm->currentTab()->userRepository->displayName(), u"Thing"_s);
    QCOMPARE(m_vm->currentTab()->account->getAccountName(), bitbucket.getAccountName());
    QCOMPARE(m_vm->recentRepositories().first().displayName, u"Thing"_s);
}

void TestHomeRepositories::removingARepositoryKeepsItsReviews()
{
    await(m_vm->addRepository(std::nullopt, u"Doomed"_s, false, HomeFixture::freshUrl(), QString()));
    QVERIFY(m_vm->currentTab());
    // Copied because removeRepository clears the tab that holds it.
    const ParseUserRepository link = *m_vm->currentTab()->userRepository;
    ParseReview review;
    review.setTitle(u"Keep me"_s);
    // The review points at the same repository as the link, so removal could reach it.
    review.setRepo(*link.repository());
    review.setUser(*m_f->parse->currentUser());
    QVERIFY(await(m_f->parse->client()->save(review)).ok());
    QVERIFY(!review.objectId().isEmpty());

    await(m_vm->removeRepository());
    QVERIFY(!m_vm->currentTab());
    QCOMPARE(m_vm->noTabsNavIndex(), 0);
    QVERIFY(m_vm->recentRepositories().isEmpty());
    // The link is deleted, unlike closeRepository, which keeps it.
    QVERIFY(!await(m_f->parse->getUserRepositoryById(link.objectId())));
    const auto reread = await(m_f->parse->client()->get(ParseReview::kClassName, review.objectId()));
    QVERIFY(reread.ok());
    QCOMPARE(ParseReview(reread.value()).title(), u"Keep me"_s);
    // Nothing to remove without a tab.
    await(m_vm->removeRepository());
    QVERIFY(!m_vm->currentTab());
}

void TestHomeRepositories::sidebarAndDialogEventsAreTracked()
{
    // Indices 1, 2 and 0 are expected as Accounts, Settings and Welcome, in that order.
    m_vm->setNoTabsNavIndex(1);
    m_vm->setNoTabsNavIndex(2);
    m_vm->setNoTabsNavIndex(0);
    m_vm->trackOpenRepository();
    await(m_f->analytics->flush());
    QStringList seen;
    // Events from other sources are skipped. Order across requests and within each body is kept.
    for (const auto &request : m_f->analyticsStandIn->received("/track")) {
        for (const QJsonValue &event : request.body) {
            const QJsonObject e = event.toObject();
            const QString name = e.value(u"event"_s).toString();
            if (name == u"Sidebar Clicked"_s)
                seen.append(name + u':' + e.value(u"properties"_s).toObject().value(u"item"_s).toString());
            else if (name == u"Open Repository Clicked"_s)
                seen.append(name);
        }
    }
    QCOMPARE(seen, QStringList({u"Sidebar Clicked:Accounts"_s, u"Sidebar Clicked:Settings"_s,
                                u"Sidebar Clicked:Welcome"_s, u"Open Repository Clicked"_s}));
}

// Runs with a QCoreApplication, since no widgets are needed.
QTEST_GUILESS_MAIN(TestHomeRepositories)
#include "tst_homerepositories.moc"
