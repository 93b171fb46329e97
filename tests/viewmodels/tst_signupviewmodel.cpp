// Sign-up rules and messages that need no live backend.
#include "backend/parseservice.h"
#include "memorystorage.h"
#include "recordingnavigation.h"
#include "scriptedserver.h"
#include "services/analyticsservice.h"
#include "services/ipaddressservice.h"
#include "signupviewmodel.h"
#include "storage/securestorageservice.h"
#include "testbackend.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace kelvadon;
using QCoro::waitFor;

namespace {
// Counts dialogs instead of showing them, so tests can assert that no dialog appeared.
class NoDialogs final : public DialogService {
public:
    QCoro::Task<> showMessageDialog(QString, QString, QString) override
    {
        ++shown;
        co_return;
    }
    int shown = 0;
};
} // namespace

class TestSignupViewModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void passwordRules_data();
    void passwordRules();
    void mismatchIsReportedBeforeRulesAndSendsNothing();
    void refusalDropsLeadingException();

private:
    // Builds a view model with a fixed name and email, so only the two password fields vary
    // between cases.
    std::unique_ptr<SignupViewModel> make(const QString &password, const QString &confirm);

    // Records every request it receives; an empty request list proves that a case sent nothing.
    test::ScriptedHttpServer m_server;
    std::unique_ptr<SecureStorageService> m_storage;
    std::unique_ptr<ParseService> m_parse;
    std::unique_ptr<IpAddressService> m_ip;
    std::unique_ptr<AnalyticsService> m_analytics;
    test::RecordingNavigation m_navigation;
    NoDialogs m_dialogs;
};

// Qt Test calls this before each test function and each data row, so each case gets fresh storage,
// backend and analytics. The navigation and dialog recorders are long-lived members, so they are
// reset by hand.
void TestSignupViewModel::init()
{
    // Secrets are kept in memory, so no system keychain is touched.
    m_storage = std::make_unique<SecureStorageService>(std::make_unique<test::MemorySecrets>());
    parse::ParseConfig config;
    config.appId = u"app"_s;
    config.clientKey = u"key"_s;
    config.serverUrl = m_server.url();
    config.liveQueryUrl = QUrl(u"ws://127.0.0.1:9/parse"_s);
    m_parse = std::make_unique<ParseService>(*m_storage, config);
    // Initialisation is awaited before any view model is built on this service.
    waitFor(m_parse->initialize());
    m_ip = std::make_unique<IpAddressService>(QUrl(u"http://127.0.0.1:9/"_s));
    m_analytics = std::make_unique<AnalyticsService>(*m_ip, *m_storage, AnalyticsSettings{});
    m_navigation.routes.clear();
    m_dialogs.shown = 0;
}

std::unique_ptr<SignupViewModel> TestSignupViewModel::make(const QString &password, const QString &confirm)
{
    auto vm = std::make_unique<SignupViewModel>(*m_parse, *m_analytics, m_navigation, m_dialogs);
    vm->setDisplayName(u"Ada"_s);
    vm->setEmail(u"ada@example.test"_s);
    vm->setPassword(password);
    vm->setConfirmPassword(confirm);
    return vm;
}

void TestSignupViewModel::passwordRules_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message"); // empty: accepted
    // Length is checked before character kinds: seven characters that include every kind still get
    // the length message.
    QTest::newRow("seven, all kinds") << u"Abcde1x"_s << u"Password must be at least 8 characters"_s;
    QTest::newRow("eight lower-case") << u"abcdefgh"_s << u"Password must contain at least one uppercase letter"_s;
    QTest::newRow("upper and digits") << u"ABCDEFG1"_s << u"Password must contain at least one lowercase letter"_s;
    QTest::newRow("both cases, no digit") << u"abcdEFGH"_s << u"Password must contain at least one digit"_s;
    // Letters outside A–Z do not count as upper case, and digits outside 0–9 do not count as
    // digits, even though Unicode classes them that way.
    QTest::newRow("non-ASCII letters do not count")
        << u"\u00C4\u00D6\u00DCabcd1"_s << u"Password must contain at least one uppercase letter"_s;
    QTest::newRow("non-ASCII digits do not count")
        << u"Abcdefg\u0663"_s << u"Password must contain at least one digit"_s;
    // The password is eight characters only because its spaces count; it passes because nothing
    // trims it.
    QTest::newRow("spaces kept, not trimmed") << u" Abc1   "_s << QString();
    QTest::newRow("accepted") << u"Abcdefg1"_s << QString();
    QTest::newRow("symbols allowed") << u"Ab1!@#$%"_s << QString();
}

void TestSignupViewModel::passwordRules()
{
    QFETCH(QString, password);
    QFETCH(QString, message);
    const auto problem = SignupViewModel::passwordProblem(password);
    // `value_or` maps "no problem" to an empty string, which matches the empty message of the
    // accepted rows.
    QCOMPARE(problem.value_or(QString()), message);
    // Accepted passwords stop here, because a full signup would reach the scripted server, which
    // has no queued reply for them.
    if (message.isEmpty())
        return;
    // Through the view model, a refused password sends nothing.
    auto vm = make(password, password);
    waitFor(vm->signup());
    QCOMPARE(vm->message(), std::optional<QString>(message));
    QVERIFY(m_server.requests().isEmpty());
    QVERIFY(!vm->isBusy());
}

void TestSignupViewModel::mismatchIsReportedBeforeRulesAndSendsNothing()
{
    // `"short"` would also fail the length rule, but the mismatch is reported instead, so the
    // match check comes first.
    auto vm = make(u"short"_s, u"other"_s);
    // `canSignup` ignores whether the passwords match; clearing the display name is what turns it
    // false.
    QVERIFY(vm->canSignup());
    waitFor(vm->signup());
    QCOMPARE(vm->message(), std::optional<QString>(u"Passwords do not match"_s));
    QVERIFY(m_server.requests().isEmpty());

    vm->setDisplayName(QString());
    QVERIFY(!vm->canSignup());
}

void TestSignupViewModel::refusalDropsLeadingException()
{
    // The server refuses with code 141 and an error text prefixed with `"Exception: "`.
    m_server.enqueue({test::ScriptedHttpServer::http(400, R"({"code":141,"error":"Exception: Name taken"})"), true,
                      false});
    auto vm = make(u"Abcdefg1"_s, u"Abcdefg1"_s);
    waitFor(vm->signup());
    // The shown message is that error text with the leading `"Exception: "` removed.
    QCOMPARE(vm->message(), std::optional<QString>(u"Name taken"_s));
    QVERIFY(!vm->isBusy());
    // After a refusal the entered email stays, no dialog is shown and no route is pushed, so the
    // user stays on the form.
    QCOMPARE(vm->email(), u"ada@example.test"_s);
    QCOMPARE(m_dialogs.shown, 0);
    QVERIFY(m_navigation.routes.isEmpty());
}

QTEST_GUILESS_MAIN(TestSignupViewModel)
#include "tst_signupviewmodel.moc"
