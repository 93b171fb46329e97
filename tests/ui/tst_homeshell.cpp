// The home shell's widgets on the live backend, the hosting stand-in and
// the real keyring: sidebars, the title, Ctrl+O, the account prompts and
// the switch to a notified review's repository.
#include "dialogs/addaccountdialog.h"
#include "dialogs/openrepositorydialog.h"
#include "homefixture.h"
#include "hosting/gitapiservice.h"
#include "repositoryviewmodel.h"
#include "services/sidebarservice.h"
#include "settings/hostingsettings.h"
#include "theme/theme.h"
#include "views/home/homeview.h"
#include "views/home/repositoryview.h"
#include "views/home/shellwidgets.h"
#include "widgets/infobar.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace kelvadon;
using kelvadon::test::await;
using kelvadon::test::HomeFixture;

namespace {

// The dialog's row whose widget shows `text` (rows are widgets, not texts).
QListWidgetItem *rowWith(QListWidget *list, const QString &text)
{
    // Each row's widget is searched for a QLabel whose text equals the given text exactly; a row
    // without a widget is skipped, and the first match wins.
    for (int i = 0; i < list->count(); ++i) {
        QWidget *w = list->itemWidget(list->item(i));
        if (!w)
            continue;
        for (const QLabel *label : w->findChildren<QLabel *>()) {
            if (label->text() == text)
                return list->item(i);
        }
    }
    // No row matches yet, for instance before the list has loaded; callers wait on this with
    // QTRY_VERIFY.
    return nullptr;
}

} // namespace

// Configuration and the API service are set once for the run, while the fixture, the sidebar
// service and the window are built anew for each test and torn down after it.
class TestHomeShell : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void sidebarsFollowThePreference();
    void unknownAccountPromptsOnceForItsPlatform();
    void expiredCredentialsAskOrWarn();
    void notifiedReviewSwitchesRepository();
    void ctrlOOpensTheChosenRepository();

private:
    // The shell in a window, as the router shows it.
    HomeView *showShell();
    void grab(QWidget *w, const QString &name);
    // Collects the visible top-level widgets of type T; a dialog that was rejected but still
    // exists is not counted, which is how the tests check that no prompt is open.
    template<typename T>
    QList<T *> dialogs() const
    {
        QList<T *> found;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *d = qobject_cast<T *>(w); d && d->isVisible())
                found.append(d);
        }
        return found;
    }

    // Set once in initTestCase and reused by every test's fixture.
    parse::ParseConfig m_config;
    // Filled in initTestCase and read through operator* in init.
    std::optional<test::HostingStandin> m_standin;
    std::unique_ptr<HomeFixture> m_f;
    // Built on each test's own fixture storage, so the sidebar preference never carries over from
    // one test to the next.
    std::unique_ptr<SidebarService> m_sidebar;
    std::unique_ptr<GitApiService> m_api;
    // Replaced by each showShell and reset first in cleanup.
    std::unique_ptr<QMainWindow> m_window;
};

void TestHomeShell::initTestCase()
{
    KELVADON_REQUIRE_BACKEND(cfg);
    KELVADON_REQUIRE_HOSTING_STANDIN(standin);
    m_config = cfg;
    m_standin = standin;
    applyTheme(*qApp, createLightTheme());
    HostingSettings hosting;
    // Both hosting API URLs point at the standin, so every GitHub and Bitbucket request from the
    // API service goes to it.
    hosting.githubApiUrl = standin.githubApi();
    hosting.bitbucketApiUrl = standin.bitbucketApi();
    m_api = std::make_unique<GitApiService>(hosting);
}

void TestHomeShell::init()
{
    m_f = std::make_unique<HomeFixture>();
    // A fresh fixture per test, started under the name "shell"; a failed start fails the test
    // before the shell is built.
    QVERIFY(m_f->start(m_config, *m_standin, u"shell"_s));
    m_sidebar = std::make_unique<SidebarService>(*m_f->storage);
}

void TestHomeShell::cleanup()
{
    // The window goes first, because the HomeView inside it holds raw pointers to the sidebar
    // service and to the fixture's auth and storage; qWait(0) then runs pending events before the
    // next test.
    m_window.reset();
    m_sidebar.reset();
    m_f.reset();
    QTest::qWait(0);
}

HomeView *TestHomeShell::showShell()
{
    HomeShellServices services;
    services.sidebar = m_sidebar.get();
    services.gitApi = m_api.get();
    services.auth = m_f->auth.get();
    services.storage = m_f->storage.get();
    // The folder picker always returns an empty string, so no native file dialog ever opens during
    // a test.
    services.folderPicker = [](QWidget *, const QString &) { return QString(); };
    m_window = std::make_unique<QMainWindow>();
    auto *view = new HomeView(m_f->makeViewModel(), services, HomePanes{});
    // The window takes ownership of the view, so resetting m_window deletes it.
    m_window->setCentralWidget(view);
    m_window->resize(1100, 700);
    m_window->show();
    return view;
}

void TestHomeShell::grab(QWidget *w, const QString &name)
{
    // For looking at the screens: KELVADON_UI_GRAB_DIR=<folder>.
    if (const QString dir = qEnvironmentVariable("KELVADON_UI_GRAB_DIR"); !dir.isEmpty()) {
        // Waits a little so the widgets are painted before the grab.
        QTest::qWait(50);
        // Grabbing only runs when KELVADON_UI_GRAB_DIR is set; otherwise this method does nothing.
        QVERIFY(w->grab().save(dir + u'/' + name));
    }
}

void TestHomeShell::sidebarsFollowThePreference()
{
    HomeView *view = showShell();
    // Waits until the view model has finished its startup work, as nothing is open yet.
    QTRY_VERIFY(!view->viewModel().isBusy());
    QCOMPARE(m_window->windowTitle(), u"Kelvadon"_s);
    QVERIFY(!view->repositoryView());
    NavSidebar *side = view->noRepositorySidebar();
    QVERIFY(side->isVisible());
    QCOMPARE(side->currentIndex(), 0);
    QCOMPARE(side->item(0)->text(), u"Welcome"_s);
    QCOMPARE(side->item(1)->text(), u"Accounts"_s);
    QCOMPARE(side->item(2)->text(), u"Settings"_s);
    // 220 px is the expanded width and 52 px the collapsed one, checked below.
    QCOMPARE(side->width(), 220);
    grab(m_window.get(), u"home-welcome-expanded.png"_s);

    // Accounts: the signed-in user and sign-out live there for now.
    QTest::mouseClick(side->item(1), Qt::LeftButton);
    // A click on Accounts is stored in the view model as nav index 1.
    QCOMPARE(view->viewModel().noTabsNavIndex(), 1);
    QTRY_VERIFY(view->findChild<QWidget *>(u"accountsPage"_s)->isVisible());
    QCOMPARE(view->findChild<QLabel *>(u"userName"_s)->text(), u"Home Tester"_s);

    // The toggle stores the preference; the sidebar follows at once.
    auto *toggle = view->toolbar()->findChild<QToolButton *>(u"sidebarToggle"_s);
    // The toggle stores "true" under SidebarService::kKey; both the stored value and the width are
    // awaited because the change is asynchronous.
    QTest::mouseClick(toggle, Qt::LeftButton);
    QTRY_VERIFY(m_sidebar->isCollapsed());
    QTRY_COMPARE(side->width(), 52);
    QCOMPARE(await(m_f->storage->getString(SidebarService::kKey)), std::optional<QString>(u"true"_s));
    QTest::mouseClick(side->item(0), Qt::LeftButton);
    grab(m_window.get(), u"home-welcome-collapsed.png"_s);

    // A repository: five items, still collapsed, and its name as the title.
    await(view->viewModel().addRepository(std::nullopt, u"A rather long repository display name"_s, false,
                                          HomeFixture::freshUrl(), QString()));
    // With no account and a fresh URL, a repository view appears while the collapsed preference
    // still gives its sidebar 52 px.
    RepositoryView *repo = view->repositoryView();
    QVERIFY(repo);
    QTRY_VERIFY(repo->isVisible());
    QCOMPARE(repo->sidebar()->width(), 52);
    QStringList items;
    for (int i = 0; i < 5; ++i)
        items.append(repo->sidebar()->item(i)->text());
    QCOMPARE(items, QStringList({u"Commits"_s, u"Pull Requests"_s, u"Reviews"_s, u"Accounts"_s, u"Settings"_s}));
    QCOMPARE(repo->sidebar()->currentIndex(), 0);
    QVERIFY(repo->findChild<QWidget *>(u"commitsPage"_s)->isVisible());
    QCOMPARE(view->toolbar()->title(), u"A rather long repository display name"_s);
    // The window title puts the display name before " - Kelvadon"; with no repository it is just
    // Kelvadon.
    QCOMPARE(m_window->windowTitle(), u"A rather long repository display name - Kelvadon"_s);
    grab(m_window.get(), u"home-repository-collapsed.png"_s);
    QTest::mouseClick(toggle, Qt::LeftButton);
    // The same toggle expands the repository's sidebar, because both sidebars follow the one
    // stored preference.
    QTRY_COMPARE(repo->sidebar()->width(), 220);
    QTest::mouseClick(repo->sidebar()->item(1), Qt::LeftButton);
    QCOMPARE(repo->viewModel().currentIndex(), 1);
    QTRY_VERIFY(repo->findChild<QWidget *>(u"pullRequestsPage"_s)->isVisible());
    grab(m_window.get(), u"home-repository-expanded.png"_s);

    // An edited display name wins; closing returns to Welcome.
    view->viewModel().updateDisplayName(u"Renamed"_s);
    // The title follows the edited display name at once.
    QCOMPARE(m_window->windowTitle(), u"Renamed - Kelvadon"_s);
    await(view->viewModel().closeRepository());
    QVERIFY(!view->repositoryView());
    QCOMPARE(side->currentIndex(), 0);
    QCOMPARE(m_window->windowTitle(), u"Kelvadon"_s);
    // After closing, the toolbar title is empty and the no-repository sidebar is back on its first
    // item.
    QCOMPARE(view->toolbar()->title(), QString());
}

void TestHomeShell::unknownAccountPromptsOnceForItsPlatform()
{
    // The recent entry names an account that is not in storage, so opening it at startup must
    // prompt to add one.
    QVERIFY(m_f->addRecent(HomeFixture::freshUrl(u"bitbucket.org"_s), u"ghost@bitbucket.org"_s, u"Ghosted"_s));
    HomeView *view = showShell();
    QTRY_COMPARE(dialogs<AddAccountDialog>().size(), 1);
    AddAccountDialog *dialog = dialogs<AddAccountDialog>().first();
    // The platform is preset from the URL's host, here bitbucket.org, giving Bitbucket.
    QCOMPARE(dialog->findChild<QComboBox *>(u"platform"_s)->currentText(), u"Bitbucket"_s);
    QVERIFY(view->viewModel().currentTab());
    // The repository opens anyway, with no account on its tab.
    QVERIFY(!view->viewModel().currentTab()->account);
    QVERIFY(!view->viewModel().pendingMissingAccountName());
    grab(dialog, u"home-missing-account.png"_s);

    // Rebuilds while it is open, and after it was cancelled, ask no more.
    view->viewModel().updateDisplayName(u"Ghosted again"_s);
    // Rebuilding the view model while the dialog is open must not stack a second prompt.
    QTest::qWait(50);
    QCOMPARE(dialogs<AddAccountDialog>().size(), 1);
    dialog->reject();
    QTRY_VERIFY(dialogs<AddAccountDialog>().isEmpty());
    view->viewModel().updateDisplayName(u"Ghosted once more"_s);
    QTest::qWait(50);
    // Once cancelled, later rebuilds do not prompt again, and the tab stays without an account.
    QVERIFY(dialogs<AddAccountDialog>().isEmpty());
    QVERIFY(!view->viewModel().currentTab()->account);
}

void TestHomeShell::expiredCredentialsAskOrWarn()
{
    Account github = Account::createGithubAccount(u"octo"_s);
    github.token = u"gho_revoked"_s;
    Account bitbucket = Account::createBitbucketAccount(u"bad-token"_s, u"team@example.com"_s);
    bitbucket.username = u"team"_s;
    await(m_f->storage->saveAccounts({github, bitbucket}));
    // The Bitbucket entry is added first and the GitHub one second, so GitHub is the newest recent
    // and is the one opened at startup.
    QVERIFY(m_f->addRecent(HomeFixture::freshUrl(u"bitbucket.org"_s), bitbucket.getAccountName(), u"Team app"_s));
    QVERIFY(m_f->addRecent(HomeFixture::freshUrl(), github.getAccountName(), u"Octo hello"_s));

    // GitHub (opened first, newest): a warning, no dialog.
    HomeView *view = showShell();
    // For GitHub the shell shows a warning bar instead of asking for a new token.
    QTRY_VERIFY(view->findChild<InfoBar *>(u"credentialsWarning"_s));
    auto *warning = view->findChild<InfoBar *>(u"credentialsWarning"_s);
    QCOMPARE(warning->title(), u"GitHub credentials expired"_s);
    QCOMPARE(warning->message(), u"Account octo@github.com needs re-authentication. Click the Account button in the "
                                 u"toolbar to update."_s);
    QVERIFY(dialogs<UpdateTokenDialog>().isEmpty());
    // The warning alone covers the account, so no account is listed as needing attention.
    QVERIFY(view->viewModel().accountsNeedingAttention().isEmpty());
    // The repository opened anyway, with the stale account.
    QCOMPARE(view->viewModel().currentTab()->account->token, u"gho_revoked"_s);
    // The tab keeps the revoked token.
    grab(m_window.get(), u"home-credentials-warning.png"_s);

    // Bitbucket: the update-token dialog; cancelled, a warning too.
    const RecentRepository team = view->viewModel().recentRepositories().at(1);
    // Index 1 is the older Bitbucket entry, after the GitHub one.
    QCOMPARE(team.displayName, u"Team app"_s);
    view->viewModel().openRecentRepository(team);
    // For Bitbucket the update-token dialog opens; rejecting it leaves a second warning, listed
    // last.
    QTRY_COMPARE(dialogs<UpdateTokenDialog>().size(), 1);
    dialogs<UpdateTokenDialog>().first()->reject();
    QTRY_COMPARE(view->findChildren<InfoBar *>(u"credentialsWarning"_s).size(), 2);
    QCOMPARE(view->findChildren<InfoBar *>(u"credentialsWarning"_s).last()->title(), u"Bitbucket credentials expired"_s);

    // Its close button removes a warning.
    QTest::mouseClick(warning->findChild<QPushButton *>(), Qt::LeftButton);
    // Only the warning whose close button was clicked goes away; the Bitbucket one stays.
    QTRY_COMPARE(view->findChildren<InfoBar *>(u"credentialsWarning"_s).size(), 1);
}

void TestHomeShell::notifiedReviewSwitchesRepository()
{
    // The extra path segments make the repository label "sub/widgets", the path without the .git
    // suffix.
    const QString otherUrl = HomeFixture::freshUrl() + u"/sub/widgets.git"_s;
    const auto other = m_f->addRecent(otherUrl, QString(), u"Widgets"_s);
    QVERIFY(other);
    HomeView *view = showShell();
    QTRY_VERIFY(view->repositoryView());
    // Another repository is opened so that the notified review points away from the current one.
    await(view->viewModel().addRepository(std::nullopt, u"Current"_s, false, HomeFixture::freshUrl(), QString()));
    QCOMPARE(view->viewModel().currentTab()->userRepository->displayName(), u"Current"_s);

    ParseReview review;
    review.setTitle(u"Fix <b>the</b> bug"_s);
    review.setRepo(*other->repository());
    review.setUser(*m_f->parse->currentUser());
    // Saving the review on the backend gives it the objectId that the reviews selection is checked
    // against later.
    QVERIFY(await(m_f->parse->client()->save(review)).ok());
    // The notification carries the review with its repository included.
    ParseRepository repo = *other->repository();
    // The URL is read back from the backend, so the review carries the repository as it is stored
    // there.
    repo.setUrl(await(m_f->parse->getUserRepositoryById(other->objectId()))->repository()->url());
    review.setRepo(repo);

    // Cancelled: nothing changes.
    view->openReviewFromNotification(review);
    QTRY_VERIFY(view->findChild<QDialog *>(u"switchRepositoryDialog"_s));
    auto *ask = view->findChild<QDialog *>(u"switchRepositoryDialog"_s);
    // The dialog names the target repository by its path, sub/widgets.
    QCOMPARE(ask->findChild<QLabel *>(u"repositoryLabel"_s)->text(), u"sub/widgets"_s);
    // Another user's title is shown as written, not as markup.
    auto *text = ask->findChild<QLabel *>(u"switchText"_s);
    // Plain text keeps the title's <b> tags visible as typed instead of rendered as bold.
    QCOMPARE(text->textFormat(), Qt::PlainText);
    QCOMPARE(text->text(), u"The review \"Fix <b>the</b> bug\" is in a different repository:"_s);
    // At most 368 px wide, and its content fits that.
    QCOMPARE(ask->maximumWidth(), 368);
    QVERIFY2(ask->minimumSizeHint().width() <= 368, qPrintable(QString::number(ask->minimumSizeHint().width())));
    grab(ask, u"home-switch-dialog.png"_s);
    QTest::mouseClick(ask->findChild<QPushButton *>(u"cancel"_s), Qt::LeftButton);
    QTest::qWait(100);
    // The fixed wait gives a cancelled switch time to act; the open tab must still be Current.
    QCOMPARE(view->viewModel().currentTab()->userRepository->displayName(), u"Current"_s);

    // Confirmed: the other repository opens on its reviews.
    view->openReviewFromNotification(review);
    // This time the switch button is clicked.
    QTRY_VERIFY(view->findChild<QDialog *>(u"switchRepositoryDialog"_s));
    QTest::mouseClick(view->findChild<QDialog *>(u"switchRepositoryDialog"_s)->findChild<QPushButton *>(u"switch"_s),
                      Qt::LeftButton);
    // The tab now holds the other repository, opened on the Reviews page with the notified review
    // selected.
    QTRY_COMPARE(view->viewModel().currentTab()->userRepository->objectId(), other->objectId());
    QTRY_COMPARE(view->repositoryView()->viewModel().currentIndex(), int(RepositoryViewModel::Reviews));
    QCOMPARE(view->repositoryView()->reviewsSelection(), review.objectId());
    QVERIFY(view->repositoryView()->findChild<QWidget *>(u"reviewsPage"_s)->isVisible());

    // The same review again, now in the open repository: no question, and a
    // fresh view that again starts on the reviews.
    QPointer<RepositoryView> before = view->repositoryView();
    // Moving to Commits first makes it possible to see that a new view starts on Reviews again.
    before->viewModel().setCurrentIndex(RepositoryViewModel::Commits);
    await(view->openReviewFromNotification(review));
    // The review is already in the open repository, so no switch dialog is asked.
    QVERIFY(!view->findChild<QDialog *>(u"switchRepositoryDialog"_s));
    // The QPointer becomes null once the old RepositoryView is deleted, showing that the view was
    // rebuilt.
    QTRY_VERIFY(!before);
    QTRY_COMPARE(view->repositoryView()->viewModel().currentIndex(), int(RepositoryViewModel::Reviews));
}

void TestHomeShell::ctrlOOpensTheChosenRepository()
{
    Account github = Account::createGithubAccount(u"octo"_s);
    // A token from the fixture for octo lets the hosting server list that account's repositories.
    github.token = HomeFixture::githubToken(u"octo"_s);
    await(m_f->storage->saveAccounts({github}));
    QVERIFY(m_f->addRecent(HomeFixture::freshUrl(), QString(), u"Older"_s));
    QVERIFY(m_f->addRecent(HomeFixture::freshUrl(), QString(), u"Newest"_s));
    HomeView *view = showShell();
    QTRY_VERIFY(view->repositoryView());
    // The newest recent entry is the one opened at startup.
    QCOMPARE(view->viewModel().currentTab()->userRepository->displayName(), u"Newest"_s);
    m_window->activateWindow();
    // The window must be active, or the Ctrl+O key event does not reach the shortcut.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));

    QTest::keyClick(m_window.get(), Qt::Key_O, Qt::ControlModifier);
    QTRY_COMPARE(dialogs<OpenRepositoryDialog>().size(), 1);
    OpenRepositoryDialog *dialog = dialogs<OpenRepositoryDialog>().first();
    // A second Ctrl+O while it is open does not stack another.
    QTest::keyClick(m_window.get(), Qt::Key_O, Qt::ControlModifier);
    // The rows load asynchronously and are matched by label text through rowWith.
    auto *list = dialog->findChild<QListWidget *>(u"repositories"_s);
    // The open repository is not offered among the recent ones; the
    // account's repositories arrive from the stand-in.
    QTRY_VERIFY(rowWith(list, u"hello"_s));
    // hello is one of the account's repositories from the hosting server; the open Newest is left
    // out, while Older is offered.
    QVERIFY(!rowWith(list, u"Newest"_s));
    QVERIFY(rowWith(list, u"Older"_s));
    // Checked after loading, so the second Ctrl+O has had time to act; still only one dialog is
    // open.
    QCOMPARE(dialogs<OpenRepositoryDialog>().size(), 1);
    grab(dialog, u"home-open-dialog.png"_s);

    // A repository of the account opens with that account.
    Q_EMIT list->itemClicked(rowWith(list, u"hello"_s));
    // Picking the account's repository opens it with octo's account.
    QTRY_COMPARE(view->viewModel().currentTab()->userRepository->displayName(), u"hello"_s);
    QCOMPARE(view->viewModel().currentTab()->account->getAccountName(), u"octo@github.com"_s);
    // The newly opened repository moves to the front of the recent list.
    QTRY_COMPARE(view->viewModel().recentRepositories().first().displayName, u"hello"_s);

    // The toolbar button opens it too; a recent row opens that entry.
    QTest::mouseClick(view->toolbar()->findChild<QPushButton *>(u"openRepository"_s), Qt::LeftButton);
    // The toolbar button opens the same dialog.
    QTRY_COMPARE(dialogs<OpenRepositoryDialog>().size(), 1);
    list = dialogs<OpenRepositoryDialog>().first()->findChild<QListWidget *>(u"repositories"_s);
    QTRY_VERIFY(rowWith(list, u"Older"_s));
    Q_EMIT list->itemClicked(rowWith(list, u"Older"_s));
    QTRY_COMPARE(view->viewModel().currentTab()->userRepository->displayName(), u"Older"_s);
    // Clicking a recent row opens that entry and sets the window title to its name.
    QTRY_COMPARE(m_window->windowTitle(), u"Older - Kelvadon"_s);
}

// QTEST_MAIN creates the QApplication and runs each private slot, with init and cleanup around
// every one.
QTEST_MAIN(TestHomeShell)
#include "tst_homeshell.moc"
