// The secure store against the real system keyring (scripts/test runs a
// throwaway one in a private D-Bus session).
#include "storage/securestorageservice.h"

#include <QCoroTask>
#include <QTest>
#include <QUuid>

using namespace Qt::StringLiterals;

using namespace kelvadon;

// All runs use the same keyring service name, but m_prefix (32 hex digits and an underscore) puts
// each run's keys apart.
class TestSecureStorage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void roundTripsMissingAndRemovedKeys();
    void userScopeNamesPerUserKeys();

private:
    std::unique_ptr<SecureStorageService> m_storage;
    QString m_prefix;
};

void TestSecureStorage::initTestCase()
{
    m_storage = std::make_unique<SecureStorageService>(createKeychainBackend(u"KelvadonTests"_s));
    m_prefix = QUuid::createUuid().toString(QUuid::Id128) + QLatin1Char('_');
}

void TestSecureStorage::roundTripsMissingAndRemovedKeys()
{
    using QCoro::waitFor;
    SecureStorageService &s = *m_storage;
    const QString key = m_prefix + u"theme"_s;
    // Any StorageError becomes one test failure that carries the keyring's message, instead of an
    // exception escaping the slot.
    try {
        QVERIFY(!waitFor(s.getString(key)));

        // Non-ASCII text, quotes and JSON check that values are stored byte for byte.
        const QString value = u"dark ✓ ünïcødé \"quoted\" {\"json\": [1]}"_s;
        waitFor(s.saveString(key, value));
        QCOMPARE(waitFor(s.getString(key)), std::optional<QString>(value));

        // Saving to an existing key replaces its value.
        waitFor(s.saveString(key, u"light"_s));
        QCOMPARE(waitFor(s.getString(key)), std::optional<QString>(u"light"_s));

        // An empty text is stored, not confused with "absent".
        waitFor(s.saveString(key, QString()));
        const auto empty = waitFor(s.getString(key));
        QVERIFY(empty.has_value() && empty->isEmpty());

        waitFor(s.remove(key));
        QVERIFY(!waitFor(s.getString(key)));
        // Removing a key that is already gone must not throw.
        waitFor(s.remove(key)); // removing what is gone is fine
    } catch (const StorageError &e) {
        QFAIL(qPrintable(u"keyring unavailable: "_s + e.message()));
    }
}

void TestSecureStorage::userScopeNamesPerUserKeys()
{
    SecureStorageService &s = *m_storage;
    // Without a user the key is unchanged. With "u42" it becomes "accounts_u42", and an empty user
    // id behaves like no user.
    QCOMPARE(s.scopedKey(u"accounts"_s), u"accounts"_s);
    s.setUserId(u"u42"_s);
    QCOMPARE(s.scopedKey(u"accounts"_s), u"accounts_u42"_s);
    s.setUserId(QString());
    QCOMPARE(s.scopedKey(u"accounts"_s), u"accounts"_s);
    // Only nullopt is checked here to leave userId empty.
    s.setUserId(std::nullopt);
    QVERIFY(!s.userId());
}

QTEST_GUILESS_MAIN(TestSecureStorage)
#include "tst_securestorage.moc"
