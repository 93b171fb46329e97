// The whole start-up: registry, root window, routes and themes, against the
// live local backend and the real keyring.
#include "analyticsstandin.h"
#include "appstart.h"
#include "backend/parseservice.h"
#include "githubbrowserapp.h"
#include "navigation/router.h"
#include "registry/serviceregistry.h"
#include "services/analyticsservice.h"
#include "services/themeservice.h"
#include "setuplocator.h"
#include "storage/securestorageservice.h"
#include "testbackend.h"
#include "views/home/homeview.h"
#include "views/home/shellwidgets.h"
#include "views/login/loginview.h"
#include "views/startup/startupview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QUuid>

using namespace Qt::StringLiterals;
using namespace kelvadon;
using kelvadon::test::await;

class TestStartup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void storedSessionGoesHomeAfterTheWait();
    void themeSwitchesLiveAndSurvivesRestart();

private:
    // A registry as main() fills it, on this run's keyring entries.
    std::unique_ptr<ServiceRegistry> makeRegistry();
    // Awaits startApplication until it has filled the window pointer, then hands ownership of that
    // window to the caller.
    std::unique_ptr<GitHubBrowserApp> startApp(ServiceRegistry &registry);

    // config is set once in initTestCase; keychainService is replaced before every test, so each
    // test starts with empty keyring entries.
    BackendSettings m_backend;
    // Collects the analytics requests the app posts. It is replaced in init() and dropped in
    // cleanup(), so received() counts start at zero in every test.
    std::unique_ptr<test::AnalyticsStandIn> m_standIn;
};

void TestStartup::initTestCase()
{
    KELVADON_REQUIRE_BACKEND(cfg);
    // The backend connection is shared by all tests; only the keyring service name differs between
    // them.
    m_backend.config = cfg;
}

void TestStartup::init()
{
    // A random Id128 suffix gives each test its own keyring entries, so a session or theme stored
    // by one test cannot change how the next one starts.
    m_backend.keychainService = u"KelvadonStartupTests-"_s + QUuid::createUuid().toString(QUuid::Id128);
    m_standIn = std::make_unique<test::AnalyticsStandIn>();
}

void TestStartup::cleanup()
{
    m_standIn.reset();
}

std::unique_ptr<ServiceRegistry> TestStartup::makeRegistry()
{
    AnalyticsSettings analytics;
    analytics.projectToken = u"0123456789abcdef0123456789abcdef"_s;
    analytics.trackUrl = m_standIn->trackUrl();
    analytics.engageUrl = m_standIn->engageUrl();
    analytics.ipEchoUrl = m_standIn->ipUrl();
    auto registry = std::make_unique<ServiceRegistry>();
    // setupLocator fills the registry the same way main() does, so the tests exercise the real
    // service wiring.
    setupLocator(*registry, m_backend, analytics);
    return registry;
}

std::unique_ptr<GitHubBrowserApp> TestStartup::startApp(ServiceRegistry &registry)
{
    std::unique_ptr<GitHubBrowserApp> window;
    await(startApplication(registry, window));
    return window;
}

void TestStartup::storedSessionGoesHomeAfterTheWait()
{
    // A unique address lets every run sign up a new user on the shared live backend.
    const QString email = test::TestBackend::uniqueEmail(u"startup"_s);
    {
        auto registry = makeRegistry();
        // Checks that the generic StorageService and the SecureStorageService are the same object,
        // so whatever the app stores goes to the keyring.
        QCOMPARE(static_cast<void *>(&registry->get<StorageService>()),
                 static_cast<void *>(static_cast<StorageService *>(&registry->get<SecureStorageService>())));
        auto &parse = registry->get<ParseService>();
        await(parse.initialize());
        await(parse.signUp(email, test::TestBackend::password(), u"Start Tester"_s));
        // The login stores its session under this test's keyring name. When the scope ends the
        // registry is destroyed, and only the keyring carries the session into the next start.
        QVERIFY(await(parse.login(email, test::TestBackend::password())));
    }

    // A new run finds the stored session.
    auto registry = makeRegistry();
    // The clock starts before startApp, so the elapsed time covers the whole start-up up to the
    // home route.
    QElapsedTimer clock;
    clock.start();
    auto window = startApp(*registry);
    Router &router = window->router();
    // Even with a stored session, the first page is the start-up view on "/".
    QCOMPARE(router.currentRoute(), u"/"_s);
    QVERIFY(qobject_cast<StartupView *>(router.currentPage()));
    QTRY_COMPARE_WITH_TIMEOUT(router.currentRoute(), u"/home-view"_s, 15000);
    // The start-up view stays on screen for at least 500 ms before home appears. If the check
    // fails, the message prints the measured milliseconds.
    QVERIFY2(clock.elapsed() >= 500, qPrintable(QString::number(clock.elapsed())));
    auto *home = qobject_cast<HomeView *>(router.currentPage());
    QVERIFY(home);
    // Accounts shows who is signed in, and signs out.
    QTest::mouseClick(home->noRepositorySidebar()->item(1), Qt::LeftButton);
    // QTRY because the user's name fills in asynchronously after the Accounts entry is clicked.
    QTRY_COMPARE(home->findChild<QLabel *>(u"userName"_s)->text(), u"Start Tester"_s);
    // For looking at the page: KELVADON_UI_GRAB_DIR=<folder>.
    if (const QString dir = qEnvironmentVariable("KELVADON_UI_GRAB_DIR"); !dir.isEmpty())
        window->grab().save(dir + u"/home.png"_s);

    auto &analytics = registry->get<AnalyticsService>();
    // Analytics identifies the run by the signed-in user's backend objectId.
    QCOMPARE(analytics.distinctId(), registry->get<ParseService>().currentUser()->objectId());
    await(analytics.flush());
    // After the flush, exactly one /track request must have arrived. Its first body entry is the
    // "App Opened" event.
    QTRY_COMPARE(m_standIn->received("/track").size(), 1);
    const QJsonObject opened = m_standIn->received("/track").first().body.first().toObject();
    QCOMPARE(opened.value(u"event"_s).toString(), u"App Opened"_s);
    const QJsonObject props = opened.value(u"properties"_s).toObject();
    // One property pair per screen the platform reports.
    const auto screens = QGuiApplication::screens();
    QVERIFY(!screens.isEmpty());
    const QSize first = screens.first()->size();
    // The first screen's size is sent as "WxH". For example, a 1920 by 1080 screen gives
    // "1920x1080".
    QCOMPARE(props.value(u"monitor1Size"_s).toString(), u"%1x%2"_s.arg(first.width()).arg(first.height()));
    QCOMPARE(props.value(u"monitor1Dpr"_s).toDouble(), screens.first()->devicePixelRatio());
    // No pair exists beyond the screens reported. With two screens, "monitor3Size" must be absent.
    QVERIFY(!props.contains(u"monitor%1Size"_s.arg(screens.size() + 1)));

    // Signing out leads to sign-in, and so does the next start.
    QTest::mouseClick(home->findChild<QPushButton *>(u"signOut"_s), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(router.currentRoute(), u"/login-view"_s, 15000);
    QVERIFY(qobject_cast<LoginView *>(router.currentPage()));
    // The window is destroyed before the registry, since it was built on that registry's services.
    window.reset();
    registry.reset();

    // A new registry on the same keyring name ends on sign-in. This shows that signing out removed
    // the stored session.
    auto next = makeRegistry();
    auto nextWindow = startApp(*next);
    QTRY_COMPARE_WITH_TIMEOUT(nextWindow->router().currentRoute(), u"/login-view"_s, 15000);
}

void TestStartup::themeSwitchesLiveAndSurvivesRestart()
{
    // The dark theme's window colour, fully opaque.
    const QColor darkPage = QColor::fromRgba(0xFF0D1117);
    {
        auto registry = makeRegistry();
        auto window = startApp(*registry);
        // A fresh keyring name means no stored choice, so the first start is light, with a white
        // window.
        QCOMPARE(qApp->palette().color(QPalette::Window), QColor(Qt::white));
        // The choice is persisted under this test's keyring name. The second start below reads it
        // back.
        await(registry->get<ThemeService>().setDarkMode(true));
        // Applied at once, to the page on screen too.
        QCOMPARE(qApp->palette().color(QPalette::Window), darkPage);
        QCOMPARE(window->router().currentPage()->palette().color(QPalette::Window), darkPage);
        QCOMPARE(qApp->palette().color(QPalette::Base), QColor::fromRgba(0xFF161B22));
        // Nobody signed in: start-up ends on the sign-in screen.
        QTRY_COMPARE_WITH_TIMEOUT(window->router().currentRoute(), u"/login-view"_s, 15000);
    }
    auto registry = makeRegistry();
    auto window = startApp(*registry);
    // The restarted services report dark mode, and the palette is dark before anything is
    // switched.
    QVERIFY(registry->get<ThemeService>().isDarkMode());
    QCOMPARE(qApp->palette().color(QPalette::Window), darkPage);
    // Switching back to light restores the white window at once.
    await(registry->get<ThemeService>().setDarkMode(false));
    QCOMPARE(qApp->palette().color(QPalette::Window), QColor(Qt::white));
    QTRY_COMPARE_WITH_TIMEOUT(window->router().currentRoute(), u"/login-view"_s, 15000);
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
