// The embedded browser sign-in against the hosting stand-in's OAuth pages.
#include "accounts/githubauthservice.h"
#include "auth/webengineauthflow.h"
#include "hostingstandin.h"
#include "testbackend.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace kelvadon;
using kelvadon::test::await;

class TestWebAuthFlow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void signsInThroughTheBrowserAndClosesIt();
    void closingTheWindowFailsCleanly();

private:
    std::unique_ptr<GithubAuthService> makeService()
    {
        return std::make_unique<GithubAuthService>(
            GithubAuthService::Config{m_standin->githubWeb(), m_standin->githubApi(), u"Iv1.standin0000000001"_s,
                                      u"0123456789abcdef0123456789abcdef01234567"_s},
            std::make_shared<WebEngineAuthFlow>());
    }
    // Returns the visible top-level window named "webSignInWindow". It returns null when there is
    // none, or when that widget is not a QDialog.
    static QDialog *signInWindow()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == u"webSignInWindow"_s && w->isVisible())
                return qobject_cast<QDialog *>(w);
        return nullptr;
    }
    std::optional<test::HostingStandin> m_standin;
};

void TestWebAuthFlow::initTestCase()
{
    KELVADON_REQUIRE_HOSTING_STANDIN(standin);
    m_standin = standin;
}

void TestWebAuthFlow::signsInThroughTheBrowserAndClosesIt()
{
    auto service = makeService();
    bool sawWindow = false;
    QTimer probe;
    // The probe runs while the await below spins the event loop. sawWindow latches to true on the
    // first tick that finds the window.
    connect(&probe, &QTimer::timeout, this, [&] { sawWindow = sawWindow || signInWindow(); });
    probe.start(5);
    const auto account = await(service->authenticateAccount(Account::createGithubAccount(u"hubot"_s)));
    QVERIFY(sawWindow);
    QVERIFY(account);
    QCOMPARE(account->username, u"hubot"_s);
    QVERIFY(account->token.startsWith(u"gho_"_s));
    // The flow closes its window by itself after success, which may happen after the await
    // returns, hence QTRY.
    QTRY_VERIFY(!signInWindow()); // it closed itself
}

void TestWebAuthFlow::closingTheWindowFailsCleanly()
{
    auto service = makeService();
    // "stay" shows a page that never redirects; the user gives up.
    QTimer::singleShot(0, this, [] {
        QTRY_VERIFY_WITH_TIMEOUT(signInWindow() != nullptr, 20000);
        QTest::qWait(300);
        signInWindow()->close();
    });
    try {
        await(service->authenticateAccount(Account::createGithubAccount(u"stay"_s)));
        // Reaching this line means the await returned normally. Closing the window must make the
        // sign-in throw instead.
        QFAIL("closing the window must fail the sign-in");
    } catch (const WebAuthError &e) {
        QVERIFY2(e.message().contains(u"closed"_s), qPrintable(e.message()));
    }
}

int main(int argc, char *argv[])
{
    // The callback scheme is registered before the QApplication is constructed. For that reason
    // this file writes its own main() instead of using QTEST_MAIN.
    registerAuthCallbackScheme();
    QApplication app(argc, argv);
    TestWebAuthFlow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_webauthflow.moc"
