// ParseService with the real keyring and the live local backend.
#include "backend/parseservice.h"
#include "scriptedserver.h"
#include "storage/securestorageservice.h"
#include "testbackend.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

using namespace Qt::StringLiterals;

using namespace kelvadon;
using kelvadon::test::await;
using QCoro::waitFor;

// Runs each slot against the live backend and a keyring named for this run. QTest runs the slots
// in declaration order, and that order matters here: the first slot signs up m_email, and the
// later slots log in with it.
class TestParseService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void signUpCreatesAccountOrCarriesRefusal();
    void signUpRefusalWithoutMessage();
    void loginScopesStorageAndSurvivesRestart();
    void logoutClearsScopeAndIsSilentWhenRepeated();
    void initializeTwiceKeepsOneConnection();
    void resetPasswordForUnknownAddressCompletes();

private:
    // Blocks on initialize() before handing the service out, so anything initialize restores from
    // the shared keyring is already in place when a test first inspects the service.
    std::unique_ptr<ParseService> makeService(const parse::ParseConfig &c)
    {
        auto s = std::make_unique<ParseService>(*m_storage, c);
        waitFor(s->initialize());
        return s;
    }
    parse::ParseConfig m_config;
    std::unique_ptr<SecureStorageService> m_storage;
    QString m_email;
};

void TestParseService::initTestCase()
{
    KELVADON_REQUIRE_BACKEND(cfg);
    // Keeps the configuration for every slot; signUpRefusalWithoutMessage copies it and changes
    // only the server address.
    m_config = cfg;
    // A keyring service name of its own per run: runs never see each other.
    m_storage = std::make_unique<SecureStorageService>(
        createKeychainBackend(u"KelvadonTests-"_s + QUuid::createUuid().toString(QUuid::Id128)));
    // One address serves the whole run: it is created by the sign-up slot and reused by the login,
    // logout, initialize and reset slots.
    m_email = test::TestBackend::uniqueEmail(u"service"_s);
}

void TestParseService::signUpCreatesAccountOrCarriesRefusal()
{
    auto service = makeService(m_config);
    // A fresh address is expected to be accepted on its first sign-up.
    await(service->signUp(m_email, test::TestBackend::password(), u"Service Tester"_s));
    // Sign-up does not sign the new user in.
    QVERIFY(!service->currentUser());

    // The same address again must throw BackendException. Matching a case-insensitive substring
    // keeps the test independent of the backend's exact wording.
    try {
        await(service->signUp(m_email, test::TestBackend::password(), u"Again"_s));
        QFAIL("a second sign-up with the same e-mail must be refused");
    } catch (const BackendException &e) {
        QVERIFY2(e.message().contains(u"already"_s, Qt::CaseInsensitive), qPrintable(e.message()));
    }
    try {
        // A three-letter password must be refused with a message that mentions the password.
        await(service->signUp(test::TestBackend::uniqueEmail(u"weak"_s), u"abc"_s,
                                u"Weak"_s));
        QFAIL("a weak password must be refused");
    } catch (const BackendException &e) {
        QVERIFY2(e.message().contains(u"password"_s, Qt::CaseInsensitive), qPrintable(e.message()));
    }
}

void TestParseService::signUpRefusalWithoutMessage()
{
    test::ScriptedHttpServer server;
    // The scripted reply is a 400 whose error text is empty, so the message the test expects can
    // only come from the service's own fallback wording.
    server.enqueue({test::ScriptedHttpServer::http(400, R"({"code":141,"error":""})"), true, false});
    parse::ParseConfig c = m_config;
    c.serverUrl = server.url();
    auto service = makeService(c);
    try {
        await(service->signUp(u"a@b.test"_s, u"x"_s, u"y"_s));
        QFAIL("the refusal must raise");
    } catch (const BackendException &e) {
        QCOMPARE(e.message(), u"Failed to create account."_s);
    }
}

void TestParseService::loginScopesStorageAndSurvivesRestart()
{
    QString userId;
    {
        auto service = makeService(m_config);
        QSignalSpy changed(service.get(), &ParseService::userChanged);
        // A wrong password must not throw. login returns false and records lastError, leaves no
        // current user, emits no userChanged, and leaves the storage unscoped.
        QVERIFY(!waitFor(service->login(m_email, u"Wrong-password-9"_s)));
        QVERIFY(!service->currentUser());
        QVERIFY(service->lastError());
        QCOMPARE(changed.size(), 0);
        QVERIFY(!m_storage->userId());

        // A good login emits userChanged exactly once and scopes the storage to the user's
        // objectId. For example, an id of "abc" turns scopedKey("accounts") into "accounts_abc".
        QVERIFY(waitFor(service->login(m_email, test::TestBackend::password())));
        QCOMPARE(changed.size(), 1);
        userId = service->currentUser()->objectId();
        QCOMPARE(m_storage->scopedKey(u"accounts"_s), u"accounts_"_s + userId);
        // The session lives in the keyring, not in a file.
        const auto stored = waitFor(m_storage->getString(u"parse_session"_s));
        // The check uses contains rather than equality, so the keyring entry may hold more than
        // the bare token.
        QVERIFY(stored && stored->contains(service->currentUser()->sessionToken()));
    }
    // Clearing the scope before building the second service proves the restore derives it again
    // from the keyring, rather than keeping what the first service set.
    m_storage->setUserId(std::nullopt);
    // A new run restores the sign-in without asking the backend.
    auto service = makeService(m_config);
    QSignalSpy changed(service.get(), &ParseService::userChanged);
    // Restoring counts as a sign-in: userChanged fires once and the storage is scoped to the same
    // user as before.
    QVERIFY(waitFor(service->userLoggedIn()));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(service->currentUser()->objectId(), userId);
    QCOMPARE(m_storage->userId(), std::optional<QString>(userId));
}

void TestParseService::logoutClearsScopeAndIsSilentWhenRepeated()
{
    auto service = makeService(m_config);
    QVERIFY(waitFor(service->login(m_email, test::TestBackend::password())));
    // The spy is attached after login, so it counts only what logout emits.
    QSignalSpy changed(service.get(), &ParseService::userChanged);
    waitFor(service->logout());
    QCOMPARE(changed.size(), 1);
    QVERIFY(!service->currentUser());
    QVERIFY(!m_storage->userId());
    // Logout deletes the session entry from the keyring, so userLoggedIn no longer finds a sign-in
    // to restore.
    QVERIFY(!waitFor(m_storage->getString(u"parse_session"_s)));
    QVERIFY(!waitFor(service->userLoggedIn()));

    // A second logout with nobody signed in must emit nothing.
    changed.clear();
    waitFor(service->logout());
    QCOMPARE(changed.size(), 0);
}

void TestParseService::initializeTwiceKeepsOneConnection()
{
    auto service = makeService(m_config);
    parse::ParseClient *client = service->client();
    parse::LiveQueryClient *live = service->liveQuery();
    // A repeated initialize must keep the same client and live-query objects. Pointer equality
    // shows no second connection was made.
    waitFor(service->initialize());
    QCOMPARE(service->client(), client);
    QCOMPARE(service->liveQuery(), live);
    // The expected count pins how many classes initialize registers, so registering another class
    // means updating this number.
    QCOMPARE(client->registeredClassCount(), 9);
    // create by name returns an object of that class, which shows the registration took effect.
    QCOMPARE(client->create(u"ReviewAnnotation"_s).className(), u"ReviewAnnotation"_s);
    // The connection still works.
    QVERIFY(waitFor(service->login(m_email, test::TestBackend::password())));
    waitFor(service->logout());
}

void TestParseService::resetPasswordForUnknownAddressCompletes()
{
    // The local backend writes its mail into a folder instead of sending it.
    const QString dataDir = qEnvironmentVariable("KELVADON_BACKEND_DATA");
    // The slot fails, rather than skipping, when the mail folder is unknown.
    QVERIFY2(!dataDir.isEmpty(), "KELVADON_BACKEND_DATA is not set (run through scripts/test)");
    const QDir mail(dataDir + u"/mail"_s);
    // Counts files in the mail folder whose names match "*<address>.eml" and whose content
    // includes the reset subject line. Two such files give 2.
    auto resetMailsTo = [&mail](const QString &address) {
        int n = 0;
        for (const QString &name : mail.entryList({u"*"_s + address + u".eml"_s}, QDir::Files)) {
            QFile f(mail.filePath(name));
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains("Subject: Password Reset"))
                ++n;
        }
        return n;
    };

    auto service = makeService(m_config);
    const QString nobody = test::TestBackend::uniqueEmail(u"nobody"_s);
    // An unknown address must complete without raising. It is sent before m_email's request, so
    // its mail is checked only after the known address's mail has appeared.
    waitFor(service->resetPassword(nobody));
    waitFor(service->resetPassword(m_email));
    // QTRY_COMPARE polls until the file turns up or the timeout runs out, since the mail is
    // written after resetPassword returns.
    QTRY_COMPARE(resetMailsTo(m_email), 1);
    QCOMPARE(resetMailsTo(nobody), 0);
    QVERIFY(!service->currentUser());
}

QTEST_GUILESS_MAIN(TestParseService)
#include "tst_parseservice.moc"
