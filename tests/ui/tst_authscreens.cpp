// The sign-in and sign-up screens, driven through their widgets, against
// the live local backend, the real keyring and the analytics stand-in.
#include "analyticsstandin.h"
#include "backend/parseservice.h"
#include "dialogs/messagedialog.h"
#include "loginviewmodel.h"
#include "recordingnavigation.h"
#include "services/analyticsservice.h"
#include "services/ipaddressservice.h"
#include "sessionhooks.h"
#include "signupviewmodel.h"
#include "storage/securestorageservice.h"
#include "testbackend.h"
#include "views/login/loginview.h"
#include "views/signup/signupview.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUuid>

using namespace Qt::StringLiterals;
using namespace kelvadon;
using QCoro::waitFor;

// Qt Test calls initTestCase once, then init, the test function and cleanup for each slot in
// declaration order. signInWrongThenRightPassword relies on that order to reuse the account that
// signUpRefusalsThenAccountCreated created.
class TestAuthScreens : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void signUpRefusalsThenAccountCreated();
    void signInWrongThenRightPassword();
    void forgotPassword_data();
    void forgotPassword();

private:
    // Searches all descendants of view by object name and stops the whole run with qFatal when
    // none is found, so a renamed widget fails at once instead of as a null dereference further
    // on.
    template<typename T>
    static T *child(QWidget *view, const QString &name)
    {
        auto *w = view->findChild<T *>(name);
        if (!w)
            qFatal("no widget named %s", qPrintable(name));
        return w;
    }
    // Clears the field first, so each call replaces its text rather than appending to it. It then
    // sends the text as key presses, so the view reacts as it would to typing.
    static void type(QWidget *view, const QString &name, const QString &text)
    {
        auto *edit = child<QLineEdit>(view, name);
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    // Hidden text counts as no message: a label not visible within the view yields an empty
    // string. Comparing with QString() therefore checks that nothing is shown, even if the label
    // still holds old text.
    static QString message(QWidget *view)
    {
        auto *label = child<QLabel>(view, u"message"_s);
        return label->isVisibleTo(view) ? label->text() : QString();
    }
    // Returns the first visible MessageDialog among the application's top-level widgets, or null,
    // which lets QTRY_VERIFY poll until the dialog appears.
    static MessageDialog *openDialog()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<MessageDialog *>(w); d && d->isVisible())
                return d;
        return nullptr;
    }
    QStringList trackedEvents() const;
    LoginView *makeLogin();
    SignupView *makeSignup();

    parse::ParseConfig m_config;
    std::unique_ptr<SecureStorageService> m_storage;
    std::unique_ptr<ParseService> m_parse;
    std::unique_ptr<test::AnalyticsStandIn> m_standIn;
    std::unique_ptr<IpAddressService> m_ip;
    std::unique_ptr<AnalyticsService> m_analytics;
    std::unique_ptr<WidgetDialogService> m_dialogs;
    test::RecordingNavigation m_navigation;
    SessionHooks m_hooks;
    // Calls of the notification hook and of navigation, in the order they happened, appended by
    // the callbacks set in init.
    QStringList m_order;
    // One address for the whole run, made in initTestCase, so the sign-in test signs in to the
    // account the sign-up test created.
    QString m_email;
};

void TestAuthScreens::initTestCase()
{
    KELVADON_REQUIRE_BACKEND(cfg);
    m_config = cfg;
    m_email = test::TestBackend::uniqueEmail(u"screens"_s);
}

void TestAuthScreens::init()
{
    // Each test gets a keychain backend under a name holding a new UUID, so no test works under a
    // name an earlier test used.
    m_storage = std::make_unique<SecureStorageService>(
        createKeychainBackend(u"KelvadonScreenTests-"_s + QUuid::createUuid().toString(QUuid::Id128)));
    m_parse = std::make_unique<ParseService>(*m_storage, m_config);
    waitFor(m_parse->initialize());
    m_standIn = std::make_unique<test::AnalyticsStandIn>();
    m_ip = std::make_unique<IpAddressService>(m_standIn->ipUrl());
    AnalyticsSettings settings;
    settings.projectToken = u"0123456789abcdef0123456789abcdef"_s;
    settings.trackUrl = m_standIn->trackUrl();
    settings.engageUrl = m_standIn->engageUrl();
    settings.ipEchoUrl = m_standIn->ipUrl();
    m_analytics = std::make_unique<AnalyticsService>(*m_ip, *m_storage, settings);
    waitFor(m_analytics->initialize());
    m_dialogs = std::make_unique<WidgetDialogService>([] { return nullptr; });
    // The navigation recorder and the hooks are members kept across tests, so their route list and
    // the order log are emptied here and their callbacks set again.
    m_navigation.routes.clear();
    m_order.clear();
    // Both callbacks append to the same list, which lets the sign-in test check that notifications
    // started before the home route opened.
    m_navigation.onReplace = [this](const QString &route) { m_order << u"navigate "_s + route; };
    m_hooks.startNotifications = [this] { m_order << u"notifications"_s; };
}

// Destroys in reverse order of construction: analytics was built on the IP service and storage,
// and parse on storage, so each goes before what it uses.
void TestAuthScreens::cleanup()
{
    m_analytics.reset();
    m_ip.reset();
    m_standIn.reset();
    m_parse.reset();
    m_storage.reset();
}

QStringList TestAuthScreens::trackedEvents() const
{
    waitFor(m_analytics->flush());
    QStringList names;
    for (const auto &request : m_standIn->received("/track"))
        for (const auto &event : request.body)
            names << event.toObject().value(u"event"_s).toString();
    return names;
}

// The caller keeps the returned view in a unique_ptr; a fixed size and show() give the widgets
// real geometry for the mouse clicks.
LoginView *TestAuthScreens::makeLogin()
{
    auto *view = new LoginView(new LoginViewModel(*m_parse, *m_analytics, m_navigation, m_hooks));
    view->resize(800, 700);
    view->show();
    return view;
}

SignupView *TestAuthScreens::makeSignup()
{
    auto *view = new SignupView(new SignupViewModel(*m_parse, *m_analytics, m_navigation, *m_dialogs));
    view->resize(800, 800);
    view->show();
    return view;
}

void TestAuthScreens::signUpRefusalsThenAccountCreated()
{
    std::unique_ptr<SignupView> view(makeSignup());
    auto *create = child<QPushButton>(view.get(), u"createAccount"_s);
    QVERIFY(!create->isEnabled());

    type(view.get(), u"displayName"_s, u"Screen Tester"_s);
    type(view.get(), u"email"_s, m_email);
    type(view.get(), u"password"_s, u"Abcdefg1"_s);
    type(view.get(), u"confirmPassword"_s, u"Abcdefg2"_s);
    // Once all four fields hold text the button enables, even though the passwords differ:
    // matching is checked only on submit.
    QVERIFY(create->isEnabled());
    // Return in the last field submits like the button. The refusal is compared without any wait,
    // so it is made before any request could return.
    QTest::keyClick(child<QLineEdit>(view.get(), u"confirmPassword"_s), Qt::Key_Return);
    QCOMPARE(message(view.get()), u"Passwords do not match"_s);

    // Matching but all lower case: the match rule passes and the uppercase rule refuses, again
    // with no wait.
    type(view.get(), u"password"_s, u"abcdefgh"_s);
    type(view.get(), u"confirmPassword"_s, u"abcdefgh"_s);
    QTest::mouseClick(create, Qt::LeftButton);
    QCOMPARE(message(view.get()), u"Password must contain at least one uppercase letter"_s);

    type(view.get(), u"password"_s, u"Abcdefg1"_s);
    type(view.get(), u"confirmPassword"_s, u"Abcdefg1"_s);
    QTest::mouseClick(create, Qt::LeftButton);
    // Busy from the click on: the form is locked and says so.
    QCOMPARE(create->text(), u"Creating Account..."_s);
    QVERIFY(!create->isEnabled());
    QVERIFY(!child<QLineEdit>(view.get(), u"email"_s)->isEnabled());
    QVERIFY(!child<QPushButton>(view.get(), u"toLogin"_s)->isEnabled());
    QCOMPARE(message(view.get()), QString());

    QTRY_VERIFY_WITH_TIMEOUT(openDialog(), 15000);
    MessageDialog *dialog = openDialog();
    QCOMPARE(dialog->windowTitle(), u"Account Created"_s);
    QCOMPARE(dialog->findChild<QLabel *>(u"dialogText"_s)->text(),
             u"A verification link has been sent to your email. Please verify your account, then log in."_s);
    // Navigation waits for the dialog: there is no route until Ok is clicked, then only the login
    // route, and sign-up leaves no signed-in user.
    QVERIFY(m_navigation.routes.isEmpty());
    auto *ok = dialog->findChild<QPushButton *>();
    QCOMPARE(ok->text(), u"Ok"_s);
    QTest::mouseClick(ok, Qt::LeftButton);
    QTRY_COMPARE(m_navigation.routes, QStringList{u"/login-view"_s});
    QVERIFY(!m_parse->currentUser());
    // Exactly one analytics event for the whole flow, the refused attempts included.
    QCOMPARE(trackedEvents(), QStringList{u"User Signed Up"_s});

    // The same address again: the backend's own words, nothing in front.
    std::unique_ptr<SignupView> again(makeSignup());
    type(again.get(), u"displayName"_s, u"Twin"_s);
    type(again.get(), u"email"_s, m_email);
    type(again.get(), u"password"_s, u"Abcdefg1"_s);
    type(again.get(), u"confirmPassword"_s, u"Abcdefg1"_s);
    QTest::mouseClick(child<QPushButton>(again.get(), u"createAccount"_s), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(message(again.get()), u"An account with this e-mail address already exists."_s,
                              15000);
    // After the refusal the form is unlocked and keeps what was typed.
    QVERIFY(child<QPushButton>(again.get(), u"createAccount"_s)->isEnabled());
    QCOMPARE(child<QLineEdit>(again.get(), u"displayName"_s)->text(), u"Twin"_s);
}

void TestAuthScreens::signInWrongThenRightPassword()
{
    // The account of the sign-up test, or a fresh one when run alone.
    try {
        // Signs up directly; when the account already exists the BackendException is ignored, so
        // the test works both after the sign-up test and on its own.
        test::await(m_parse->signUp(m_email, u"Abcdefg1"_s, u"Screen Tester"_s));
    } catch (const BackendException &) {
    }
    std::unique_ptr<LoginView> view(makeLogin());
    auto *signIn = child<QPushButton>(view.get(), u"signIn"_s);
    auto *password = child<QLineEdit>(view.get(), u"password"_s);

    type(view.get(), u"email"_s, m_email);
    QVERIFY(!signIn->isEnabled());
    // Enter with an empty password does nothing.
    QTest::keyClick(password, Qt::Key_Return);
    // The field stayed enabled, so the form never went busy, and no message was set.
    QVERIFY(password->isEnabled());
    QCOMPARE(message(view.get()), QString());

    type(view.get(), u"password"_s, u"Wrong-pass-1"_s);
    QVERIFY(signIn->isEnabled());
    QTest::keyClick(password, Qt::Key_Return);
    // Checked without waiting: the busy label and the locked fields are set as soon as Return is
    // handled.
    QCOMPARE(signIn->text(), u"Signing in..."_s);
    QVERIFY(!password->isEnabled());
    QVERIFY(!child<QPushButton>(view.get(), u"forgotPassword"_s)->isEnabled());
    // A wrong password ends with this message and the form back to normal, with no navigation.
    QTRY_COMPARE_WITH_TIMEOUT(message(view.get()), u"Invalid email or password"_s, 15000);
    QCOMPARE(signIn->text(), u"Sign In"_s);
    QVERIFY(password->isEnabled());
    QVERIFY(m_navigation.routes.isEmpty());

    type(view.get(), u"password"_s, u"Abcdefg1"_s);
    QTest::mouseClick(signIn, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_navigation.routes, QStringList{u"/home-view"_s}, 15000);
    // Notifications start before home opens.
    QCOMPARE(m_order, (QStringList{u"notifications"_s, u"navigate /home-view"_s}));
    QVERIFY(m_parse->currentUser());
    const QString userId = m_parse->currentUser()->objectId();
    // Analytics now identifies the user by the signed-in user's object id.
    QCOMPARE(m_analytics->distinctId(), userId);
    QCOMPARE(trackedEvents(), QStringList{u"User Logged In"_s});
    // One engage request, whose first body element carries $set with the e-mail address and the
    // display name given at sign-up.
    const auto engage = m_standIn->received("/engage");
    QCOMPARE(engage.size(), 1);
    const QJsonObject set = engage.first().body.first().toObject().value(u"$set"_s).toObject();
    QCOMPARE(set.value(u"$email"_s).toString(), m_email);
    QCOMPARE(set.value(u"$name"_s).toString(), u"Screen Tester"_s);
    test::await(m_parse->logout());
}

void TestAuthScreens::forgotPassword_data()
{
    QTest::addColumn<bool>("withEmail");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no e-mail") << false << u"Please enter your email address"_s;
    QTest::newRow("e-mail") << true << u"Password reset email sent"_s;
}

void TestAuthScreens::forgotPassword()
{
    QFETCH(bool, withEmail);
    QFETCH(QString, expected);
    // Each row signs up its own address, so the mail count starts at the single verification mail
    // of that sign-up.
    const QString email = test::TestBackend::uniqueEmail(u"reset"_s);
    test::await(m_parse->signUp(email, u"Abcdefg1"_s, u"Reset Tester"_s));
    const QDir mail(QProcessEnvironment::systemEnvironment().value(u"KELVADON_BACKEND_DATA"_s) + u"/mail"_s);
    QVERIFY2(mail.exists(), "the backend's mail folder is unknown (KELVADON_BACKEND_DATA)");
    // Counts files in the mail folder whose names end in a dash, the address and .eml, that is,
    // the mails written for this address.
    auto mailsTo = [&mail, &email] { return mail.entryList({u"*-"_s + email + u".eml"_s}, QDir::Files).size(); };
    // The sign-up's verification mail.
    QTRY_COMPARE_WITH_TIMEOUT(mailsTo(), 1, 15000);

    std::unique_ptr<LoginView> view(makeLogin());
    if (withEmail)
        type(view.get(), u"email"_s, email);
    QTest::mouseClick(child<QPushButton>(view.get(), u"forgotPassword"_s), Qt::LeftButton);
    if (!withEmail) {
        // Refused on the spot: never busy, so no request was started.
        QCOMPARE(message(view.get()), expected);
        QVERIFY(child<QLineEdit>(view.get(), u"email"_s)->isEnabled());
        QCOMPARE(mailsTo(), 1);
        return;
    }
    // With an address, the field locks at once while the request runs and unlocks with the success
    // message; a second mail for the address then follows.
    QVERIFY(!child<QLineEdit>(view.get(), u"email"_s)->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(message(view.get()), expected, 15000);
    QVERIFY(child<QLineEdit>(view.get(), u"email"_s)->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(mailsTo(), 2, 15000);
}

QTEST_MAIN(TestAuthScreens)
#include "tst_authscreens.moc"
