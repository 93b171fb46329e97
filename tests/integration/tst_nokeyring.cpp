// Without a usable keyring the store must say so, never answer "nothing
// stored" and never fall back to plain files. ctest runs this with a
// session bus address that leads nowhere.
#include "storage/securestorageservice.h"
#include "testbackend.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace kelvadon;

class TestNoKeyring : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyOperationRaisesAClearError();
};

void TestNoKeyring::everyOperationRaisesAClearError()
{
    SecureStorageService storage(createKeychainBackend(u"KelvadonTests"_s));
    const auto expectError = [](auto &&operation, const char *what) {
        try {
            operation();
        } catch (const StorageError &e) {
            QVERIFY2(e.message().startsWith(u"The system keyring cannot be used: No D-Bus session"_s),
                     qPrintable(e.message()));
            return;
        }
        QFAIL(what);
    };
    expectError([&] { test::await(storage.getString(u"app_theme_mode"_s)); }, "a read must raise");
    expectError([&] { test::await(storage.saveString(u"app_theme_mode"_s, u"dark"_s)); }, "a write must raise");
    expectError([&] { test::await(storage.remove(u"app_theme_mode"_s)); }, "a removal must raise");
}

QTEST_GUILESS_MAIN(TestNoKeyring)
#include "tst_nokeyring.moc"
