// The open- and edit-repository dialogs as a user drives them.
#include "dialogs/openrepositorydialog.h"
#include "theme/theme.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace kelvadon;

// Drives OpenRepositoryDialog and EditRepositoryDialog through child widgets found by object name.
// The view model comes from model(), whose fetch coroutines return fixed repositories without
// touching a network.
class TestRepositoryDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void openDialogListsAndChooses();
    void addResultClosesTheOpenDialog();
    void editDialogRules();
    void screenshots();

private:
    static RecentRepository recent(const QString &id, const QString &name, int daysAgo, Platform p = Platform::github)
    {
        return RecentRepository{id, name, u"https://x.org/o/"_s + id, p, QDateTime::currentDateTime().addDays(-daysAgo), {}};
    }
    // The short name is everything after the first slash, so "octo/api" gives "api".
    static Repository repo(const QString &fullName, Platform p)
    {
        Repository r;
        r.platform = p;
        r.fullName = fullName;
        r.name = fullName.section(u'/', 1);
        r.htmlUrl = u"https://example.org/"_s + fullName;
        return r;
    }
    // Username is overwritten after construction in both branches, so either platform ends up with
    // exactly the given user. Bitbucket gets a fixed "t" as its first argument.
    static Account account(Platform p, const QString &user)
    {
        Account a = p == Platform::github ? Account::createGithubAccount(user) : Account::createBitbucketAccount(u"t"_s, user);
        a.username = user;
        return a;
    }
    // Returns a fresh view model with two recent entries: "Hello" today on GitHub and "Widgets"
    // ten days ago on Bitbucket. withAccounts adds one GitHub and one Bitbucket account. The
    // fetcher yields two repositories for a GitHub account and one for any other. The remove
    // callback always reports success.
    OpenRepositoryViewModel *model(bool withAccounts)
    {
        QList<Account> accounts;
        if (withAccounts)
            accounts = {account(Platform::github, u"octo"_s), account(Platform::bitbucket, u"team"_s)};
        return new OpenRepositoryViewModel(
            accounts, {recent(u"a"_s, u"Hello"_s, 0), recent(u"b"_s, u"Widgets"_s, 10, Platform::bitbucket)},
            [](Account a) -> QCoro::Task<QList<Repository>> {
                if (a.platform == Platform::github)
                    co_return QList<Repository>{repo(u"octo/api"_s, Platform::github), repo(u"octo/web"_s, Platform::github)};
                co_return QList<Repository>{repo(u"team/app"_s, Platform::bitbucket)};
            },
            [](RecentRepository) -> QCoro::Task<bool> { co_return true; });
    }
};

// The dialog must already hold the view model when start() runs, so the rows built from the fetch
// results land in the list.
void TestRepositoryDialogs::openDialogListsAndChooses()
{
    auto *vm = model(true);
    OpenRepositoryDialog dialog(vm, {});
    vm->start();
    dialog.show();
    auto *list = dialog.findChild<QListWidget *>(u"repositories"_s);
    // Row count is 8: the Recent header and its 2 rows, the GitHub header and 2 repositories, then
    // the Bitbucket header and 1 repository. QTRY is needed because the fetches complete as
    // coroutines.
    QTRY_COMPARE(list->count(), 1 + 2 + 1 + 2 + 1 + 1);
    // Section headers are rows of their own, found at indexes 0, 3 and 6.
    QCOMPARE(list->item(0)->text(), u"Recent"_s);
    QCOMPARE(list->item(3)->text(), u"GitHub"_s);
    QCOMPARE(list->item(6)->text(), u"Bitbucket"_s);

    // The delete button shows only under the pointer and removes the entry.
    auto *del = list->itemWidget(list->item(1))->findChild<QToolButton *>(u"removeRecent"_s);
    // Row 1 is the first recent entry, "Hello".
    QVERIFY(!del->isVisible());
    // Sending a synthetic enter event straight to the row widget simulates the pointer arriving
    // without moving the real cursor.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(list->itemWidget(list->item(1)), &enter);
    QVERIFY(del->isVisible());
    del->click();
    // Removing one recent row leaves 7, so every later row shifts up by one and the GitHub header
    // moves from index 3 to 2.
    QTRY_COMPARE(list->count(), 7);
    QCOMPARE(list->item(2)->text(), u"GitHub"_s);

    // After the shift, row 3 is the first GitHub repository. Emitting the signal directly skips
    // mouse geometry.
    Q_EMIT list->itemClicked(list->item(3)); // GitHub: octo/api
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(dialog.chosen() && dialog.chosen()->repository);
    QCOMPARE(dialog.chosen()->repository->fullName, u"octo/api"_s);
    // The choice carries the account whose fetch produced the repository, not only the repository
    // itself.
    QCOMPARE(dialog.chosen()->account->username, u"octo"_s);
}

// The add launcher counts its calls: the first reports a cancel, the second returns a result.
void TestRepositoryDialogs::addResultClosesTheOpenDialog()
{
    int asked = 0;
    // Without accounts there are no platform sections to load, so start() is not called here.
    auto *vm = model(false);
    OpenRepositoryDialog dialog(vm, [&](QWidget *) -> QCoro::Task<std::optional<AddRepositoryResult>> {
        ++asked;
        if (asked == 1)
            co_return std::nullopt; // cancelled: stay open
        co_return AddRepositoryResult{false, u"https://github.com/o/r"_s, u"R"_s, u"https://github.com/o/r"_s, {}};
    });
    dialog.show();
    // Expects 3 rows: the Recent header plus the two entries from model().
    QCOMPARE(dialog.findChild<QListWidget *>(u"repositories"_s)->count(), 3); // only "Recent" and its rows
    auto *add = dialog.findChild<QPushButton *>(u"addRepository"_s);
    add->click();
    // QTRY is needed because the launcher runs as a coroutine.
    QTRY_COMPARE(asked, 1);
    QVERIFY(dialog.isVisible());
    add->click();
    QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));
    // A result from the add flow is reported on its own, with no recent entry or fetched
    // repository beside it.
    QVERIFY(dialog.chosen()->addResult && !dialog.chosen()->recent && !dialog.chosen()->repository);
}

void TestRepositoryDialogs::editDialogRules()
{
    // The confirm callback reads this flag by reference, so setting it later changes the answer to
    // the next remove click.
    bool confirm = false;
    auto make = [&](bool isPrivate) {
        return new EditRepositoryDialog(u"octo@github.com"_s, {u"octo@github.com"_s, u"team@bitbucket.org"_s},
                                        u"Hello"_s, isPrivate, u"/src/hello"_s,
                                        [](QWidget *, const QString &) { return u"/src/elsewhere"_s; },
                                        [&](QWidget *) { return confirm; });
    };
    std::unique_ptr<EditRepositoryDialog> priv(make(true));
    auto *accounts = priv->findChild<QComboBox *>(u"account"_s);
    // The private repository lists only the two real accounts.
    QCOMPARE(accounts->count(), 2); // no "Anonymous" for a private repository
    QCOMPARE(accounts->currentText(), u"octo@github.com"_s);

    std::unique_ptr<EditRepositoryDialog> pub(make(false));
    pub->show();
    // A public repository puts "Anonymous" first, ahead of the real accounts.
    QCOMPARE(pub->findChild<QComboBox *>(u"account"_s)->itemText(0), u"Anonymous"_s);
    auto *name = pub->findChild<QLineEdit *>(u"displayName"_s);
    name->setText(u"   "_s);
    pub->findChild<QPushButton *>(u"save"_s)->click();
    QVERIFY(pub->isVisible() && !pub->chosen()); // blank name: nothing happens

    pub->findChild<QPushButton *>(u"remove"_s)->click();
    QVERIFY(pub->isVisible() && !pub->chosen()); // not confirmed
    confirm = true;
    pub->findChild<QPushButton *>(u"remove"_s)->click();
    QVERIFY(pub->chosen() && pub->chosen()->remove);
    // A removal carries no edits: name, account and path are all empty, so their concatenation is
    // an empty string.
    QCOMPARE(pub->chosen()->displayName + pub->chosen()->accountName + pub->chosen()->localPath, QString());

    std::unique_ptr<EditRepositoryDialog> edit(make(false));
    edit->show();
    edit->findChild<QLineEdit *>(u"displayName"_s)->setText(u"  New Name  "_s);
    // Index 0 is "Anonymous", which comes back as an empty account name.
    edit->findChild<QComboBox *>(u"account"_s)->setCurrentIndex(0);
    edit->findChild<QPushButton *>(u"browse"_s)->click();
    edit->findChild<QPushButton *>(u"save"_s)->click();
    QVERIFY(edit->chosen() && !edit->chosen()->remove);
    // The padded "  New Name  " is saved trimmed.
    QCOMPARE(edit->chosen()->displayName, u"New Name"_s);
    QCOMPARE(edit->chosen()->accountName, QString());
    QCOMPARE(edit->chosen()->localPath, u"/src/elsewhere"_s);
}

// For the light and then the dark theme, writes both dialogs as PNGs under
// KELVADON_SOURCE_DIR/docs/screenshots.
void TestRepositoryDialogs::screenshots()
{
    const QString dir = qEnvironmentVariable("KELVADON_SOURCE_DIR") + u"/docs/screenshots"_s;
    for (const bool dark : {false, true}) {
        applyTheme(*qApp, dark ? createDarkTheme() : createLightTheme());
        auto *vm = model(true);
        OpenRepositoryDialog dialog(vm, {});
        vm->start();
        dialog.show();
        // Grabbing only after both platforms stop loading keeps spinners out of the images.
        QTRY_VERIFY(!vm->isLoading(Platform::github) && !vm->isLoading(Platform::bitbucket));
        QVERIFY(dialog.grab().save(dir + u"/open-repository-"_s + (dark ? u"dark"_s : u"light"_s) + u".png"_s));
        // Browse and confirm callbacks are left empty because this dialog is only shown, never
        // clicked.
        EditRepositoryDialog edit(u"octo@github.com"_s, {u"octo@github.com"_s}, u"Hello"_s, false, u"/src/hello"_s, {}, {});
        edit.show();
        QVERIFY(edit.grab().save(dir + u"/edit-repository-"_s + (dark ? u"dark"_s : u"light"_s) + u".png"_s));
    }
}

int main(int argc, char *argv[])
{
    // Widgets need a QApplication. The light theme is applied before any slot runs.
    QApplication app(argc, argv);
    applyTheme(app, createLightTheme());
    TestRepositoryDialogs test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_repositorydialogs.moc"
