// ThemeService and SidebarService on the real keyring.
#include "services/sidebarservice.h"
#include "services/themeservice.h"
#include "storage/securestorageservice.h"
#include "testbackend.h"

#include <QSignalSpy>
#include <QTest>
#include <QUuid>

using namespace Qt::StringLiterals;
using namespace kelvadon;
using kelvadon::test::await;

// Each slot gets an empty keyring, because QTest calls init() before every slot.
class TestPreferences : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void storedThemeIsRead_data();
    void storedThemeIsRead();
    void darkModeIsStoredAndSurvivesRestart();
    void sidebarToggleTwiceReturns();

private:
    std::unique_ptr<SecureStorageService> m_storage;
};

void TestPreferences::init()
{
    // A keyring service name of its own per test: nothing left from before.
    m_storage = std::make_unique<SecureStorageService>(
        createKeychainBackend(u"KelvadonPrefTests-"_s + QUuid::createUuid().toString(QUuid::Id128)));
}

void TestPreferences::storedThemeIsRead_data()
{
    // A null string means the key is never written, which differs from storing an empty text.
    QTest::addColumn<QString>("stored"); // null: no key
    QTest::addColumn<bool>("dark");
    QTest::newRow("absent") << QString() << false;
    QTest::newRow("dark") << u"dark"_s << true;
    QTest::newRow("light") << u"light"_s << false;
    // The capitals and padded rows show that only the exact lowercase text "dark" selects dark
    // mode; anything else reads as light.
    QTest::newRow("capitals") << u"DARK"_s << false;
    QTest::newRow("padded") << u" dark"_s << false;
}

void TestPreferences::storedThemeIsRead()
{
    QFETCH(QString, stored);
    QFETCH(bool, dark);
    if (!stored.isNull())
        await(m_storage->saveString(ThemeService::kKey, stored));
    ThemeService theme(*m_storage);
    QSignalSpy changed(&theme, &ThemeService::changed);
    await(theme.initialize());
    QCOMPARE(theme.isDarkMode(), dark);
    // initialize emits changed exactly once, even when no key is stored.
    QCOMPARE(changed.size(), 1);
}

void TestPreferences::darkModeIsStoredAndSurvivesRestart()
{
    {
        ThemeService theme(*m_storage);
        await(theme.initialize());
        // The spy is created after initialize, so only the emission from setDarkMode is counted.
        QSignalSpy changed(&theme, &ThemeService::changed);
        await(theme.setDarkMode(true));
        QVERIFY(theme.isDarkMode());
        QCOMPARE(changed.size(), 1);
        QCOMPARE(await(m_storage->getString(ThemeService::kKey)), std::optional<QString>(u"dark"_s));
    }
    ThemeService restarted(*m_storage);
    await(restarted.initialize());
    QVERIFY(restarted.isDarkMode());
    // Turning dark mode off stores "light" rather than removing the key.
    await(restarted.setDarkMode(false));
    QCOMPARE(await(m_storage->getString(ThemeService::kKey)), std::optional<QString>(u"light"_s));
}

void TestPreferences::sidebarToggleTwiceReturns()
{
    SidebarService sidebar(*m_storage);
    await(sidebar.initialize());
    QVERIFY(!sidebar.isCollapsed());
    await(sidebar.toggleCollapsed());
    QVERIFY(sidebar.isCollapsed());
    // The collapsed state is stored as the text "true" or "false".
    QCOMPARE(await(m_storage->getString(SidebarService::kKey)), std::optional<QString>(u"true"_s));
    await(sidebar.toggleCollapsed());
    QVERIFY(!sidebar.isCollapsed());
    QCOMPARE(await(m_storage->getString(SidebarService::kKey)), std::optional<QString>(u"false"_s));

    // After two toggles the stored value is "false", so a new service starts expanded.
    SidebarService restarted(*m_storage);
    await(restarted.initialize());
    QVERIFY(!restarted.isCollapsed());
}

QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
