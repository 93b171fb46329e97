// Repository records and the recent list against the live local backend.
#include "backend/parseservice.h"
#include "storage/securestorageservice.h"
#include "testbackend.h"

#include <QTest>
#include <QUuid>

using namespace Qt::StringLiterals;
using namespace kelvadon;
using kelvadon::test::await;

// initTestCase signs up two accounts that every slot shares. Each slot then logs in its own
// services over the same keyring, so links made in earlier slots are still present in later ones.
class TestRepositories : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void nobodySignedInGetsEmptyResults();
    void addingReusesTheSharedRecord();
    void recentListHoldsTheTenNewest();
    void repositoryUsersAreOtherPeopleOnce();
    void removingALinkKeepsTheRepository();

private:
    // Returns null when login fails, so callers can QVERIFY the pointer before using it.
    std::unique_ptr<ParseService> signedIn(const QString &email)
    {
        auto s = std::make_unique<ParseService>(*m_storage, m_config);
        await(s->initialize());
        return await(s->login(email, test::TestBackend::password())) ? std::move(s) : nullptr;
    }
    // A random 32-hex-digit path, so each call names a repository that no earlier run or slot has
    // used.
    QString freshUrl() const { return u"https://github.com/kelvadon-test/"_s + QUuid::createUuid().toString(QUuid::Id128); }

    parse::ParseConfig m_config;
    std::unique_ptr<SecureStorageService> m_storage;
    QString m_me, m_other;
};

void TestRepositories::initTestCase()
{
    KELVADON_REQUIRE_BACKEND(cfg);
    m_config = cfg;
    m_storage = std::make_unique<SecureStorageService>(
        createKeychainBackend(u"KelvadonTests-"_s + QUuid::createUuid().toString(QUuid::Id128)));
    // This service only creates the two accounts; it is never logged in.
    ParseService s(*m_storage, m_config);
    await(s.initialize());
    m_me = test::TestBackend::uniqueEmail(u"repo-me"_s);
    m_other = test::TestBackend::uniqueEmail(u"repo-other"_s);
    await(s.signUp(m_me, test::TestBackend::password(), u"Me"_s));
    await(s.signUp(m_other, test::TestBackend::password(), u"Other Person"_s));
}

// With nobody signed in, the queries return empty results and addRepository returns an empty
// optional instead of throwing.
void TestRepositories::nobodySignedInGetsEmptyResults()
{
    ParseService s(*m_storage, m_config);
    await(s.initialize());
    QVERIFY(await(s.getRecentUserRepositories()).isEmpty());
    QVERIFY(!await(s.addRepository(u"a@github.com"_s, u"x"_s, freshUrl())));
    QVERIFY(await(s.getRepositoryUsers(ParseRepository(ParseObject(u"Repository"_s, u"abc"_s)))).isEmpty());
}

void TestRepositories::addingReusesTheSharedRecord()
{
    auto me = signedIn(m_me);
    auto other = signedIn(m_other);
    QVERIFY(me && other);
    const QString url = freshUrl();
    // The link is added with a ".git" suffix, and the shared record is later read back without it.
    const auto mine = await(me->addRepository(u"octo@github.com"_s, u"Hello"_s, url + u".git"_s, u"/home/me/hello"_s));
    QVERIFY(mine);
    // Another user adds it by another spelling of the same URL.
    const QString path = QUrl(url).path();
    // This spelling differs from the first in scheme, user info, host case, explicit port,
    // trailing slash, query and fragment, yet it must resolve to the same shared Repository
    // record.
    const auto theirs = await(other->addRepository(u"hubot@github.com"_s, u"Hi"_s,
                                                   u"http://someone@GitHub.com:443"_s + path + u"/?tab=code#readme"_s));
    QVERIFY(theirs);
    QCOMPARE(theirs->repository()->objectId(), mine->repository()->objectId());

    const auto reread = await(me->getUserRepositoryById(mine->objectId()));
    QVERIFY(reread);
    QCOMPARE(reread->repository()->url(), url);
    QCOMPARE(reread->displayName(), u"Hello"_s);
    QCOMPARE(reread->accountName(), u"octo@github.com"_s);
    QCOMPARE(reread->localPath(), u"/home/me/hello"_s);
    // A newly added link has no lastOpenedAt until updateLastOpenedAt is called on it.
    QVERIFY(!reread->lastOpenedAt());
}

void TestRepositories::recentListHoldsTheTenNewest()
{
    auto me = signedIn(m_me);
    QVERIFY(me);
    QStringList openedOrder;
    QList<ParseUserRepository> links;
    // Twelve links are each opened right after they are added. Prepending keeps openedOrder newest
    // first, so after the loop it starts with the ids of link 11, then link 10.
    for (int i = 0; i < 12; ++i) {
        auto link = await(me->addRepository(u"octo@github.com"_s, u"repo %1"_s.arg(i), freshUrl()));
        QVERIFY(link);
        QVERIFY(await(me->updateLastOpenedAt(*link)));
        links.append(*link);
        openedOrder.prepend(link->objectId());
    }
    auto recentIds = [&] {
        QStringList ids;
        for (const auto &l : await(me->getRecentUserRepositories()))
            ids.append(l.objectId());
        return ids;
    };
    const QStringList recent = recentIds();
    // The list is capped at ten, so links 0 and 1 and anything opened in earlier slots fall off.
    QCOMPARE(recent.size(), 10);
    // Newest first; earlier tests' links are older and fall off too.
    QCOMPARE(recent, openedOrder.mid(0, 10));
    // Entries come back with their repository fully loaded, not as bare pointers.
    QVERIFY(!await(me->getRecentUserRepositories()).first().repository()->isPointerOnly());

    // Closing drops a link from the list; reopening brings it to the top.
    QVERIFY(await(me->closeUserRepository(links[11])));
    QVERIFY(!recentIds().contains(links[11].objectId()));
    // With two of the twelve now off the list, older opened links fill it back up to ten.
    QVERIFY(await(me->clearLastOpenedAt(links[10])));
    QCOMPARE(recentIds().size(), 10); // the two oldest come back in
    // Opening a closed link again makes it the newest entry.
    QVERIFY(await(me->updateLastOpenedAt(links[11])));
    QCOMPARE(recentIds().first(), links[11].objectId());
}

void TestRepositories::repositoryUsersAreOtherPeopleOnce()
{
    auto me = signedIn(m_me);
    auto other = signedIn(m_other);
    QVERIFY(me && other);
    const QString url = freshUrl();
    const auto mine = await(me->addRepository(u"octo@github.com"_s, u"R"_s, url));
    QVERIFY(mine);
    const ParseRepository repository = *mine->repository();
    // The caller's own link is never counted among the repository's users.
    QVERIFY(await(me->getRepositoryUsers(repository)).isEmpty());

    // Two links from the other user and another from this user still yield one entry: each other
    // person appears once, and the caller is left out.
    QVERIFY(await(other->addRepository(u"hubot@github.com"_s, u"R1"_s, url)));
    QVERIFY(await(other->addRepository(u"hubot@github.com"_s, u"R2"_s, url)));
    QVERIFY(await(me->addRepository(u"octo@github.com"_s, u"R again"_s, url)));
    const auto users = await(me->getRepositoryUsers(repository));
    QCOMPARE(users.size(), 1);
    const ParseUser person = *users[0].user();
    QCOMPARE(person.objectId(), other->currentUser()->objectId());
    // Other users' names and avatars are readable, their e-mail is not.
    QCOMPARE(person.displayName(), u"Other Person"_s);
    // Another user's e-mail comes back empty, while the display name is readable.
    QCOMPARE(person.email(), QString());
}

void TestRepositories::removingALinkKeepsTheRepository()
{
    auto me = signedIn(m_me);
    QVERIFY(me);
    const QString url = freshUrl();
    const auto link = await(me->addRepository(u"octo@github.com"_s, u"Gone"_s, url));
    QVERIFY(link);
    // Deleting a link removes only that user's link. The shared Repository stays findable by URL
    // and keeps its objectId.
    QVERIFY(await(me->deleteUserRepository(*link)));
    QVERIFY(!await(me->getUserRepositoryById(link->objectId())));
    const auto shared = await(me->findRepositoryByUrl(url));
    QVERIFY(shared);
    QCOMPARE(shared->objectId(), link->repository()->objectId());
}

QTEST_GUILESS_MAIN(TestRepositories)
#include "tst_repositories.moc"
