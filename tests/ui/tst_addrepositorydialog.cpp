// The add-repository dialog as a user drives it.
#include "dialogs/addrepositorydialog.h"
#include "theme/theme.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace kelvadon;

// Drives AddRepositoryDialog without a network: remote URLs are judged as text, and the local case
// uses a real git folder made in a temporary directory.
class TestAddRepositoryDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void remoteUrlToResult();
    void localFolderThroughBrowse();
    void screenshots();

private:
    // One GitHub account with a token, so the account list holds one entry after the anonymous
    // choice.
    static Account octo()
    {
        Account a = Account::createGithubAccount(u"octo"_s);
        a.token = u"t"_s;
        return a;
    }
};

void TestAddRepositoryDialog::remoteUrlToResult()
{
    // The empty last argument gives no folder picker; this test never browses.
    AddRepositoryDialog dialog(new AddRepositoryViewModel({octo()}), u"github.com"_s, {});
    dialog.show();
    auto *url = dialog.findChild<QLineEdit *>(u"url"_s);
    auto *add = dialog.findChild<QPushButton *>(u"add"_s);
    // The host passed to the dialog shows in the placeholder.
    QCOMPARE(url->placeholderText(), u"https://github.com/owner/repo.git"_s);
    // Browse shows only in local mode, as the folder test below relies on.
    QVERIFY(!dialog.findChild<QPushButton *>(u"browse"_s)->isVisible());

    // A localhost address is refused as a repository URL even though it is well-formed.
    QTest::keyClicks(url, u"https://localhost/octo/hello"_s);
    QCOMPARE(dialog.findChild<QLabel *>(u"status"_s)->text(), u"\u2716  Invalid git repository URL format"_s);
    // Cleared first because keyClicks appends to the existing text.
    url->clear();
    QTest::keyClicks(url, u"https://github.com/octo/hello.git"_s);
    QCOMPARE(dialog.findChild<QLabel *>(u"status"_s)->text(), u"\u2714  Valid repository URL"_s);
    // The display name is the last path part with .git dropped.
    QCOMPARE(dialog.findChild<QLineEdit *>(u"displayName"_s)->text(), u"hello"_s);
    QVERIFY(!add->isEnabled()); // no account chosen yet

    auto *account = dialog.findChild<QComboBox *>(u"account"_s);
    // No account is preselected, so add stays off until the user picks one, anonymous included.
    QCOMPARE(account->currentIndex(), -1);
    QCOMPARE(account->itemText(0), u"Anonymous (public repos only)"_s);
    // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
    // test emits it by hand.
    account->setCurrentIndex(1);
    Q_EMIT account->activated(1);
    QVERIFY(add->isEnabled());
    QVERIFY(!dialog.findChild<QLabel *>(u"anonymousNote"_s)->isVisible());
    account->setCurrentIndex(0);
    Q_EMIT account->activated(0);
    // The note about anonymous access shows only for the anonymous entry at index 0.
    QVERIFY(dialog.findChild<QLabel *>(u"anonymousNote"_s)->isVisible());

    QTest::mouseClick(add, Qt::LeftButton);
    // The click accepts at once; no network check runs before the result.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const auto result = dialog.viewModel()->result();
    // The anonymous choice gives a remote result with no account attached.
    QVERIFY(result && !result->isLocal && !result->account);
    QCOMPARE(result->remoteUrl, u"https://github.com/octo/hello.git"_s);
}

void TestAddRepositoryDialog::localFolderThroughBrowse()
{
    QTemporaryDir dir;
    const QString clone = dir.filePath(u"widgets"_s);
    QProcess git;
    // A real repository with an origin remote, so the dialog has a remote URL to read from the
    // folder.
    git.start(u"git"_s, {u"init"_s, u"-q"_s, clone});
    QVERIFY(git.waitForFinished(20000) && git.exitCode() == 0);
    git.start(u"git"_s, {u"-C"_s, clone, u"remote"_s, u"add"_s, u"origin"_s, u"https://bitbucket.org/team/widgets.git"_s});
    QVERIFY(git.waitForFinished(20000) && git.exitCode() == 0);

    QString askedTitle;
    // This callback stands in for the folder dialog: it records the title asked for and returns
    // the prepared clone.
    AddRepositoryDialog dialog(new AddRepositoryViewModel({}), u"github.com"_s,
                               [&](QWidget *, const QString &title) {
                                   askedTitle = title;
                                   return clone;
                               });
    dialog.show();
    // Text typed in remote mode, so the test can show that switching to local mode discards it.
    QTest::keyClicks(dialog.findChild<QLineEdit *>(u"url"_s), u"typed remote"_s);
    dialog.findChild<QRadioButton *>(u"local"_s)->click();
    QCOMPARE(dialog.findChild<QLineEdit *>(u"url"_s)->text(), QString()); // the switch emptied it
    QTest::mouseClick(dialog.findChild<QPushButton *>(u"browse"_s), Qt::LeftButton);
    QCOMPARE(askedTitle, u"Select Repository Folder"_s);
    QCOMPARE(dialog.findChild<QLineEdit *>(u"url"_s)->text(), clone);
    // For a local folder the status line shows the origin remote read from the repository.
    QCOMPARE(dialog.findChild<QLabel *>(u"status"_s)->text(), u"\u21AA  https://bitbucket.org/team/widgets.git"_s);
    QCOMPARE(dialog.findChild<QLineEdit *>(u"displayName"_s)->text(), u"widgets"_s);
}

void TestAddRepositoryDialog::screenshots()
{
    // An unset KELVADON_SOURCE_DIR leaves the path /docs/screenshots at the filesystem root.
    const QString dir = qEnvironmentVariable("KELVADON_SOURCE_DIR") + u"/docs/screenshots"_s;
    QDir().mkpath(dir);
    for (const bool dark : {false, true}) {
        applyTheme(*qApp, dark ? createDarkTheme() : createLightTheme());
        AddRepositoryDialog dialog(new AddRepositoryViewModel({octo()}), u"github.com"_s, {});
        dialog.show();
        QTest::keyClicks(dialog.findChild<QLineEdit *>(u"url"_s), u"https://github.com/octo/hello.git"_s);
        auto *account = dialog.findChild<QComboBox *>(u"account"_s);
        // The anonymous entry is chosen so that its note shows in the screenshot.
        account->setCurrentIndex(0);
        Q_EMIT account->activated(0);
        QVERIFY(dialog.grab().save(dir + (dark ? u"/add-repository-dark.png"_s : u"/add-repository-light.png"_s)));
    }
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    applyTheme(app, createLightTheme());
    TestAddRepositoryDialog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_addrepositorydialog.moc"
