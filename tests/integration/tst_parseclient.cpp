// The REST client against the live local backend.
#include "backend/records.h"
#include "parse/parseclient.h"
#include "testbackend.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QUuid>

using namespace Qt::StringLiterals;

using namespace kelvadon;
using namespace kelvadon::parse;
using QCoro::waitFor;

class TestParseClient : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void logInRefusesWrongPasswordAndKeepsNobody();
    void logInPersistsSessionForTheNextRun();
    void recordsRoundTripThroughEveryQueryClause();
    void refusalsAreErrorsNotCrashes();
    void uploadedFilesCanBeLoaded();

private:
    std::unique_ptr<ParseClient> signedInClient();

    ParseConfig m_config;
    QString m_email;
};

void TestParseClient::initTestCase()
{
    KELVADON_REQUIRE_BACKEND(cfg);
    m_config = cfg;
    m_email = test::TestBackend::uniqueEmail(u"client"_s);
    ParseClient anonymous(m_config, std::make_shared<test::MemorySessionStore>());
    // Creates the account through the signUp cloud function. On failure the server's message is
    // shown.
    const auto created = waitFor(anonymous.callFunction(
        u"signUp"_s, QJsonObject{{u"email"_s, m_email},
                                              {u"password"_s, test::TestBackend::password()},
                                              {u"displayName"_s, u"Client Tester"_s}}));
    QVERIFY2(created.ok(), qPrintable(created.ok() ? QString() : created.error().message));
}

std::unique_ptr<ParseClient> TestParseClient::signedInClient()
{
    auto client = std::make_unique<ParseClient>(m_config, std::make_shared<test::MemorySessionStore>());
    const auto user = waitFor(client->logIn(m_email, test::TestBackend::password()));
    return user.ok() ? std::move(client) : nullptr;
}

void TestParseClient::logInRefusesWrongPasswordAndKeepsNobody()
{
    // The store is kept so the test can check that a failed login wrote nothing to it.
    auto store = std::make_shared<test::MemorySessionStore>();
    ParseClient client(m_config, store);
    const auto result = waitFor(client.logIn(m_email, u"wrong-Password-1"_s));
    QVERIFY(!result.ok());
    QCOMPARE(result.error().code, 101); // Parse: invalid username/password
    // The HTTP status is checked alongside the error code.
    QCOMPARE(result.error().httpStatus, 404);
    QVERIFY(!client.currentUser());
    QVERIFY(!store->data);
}

void TestParseClient::logInPersistsSessionForTheNextRun()
{
    auto store = std::make_shared<test::MemorySessionStore>();
    QString userId;
    {
        ParseClient first(m_config, store);
        const auto user = waitFor(first.logIn(m_email, test::TestBackend::password()));
        QVERIFY(user.ok());
        QCOMPARE(user->email(), m_email);
        // The username is the email address.
        QCOMPARE(user->username(), m_email);
        QCOMPARE(user->displayName(), u"Client Tester"_s);
        QVERIFY(!user->sessionToken().isEmpty());
        userId = user->objectId();
    }
    ParseClient second(m_config, store);
    // Restoring reads the stored session. As the stale case below shows, it does not check the
    // session with the server.
    const auto restored = waitFor(second.restoreSession());
    QVERIFY(restored);
    QCOMPARE(restored->objectId(), userId);
    // The restored session really authenticates.
    const auto me = waitFor(second.request("GET", u"users/me"_s));
    QVERIFY(me.ok());
    QCOMPARE(me->toObject().value(u"objectId"_s).toString(), userId);

    // Copied before logOut empties the store.
    const QByteArray savedSession = *store->data;
    QVERIFY(waitFor(second.logOut()).ok());
    QVERIFY(!second.currentUser());
    QVERIFY(!store->data);
    // The server ended that session too: a copy kept elsewhere is useless.
    auto stale = std::make_shared<test::MemorySessionStore>();
    stale->data = savedSession;
    ParseClient third(m_config, stale);
    const auto staleUser = waitFor(third.restoreSession());
    // The stale session still restores, and it fails only when a request reaches the server.
    QVERIFY(staleUser);
    const auto refused = waitFor(third.request("GET", u"users/me"_s));
    QVERIFY(!refused.ok());
    QCOMPARE(refused.error().code, 209); // Parse: invalid session token
}

void TestParseClient::recordsRoundTripThroughEveryQueryClause()
{
    auto client = signedInClient();
    QVERIFY(client);
    const ParseUser me = *client->currentUser();
    // The tag makes the repository URLs unique to this run.
    const QString tag = QUuid::createUuid().toString(QUuid::Id128);

    // Three repositories and one link of ours to each.
    QList<ParseRepository> repos;
    for (int i = 0; i < 3; ++i) {
        ParseRepository repo;
        repo.setUrl(u"https://github.com/kelvadon-test/%1-%2"_s.arg(tag).arg(i));
        QVERIFY(waitFor(client->save(repo)).ok());
        // A successful save fills in the objectId and createdAt and clears the dirty flag.
        QVERIFY(!repo.objectId().isEmpty() && repo.createdAt() && !repo.isDirty());
        repos.append(repo);

        ParseUserRepository link;
        link.setUser(me);
        link.setRepository(repo);
        link.setDisplayName(u"repo %1 ✓"_s.arg(i));
        // Link 1 gets no lastOpenedAt. Links 0 and 2 get now and now plus two minutes, so link 2
        // is newest.
        if (i != 1)
            link.setLastOpenedAt(QDateTime::currentDateTimeUtc().addSecs(i * 60));
        QVERIFY(waitFor(client->save(link)).ok());
    }

    // Limits results to this user's links to the three new repositories, so other data on the
    // backend cannot change the counts.
    auto linksQuery = [&] {
        ParseQuery q(ParseUserRepository::kClassName);
        q.whereEqualTo(u"user"_s, me)
            .whereContainedIn(u"repository"_s,
                              QJsonArray{repos[0].toPointer(), repos[1].toPointer(), repos[2].toPointer()});
        return q;
    };

    // Existence, descending order and include.
    auto recent = linksQuery();
    recent.whereExists(u"lastOpenedAt"_s).orderByDescending(u"lastOpenedAt"_s)
        .include(u"repository"_s);
    const auto opened = waitFor(client->find(recent));
    QVERIFY2(opened.ok(), qPrintable(opened.ok() ? QString() : opened.error().message));
    // Two, because link 1 has no lastOpenedAt.
    QCOMPARE(opened->size(), 2);
    const ParseUserRepository newest((*opened)[0]);
    QCOMPARE(newest.displayName(), u"repo 2 ✓"_s);
    QCOMPARE(newest.repository()->url(), repos[2].url()); // included, not just a pointer

    // Non-existence; a pointer that was not included carries only its id.
    auto closed = linksQuery();
    closed.whereDoesNotExist(u"lastOpenedAt"_s);
    const auto closedLinks = waitFor(client->find(closed));
    QVERIFY(closedLinks.ok());
    QCOMPARE(closedLinks->size(), 1);
    QVERIFY(ParseUserRepository(closedLinks->first()).repository()->isPointerOnly());

    // Inequality, date comparison, limit and count.
    auto others = linksQuery();
    // Excludes link 0. The createdAt bound of now plus ten minutes matches every link. Ascending
    // order with limit 1 leaves link 1, created before link 2, while the count ignores the limit
    // and gives 2.
    others.whereNotEqualTo(u"displayName"_s, u"repo 0 ✓"_s)
        .whereLessThan(u"createdAt"_s, QDateTime::currentDateTimeUtc().addSecs(600))
        .orderByAscending(u"createdAt"_s)
        .setLimit(1);
    const auto limited = waitFor(client->find(others));
    QVERIFY(limited.ok());
    QCOMPARE(limited->size(), 1);
    QCOMPARE(ParseUserRepository(limited->first()).displayName(), u"repo 1 ✓"_s);
    QCOMPARE(waitFor(client->count(others)).valueOr(-1), 2);
    auto future = linksQuery();
    // A bound one day in the past matches none of the new links. valueOr(-1) keeps a failed count
    // from passing as 0.
    future.whereLessThan(u"createdAt"_s, QDateTime::currentDateTimeUtc().addDays(-1));
    QCOMPARE(waitFor(client->count(future)).valueOr(-1), 0);

    // Update, unset and delete.
    ParseUserRepository link(opened->first());
    // Clearing must remove the field on the server, which the reread checks.
    link.clearLastOpenedAt();
    link.setAccountName(u"octo@github.com"_s);
    QVERIFY(waitFor(client->save(link)).ok());
    const auto reread = waitFor(client->get(ParseUserRepository::kClassName, link.objectId()));
    QVERIFY(reread.ok());
    QCOMPARE(ParseUserRepository(*reread).accountName(), u"octo@github.com"_s);
    QVERIFY(!ParseUserRepository(*reread).lastOpenedAt());

    QVERIFY(waitFor(client->remove(link)).ok());
    const auto gone = waitFor(client->get(ParseUserRepository::kClassName, link.objectId()));
    QVERIFY(!gone.ok());
    // A deleted record answers with the same not-found code as a wrong password.
    QCOMPARE(gone.error().code, 101);
}

void TestParseClient::refusalsAreErrorsNotCrashes()
{
    // Without a session nothing is readable.
    ParseClient anonymous(m_config, std::make_shared<test::MemorySessionStore>());
    // The anonymous client has no session, so the server refuses the read.
    const auto denied = waitFor(anonymous.find(ParseQuery(ParseReview::kClassName)));
    QVERIFY(!denied.ok());
    QVERIFY(denied.error().httpStatus >= 400);
    QVERIFY(!denied.error().message.isEmpty());

    auto client = signedInClient();
    QVERIFY(client);
    // Clients cannot invent classes or fields.
    ParseObject invented(u"NoSuchClass"_s);
    invented.setString(u"x"_s, u"y"_s);
    const auto created = waitFor(client->save(invented));
    QVERIFY(!created.ok());
    // A refused save leaves the object new, without an id.
    QVERIFY(invented.isNew());
    ParseRepository repo;
    repo.setString(u"inventedField"_s, u"y"_s);
    QVERIFY(!waitFor(client->save(repo)).ok());

    // Ids with path characters stay inside their path segment.
    const auto odd = waitFor(client->get(ParseReview::kClassName, u"../users/me"_s));
    QVERIFY(!odd.ok());
    // Code 101, not a user object, shows the id stayed in its path segment and was not resolved to
    // users/me.
    QCOMPARE(odd.error().code, 101);
}

void TestParseClient::uploadedFilesCanBeLoaded()
{
    auto client = signedInClient();
    QVERIFY(client);
    QByteArray png("\x89PNG\r\n\x1a\n fake image bytes", 26);
    const auto file = waitFor(client->uploadFile(u"avatar.png"_s, png, u"image/png"_s));
    QVERIFY2(file.ok(), qPrintable(file.ok() ? QString() : file.error().message));
    // Only the ending is checked, because the server may put its own prefix on the stored name.
    QVERIFY(file->name.endsWith(QLatin1String("avatar.png")));

    QNetworkAccessManager nam;
    // Downloaded with a plain network manager without a session, so the URL must be loadable on
    // its own. The bytes must match exactly.
    QNetworkReply *reply = nam.get(QNetworkRequest(QUrl(file->url)));
    waitFor(qCoro(reply).waitForFinished());
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(reply->readAll(), png);
    reply->deleteLater();
}

QTEST_GUILESS_MAIN(TestParseClient)
#include "tst_parseclient.moc"
