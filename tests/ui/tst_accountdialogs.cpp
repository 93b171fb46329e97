// The add-account and update-token dialogs, driven like a user would,
// against the hosting stand-in, the real keyring and the real embedded
// browser.
#include "accounts/gitauthservice.h"
#include "addaccountviewmodel.h"
#include "auth/webengineauthflow.h"
#include "dialogs/addaccountdialog.h"
#include "hostingstandin.h"
#include "storage/securestorageservice.h"
#include "testbackend.h"
#include "theme/theme.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUuid>

using namespace Qt::StringLiterals;
using namespace kelvadon;
using kelvadon::test::await;

// Each test builds its own dialog over the shared GitAuthService and gets a fresh keyring
// namespace, so stored accounts never carry over from one test to the next.
class TestAccountDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void bitbucketPresetShowsEmailAndTokenAtOnce();
    void doublePressStartsOneSignIn();
    void refusedTokenKeepsTheDialogOpen();
    void githubSignInThroughTheBrowserIsStored();
    void closedSignInWindowIsShownAsAnError();
    void blankTokenAsksWithoutARequest();
    void tokenUpdateChangesOnlyTheToken();
    void screenshots();

private:
    // Matches the whole recorded path, service prefix included, unlike HostingStandin::requestsTo,
    // which strips the prefix.
    QList<QJsonObject> requestsTo(const QString &path) const
    {
        QList<QJsonObject> out;
        for (const QJsonValue &v : m_standin->requests())
            if (v.toObject().value(u"path"_s).toString() == path)
                out.append(v.toObject());
        return out;
    }
    // std::nullopt leaves the platform for the user to choose.
    AddAccountDialog *addDialog(std::optional<Platform> platform)
    {
        return new AddAccountDialog(new AddAccountViewModel(*m_auth, *m_storage, platform), QUrl(u"https://id.example/tokens"_s));
    }
    // A Bitbucket account with every field filled, so the update test can check that only the
    // token changes.
    Account storedBitbucket()
    {
        Account a = Account::createBitbucketAccount(u"ATATT-old"_s, u"team@example.com"_s);
        a.username = u"team"_s;
        a.avatarUrl = u"https://avatars.example/team-old.png"_s;
        a.refreshToken = u"kept-refresh"_s; // not used by Bitbucket, but must survive
        return a;
    }

    // Optional because HostingStandin has no public constructor; it is filled once in initTestCase
    // and copied from the macro's local.
    std::optional<test::HostingStandin> m_standin;
    std::unique_ptr<GitAuthService> m_auth;
    std::unique_ptr<SecureStorageService> m_storage;
};

void TestAccountDialogs::initTestCase()
{
    KELVADON_REQUIRE_HOSTING_STANDIN(standin);
    m_standin = standin;
    m_auth = std::make_unique<GitAuthService>(
        GithubAuthService::Config{standin.githubWeb(), standin.githubApi(), u"Iv1.standin0000000001"_s,
                                  u"0123456789abcdef0123456789abcdef01234567"_s},
        std::make_shared<WebEngineAuthFlow>(), standin.bitbucketApi());
}

void TestAccountDialogs::init()
{
    // Clearing recorded requests here makes the request counts in each test start at zero.
    m_standin->reset();
    // A random service name gives each test an empty collection in the real keychain.
    m_storage = std::make_unique<SecureStorageService>(
        createKeychainBackend(u"KelvadonTests-"_s + QUuid::createUuid().toString(QUuid::Id128)));
}

void TestAccountDialogs::bitbucketPresetShowsEmailAndTokenAtOnce()
{
    std::unique_ptr<AddAccountDialog> dialog(addDialog(Platform::bitbucket));
    dialog->show();
    // The platform preset reaches the combo box on open, with no choice from the user.
    QCOMPARE(dialog->findChild<QComboBox *>(u"platform"_s)->currentText(), u"Bitbucket"_s);
    QCOMPARE(dialog->findChild<QLineEdit *>(u"identity"_s)->placeholderText(), u"Enter email"_s);
    QVERIFY(dialog->findChild<QLineEdit *>(u"token"_s)->isVisible());
    QCOMPARE(dialog->findChild<QLineEdit *>(u"token"_s)->echoMode(), QLineEdit::Password);

    // Switching platform hides the token and keeps what was typed.
    QTest::keyClicks(dialog->findChild<QLineEdit *>(u"identity"_s), u"someone"_s);
    // Index 0 is GitHub here, as the username placeholder checked below shows.
    dialog->findChild<QComboBox *>(u"platform"_s)->setCurrentIndex(0);
    QVERIFY(!dialog->findChild<QLineEdit *>(u"token"_s)->isVisible());
    QCOMPARE(dialog->findChild<QLineEdit *>(u"identity"_s)->placeholderText(), u"Enter username"_s);
    QCOMPARE(dialog->findChild<QLineEdit *>(u"identity"_s)->text(), u"someone"_s);
}

void TestAccountDialogs::doublePressStartsOneSignIn()
{
    std::unique_ptr<AddAccountDialog> dialog(addDialog(Platform::bitbucket));
    dialog->show();
    QTest::keyClicks(dialog->findChild<QLineEdit *>(u"identity"_s), u"team@example.com"_s);
    QTest::keyClicks(dialog->findChild<QLineEdit *>(u"token"_s), u"ATATT-good"_s);
    auto *authenticate = dialog->findChild<QPushButton *>(u"authenticate"_s);
    // Both calls go straight to the view model in the same event-loop turn, so the second comes
    // while the first is still pending; a second mouse click would only hit a disabled button.
    dialog->viewModel()->authenticate();
    dialog->viewModel()->authenticate(); // a second press while the first runs
    // The button turns off synchronously on the first call, before any answer arrives.
    QVERIFY(!authenticate->isEnabled());
    QTRY_COMPARE(dialog->result(), int(QDialog::Accepted));
    // Exactly one /user request shows that the second press started nothing.
    QCOMPARE(requestsTo(u"/bitbucket/2.0/user"_s).size(), 1);
    const auto stored = await(m_storage->getAccounts());
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored[0].getAccountName(), u"team@bitbucket.org"_s);
    QCOMPARE(stored[0].token, u"ATATT-good"_s);
}

void TestAccountDialogs::refusedTokenKeepsTheDialogOpen()
{
    std::unique_ptr<AddAccountDialog> dialog(addDialog(Platform::bitbucket));
    dialog->show();
    QTest::keyClicks(dialog->findChild<QLineEdit *>(u"identity"_s), u"team@example.com"_s);
    QTest::keyClicks(dialog->findChild<QLineEdit *>(u"token"_s), u"missing-write-pr-2"_s);
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"authenticate"_s), Qt::LeftButton);
    auto *error = dialog->findChild<QLabel *>(u"error"_s);
    QTRY_COMPARE(error->text(), u"Authentication failed."_s);
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->findChild<QPushButton *>(u"authenticate"_s)->isEnabled());
    QVERIFY(await(m_storage->getAccounts()).isEmpty());
}

void TestAccountDialogs::githubSignInThroughTheBrowserIsStored()
{
    // An older sign-in of the same user, to be replaced.
    Account old = Account::createGithubAccount(u"octo"_s);
    old.token = u"gho_stale"_s;
    await(m_storage->saveAccount(old));

    std::unique_ptr<AddAccountDialog> dialog(addDialog(std::nullopt));
    dialog->show();
    QTest::keyClicks(dialog->findChild<QLineEdit *>(u"identity"_s), u"octo"_s);
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"authenticate"_s), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->result(), int(QDialog::Accepted), 30000);
    const auto stored = await(m_storage->getAccounts());
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored[0].username, u"octo"_s);
    QVERIFY(stored[0].token.startsWith(u"gho_"_s) && stored[0].token != u"gho_stale"_s);
    // The typed username reaches the authorize page as the login query parameter.
    QCOMPARE(requestsTo(u"/github/web/login/oauth/authorize"_s).first()[u"query"_s][u"login"_s].toString(), u"octo"_s);
}

void TestAccountDialogs::closedSignInWindowIsShownAsAnError()
{
    std::unique_ptr<AddAccountDialog> dialog(addDialog(Platform::github));
    dialog->show();
    QTest::keyClicks(dialog->findChild<QLineEdit *>(u"identity"_s), u"stay"_s);
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"authenticate"_s), Qt::LeftButton);
    QWidget *window = nullptr;
    // Polls the top-level widgets for the visible sign-in window for up to 20 s while the browser
    // starts.
    QTRY_VERIFY_WITH_TIMEOUT((window = [] {
                                 for (QWidget *w : QApplication::topLevelWidgets())
                                     if (w->objectName() == u"webSignInWindow"_s && w->isVisible())
                                         return w;
                                 return static_cast<QWidget *>(nullptr);
                             }()) != nullptr,
                             20000);
    // Closing it acts like a user who dismisses the window before the sign-in ends.
    window->close();
    auto *error = dialog->findChild<QLabel *>(u"error"_s);
    QTRY_COMPARE(error->text(), u"Authentication error: The sign-in window was closed before the sign-in finished."_s);
    QVERIFY(dialog->isVisible());
    // Rejected is also what result() holds before any result is set, so this shows the dialog was
    // never accepted.
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    QVERIFY(await(m_storage->getAccounts()).isEmpty());
}

void TestAccountDialogs::blankTokenAsksWithoutARequest()
{
    // The account is not saved here; the dialog only needs it to fill the read-only e-mail field.
    UpdateTokenDialog dialog(new UpdateTokenViewModel(*m_auth, *m_storage, storedBitbucket()));
    dialog.show();
    QCOMPARE(dialog.findChild<QLineEdit *>(u"email"_s)->text(), u"team@example.com"_s);
    QVERIFY(dialog.findChild<QLineEdit *>(u"email"_s)->isReadOnly());
    QTest::keyClicks(dialog.findChild<QLineEdit *>(u"token"_s), u"   "_s);
    // Whitespace-only input counts as blank, and the check runs synchronously, so the error is
    // there at once without QTRY.
    QTest::keyClick(dialog.findChild<QLineEdit *>(u"token"_s), Qt::Key_Return);
    QCOMPARE(dialog.findChild<QLabel *>(u"error"_s)->text(), u"Please enter an API token."_s);
    QCOMPARE(m_standin->requests().size(), 0);
}

void TestAccountDialogs::tokenUpdateChangesOnlyTheToken()
{
    const Account before = storedBitbucket();
    // Saved first so the update has an existing record to change.
    await(m_storage->saveAccount(before));
    UpdateTokenDialog dialog(new UpdateTokenViewModel(*m_auth, *m_storage, before));
    dialog.show();

    QTest::keyClicks(dialog.findChild<QLineEdit *>(u"token"_s), u"bad-token"_s);
    QTest::mouseClick(dialog.findChild<QPushButton *>(u"update"_s), Qt::LeftButton);
    // The dialog stays usable after a refused token, which the second try below relies on.
    QTRY_COMPARE(dialog.findChild<QLabel *>(u"error"_s)->text(), u"Invalid API token. Please check and try again."_s);

    dialog.findChild<QLineEdit *>(u"token"_s)->clear();
    // The surrounding spaces are trimmed before the token is stored, as the comparison below
    // expects.
    QTest::keyClicks(dialog.findChild<QLineEdit *>(u"token"_s), u"  ATATT-fresh  "_s);
    QTest::keyClick(dialog.findChild<QLineEdit *>(u"token"_s), Qt::Key_Return);
    QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));

    const auto stored = await(m_storage->getAccounts());
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored[0].token, u"ATATT-fresh"_s);
    // Every other field, including the refresh token that Bitbucket does not use, must come
    // through the update unchanged.
    QCOMPARE(stored[0].username, before.username);
    QCOMPARE(stored[0].email, before.email);
    QCOMPARE(stored[0].avatarUrl, before.avatarUrl);
    QCOMPARE(stored[0].refreshToken, before.refreshToken);
}

void TestAccountDialogs::screenshots()
{
    // An unset KELVADON_SOURCE_DIR leaves the path /docs/screenshots at the filesystem root.
    const QString dir = qEnvironmentVariable("KELVADON_SOURCE_DIR") + u"/docs/screenshots"_s;
    QDir().mkpath(dir);
    for (const bool dark : {false, true}) {
        // Each pass renders all three dialogs in one theme, light first, then dark.
        applyTheme(*qApp, dark ? createDarkTheme() : createLightTheme());
        const QString suffix = dark ? u"dark"_s : u"light"_s;

        std::unique_ptr<AddAccountDialog> add(addDialog(Platform::bitbucket));
        add->show();
        QTest::keyClicks(add->findChild<QLineEdit *>(u"identity"_s), u"team@example.com"_s);
        // The token field echoes as a password, so the typed text does not appear in the image.
        QTest::keyClicks(add->findChild<QLineEdit *>(u"token"_s), u"ATATT-not-shown"_s);
        QVERIFY(add->grab().save(dir + u"/add-account-bitbucket-"_s + suffix + u".png"_s));

        std::unique_ptr<AddAccountDialog> addGithub(addDialog(Platform::github));
        addGithub->show();
        QVERIFY(addGithub->grab().save(dir + u"/add-account-github-"_s + suffix + u".png"_s));

        UpdateTokenDialog update(new UpdateTokenViewModel(*m_auth, *m_storage, storedBitbucket()));
        update.show();
        QTest::keyClick(update.findChild<QLineEdit *>(u"token"_s), Qt::Key_Return); // shows the error line
        QVERIFY(update.grab().save(dir + u"/update-token-"_s + suffix + u".png"_s));
    }
}

int main(int argc, char *argv[])
{
    registerAuthCallbackScheme();
    QApplication app(argc, argv);
    // screenshots runs last and leaves the dark theme applied.
    applyTheme(app, createLightTheme());
    TestAccountDialogs test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_accountdialogs.moc"
