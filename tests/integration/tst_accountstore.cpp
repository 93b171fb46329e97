// Connected hosting accounts in the real keyring, scoped by backend user.
#include "backend/parseservice.h"
#include "storage/securestorageservice.h"
#include "testbackend.h"

#include <QJsonDocument>
#include <QTest>
#include <QUuid>

using namespace Qt::StringLiterals;
using namespace kelvadon;
using kelvadon::test::await;

namespace {
// Only the token is set; every other field keeps createGithubAccount's defaults.
Account github(const QString &user, const QString &token)
{
    Account a = Account::createGithubAccount(user);
    a.token = token;
    return a;
}
// Renders "name=token" per account, so one comparison checks order, names and tokens together.
QStringList describe(const QList<Account> &accounts)
{
    QStringList out;
    for (const Account &a : accounts)
        out.append(a.getAccountName() + u'=' + a.token);
    return out;
}
} // namespace

class TestAccountStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void storedFormIsExact();
    void savingReplacesBySameNameOnly();
    void unreadableListIsNeverOverwritten();
    void accountsBelongToTheSignedInUser();

private:
    // Recreated by init before each test.
    std::unique_ptr<SecureStorageService> m_storage;
};

void TestAccountStore::init()
{
    // A keyring entry name of its own per test: nothing leaks between them.
    m_storage = std::make_unique<SecureStorageService>(
        createKeychainBackend(u"KelvadonTests-"_s + QUuid::createUuid().toString(QUuid::Id128)));
}

// Accounts are stored as a JSON array under "accounts". Each object has a fixed key set, enums are
// written as "Type.member" strings, and unset optional fields are written as JSON null rather than
// left out.
void TestAccountStore::storedFormIsExact()
{
    Account bitbucket = Account::createBitbucketAccount(u"ATATT-1"_s, u"team@example.com"_s);
    bitbucket.username = u"team"_s;
    Account gh = github(u"octo"_s, u"gho_1"_s);
    gh.refreshToken = u"ghr_1"_s;
    gh.avatarUrl = u"https://avatars.example/octo.png"_s;
    await(m_storage->saveAccounts({bitbucket, gh}));

    const auto text = await(m_storage->getString(u"accounts"_s));
    QVERIFY(text);
    const QJsonArray stored = QJsonDocument::fromJson(text->toUtf8()).array();
    QCOMPARE(stored.size(), 2);
    const QJsonObject first = stored[0].toObject();
    // QJsonObject::keys() returns the keys sorted, so this alphabetical list pins down the exact
    // key set.
    QCOMPARE(first.keys(), (QStringList{u"authentication"_s, u"avatarUrl"_s, u"email"_s, u"platform"_s,
                                       u"refreshToken"_s, u"token"_s, u"username"_s}));
    QCOMPARE(first[u"platform"_s].toString(), u"Platform.bitbucket"_s);
    QCOMPARE(first[u"authentication"_s].toString(), u"Authentication.basic"_s);
    QVERIFY(first[u"refreshToken"_s].isNull() && first[u"avatarUrl"_s].isNull());
    QCOMPARE(stored[1].toObject()[u"platform"_s].toString(), u"Platform.github"_s);
    QCOMPARE(stored[1].toObject()[u"authentication"_s].toString(), u"Authentication.oauth2"_s);

    // Older entries without "email", and member names we do not know.
    await(m_storage->saveString(u"accounts"_s, uR"([{"platform":"Platform.gitlab","authentication":"Authentication.magic",
        "username":"old","token":"t","refreshToken":null,"avatarUrl":null}])"_s));
    // On reading back, the missing email reads as empty, "Platform.gitlab" and
    // "Authentication.magic" read as github and oauth2, and a null refreshToken reads as absent.
    const auto read = await(m_storage->getAccounts());
    QCOMPARE(read.size(), 1);
    QCOMPARE(read[0].email, QString());
    QCOMPARE(read[0].platform, Platform::github);
    QCOMPARE(read[0].authentication, Authentication::oauth2);
    QVERIFY(!read[0].refreshToken);
}

// saveAccount replaces only an entry with the same account name, which includes the host. So octo
// on GitHub and octo on Bitbucket are kept apart, and the replaced entry moves to the end.
void TestAccountStore::savingReplacesBySameNameOnly()
{
    Account bitbucketOcto = Account::createBitbucketAccount(u"bb"_s, u"octo@example.com"_s);
    bitbucketOcto.username = u"octo"_s;
    await(m_storage->saveAccount(github(u"octo"_s, u"gho_old"_s)));
    await(m_storage->saveAccount(github(u"hubot"_s, u"gho_h"_s)));
    await(m_storage->saveAccount(bitbucketOcto));
    await(m_storage->saveAccount(github(u"octo"_s, u"gho_new"_s)));
    // The replaced account moves to the end; the Bitbucket one of the same
    // user name is another account.
    QCOMPARE(describe(await(m_storage->getAccounts())),
             (QStringList{u"hubot@github.com=gho_h"_s, u"octo@bitbucket.org=bb"_s, u"octo@github.com=gho_new"_s}));
}

// Three broken forms are tried: truncated JSON, an object instead of an array, and a token of the
// wrong type. Each must make both reading and saving throw StorageError and leave the stored text
// untouched, so a save never drops accounts it could not read.
void TestAccountStore::unreadableListIsNeverOverwritten()
{
    for (const QString &broken : {u"[{\"username\":\"octo\",\"tok"_s, u"{\"username\":\"octo\"}"_s,
                                  u"[{\"username\":\"octo\",\"token\":7}]"_s}) {
        await(m_storage->saveString(u"accounts"_s, broken));
        QVERIFY_THROWS_EXCEPTION(StorageError, await(m_storage->getAccounts()));
        QVERIFY_THROWS_EXCEPTION(StorageError, await(m_storage->saveAccount(github(u"new"_s, u"gho_n"_s))));
        QCOMPARE(await(m_storage->getString(u"accounts"_s)), std::optional<QString>(broken));
    }
    // The last broken text is still stored here, so getAccounts throws and the catch checks the
    // wording of its message.
    try {
        await(m_storage->getAccounts());
    } catch (const StorageError &e) {
        // The reason must not quote the stored text: it holds tokens.
        QVERIFY2(!e.message().contains(u"octo"_s), qPrintable(e.message()));
        QVERIFY(e.message().startsWith(u"The stored Git accounts cannot be read"_s));
    }

    // Setting it aside keeps the old text and starts afresh.
    await(m_storage->setAsideUnreadableAccounts());
    // Once set aside, the list reads as empty and saving works again.
    QVERIFY(await(m_storage->getAccounts()).isEmpty());
    await(m_storage->saveAccount(github(u"new"_s, u"gho_n"_s)));
    QCOMPARE(await(m_storage->getAccounts()).size(), 1);
}

// The key follows the signed-in user of ParseService, which is built over the same storage:
// "accounts" while nobody is signed in, and "accounts_" plus the user's objectId otherwise. Each
// user therefore sees only their own list, and the unscoped list returns after logout.
void TestAccountStore::accountsBelongToTheSignedInUser()
{
    KELVADON_REQUIRE_BACKEND(cfg);
    ParseService parse(*m_storage, cfg);
    await(parse.initialize());
    const QString alice = test::TestBackend::uniqueEmail(u"alice"_s);
    const QString bob = test::TestBackend::uniqueEmail(u"bob"_s);
    await(parse.signUp(alice, test::TestBackend::password(), u"Alice"_s));
    await(parse.signUp(bob, test::TestBackend::password(), u"Bob"_s));

    // Nobody signed in: the unscoped key.
    await(m_storage->saveAccount(github(u"anon"_s, u"gho_a"_s)));

    QVERIFY(await(parse.login(alice, test::TestBackend::password())));
    const QString aliceId = parse.currentUser()->objectId();
    // Alice's scope starts empty even though the unscoped list already holds an account.
    QVERIFY(await(m_storage->getAccounts()).isEmpty());
    await(m_storage->saveAccount(github(u"alice-gh"_s, u"gho_alice"_s)));
    await(parse.logout());

    QVERIFY(await(parse.login(bob, test::TestBackend::password())));
    QVERIFY(await(m_storage->getAccounts()).isEmpty());
    await(m_storage->saveAccount(github(u"bob-gh"_s, u"gho_bob"_s)));
    await(parse.logout());

    QVERIFY(await(parse.login(alice, test::TestBackend::password())));
    QCOMPARE(describe(await(m_storage->getAccounts())), QStringList{u"alice-gh@github.com=gho_alice"_s});
    QVERIFY(await(m_storage->getString(u"accounts_"_s + aliceId)));
    await(parse.logout());
    QCOMPARE(describe(await(m_storage->getAccounts())), QStringList{u"anon@github.com=gho_a"_s});
}

QTEST_GUILESS_MAIN(TestAccountStore)
#include "tst_accountstore.moc"
