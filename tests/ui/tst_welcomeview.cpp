// The welcome pane against the hosting stand-in's account listings, and
// the relative times of its rows.
#include "hosting/gitapiservice.h"
#include "hostingstandin.h"
#include "memorystorage.h"
#include "storage/securestorageservice.h"
#include "theme/theme.h"
#include "views/welcome/welcomeview.h"
#include "welcomeviewmodel.h"

#include <QDir>
#include <QJsonDocument>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QApplication>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace kelvadon;

namespace {

// Saves a PNG only when KELVADON_SCREENSHOT_DIR is set. Otherwise it does nothing and the test
// runs without delay.
void snapshot(QWidget *widget, const QString &name)
{
    const QString dir = qEnvironmentVariable("KELVADON_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QTest::qWait(100); // let pending layout requests settle first
    widget->grab().save(QDir(dir).filePath(name + u".png"_s));
}

} // namespace

class TestWelcomeView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void relativeTime_data();
    void relativeTime();
    void sortsNewestFirstUndatedLast();
    void connectThenPickRepository();
    void cancelledConnectChangesNothing();
    void noRepositoriesKeepsBothButtons();
    void listingFailureOffersRetry();

private:
    WelcomeView *makeView();
    // Names the stacked widget's current page by the named child it holds: picker, onboarding,
    // error, in that order. A page holding none of these counts as "busy". The view must contain a
    // QStackedWidget.
    static QString currentPage(WelcomeView *view)
    {
        auto *pages = view->findChild<QStackedWidget *>();
        if (pages->currentWidget()->findChild<QListWidget *>(u"repositories"_s))
            return u"picker"_s;
        if (pages->currentWidget()->findChild<QPushButton *>(u"connectGithub"_s))
            return u"onboarding"_s;
        if (pages->currentWidget()->findChild<QPushButton *>(u"retry"_s))
            return u"error"_s;
        return u"busy"_s;
    }
    // The token is "gho_", then the URL-safe Base64 of the username with no trailing '=', then
    // "_1".
    static Account octo()
    {
        Account a = Account::createGithubAccount(u"octo"_s);
        a.token = u"gho_"_s + QString::fromLatin1(QByteArray("octo").toBase64(QByteArray::Base64UrlEncoding
                                                                              | QByteArray::OmitTrailingEquals))
            + u"_1"_s;
        return a;
    }

    std::optional<test::HostingStandin> m_standin;
    std::unique_ptr<GitApiService> m_api;
    std::unique_ptr<SecureStorageService> m_storage;
    // What the launcher returns on its next call. Left empty, the connect behaves as cancelled.
    std::optional<Account> m_nextAccount;
    // The preset platform of each launcher call, in order. An empty optional means none was
    // preset.
    QList<std::optional<Platform>> m_launches;
    QList<QPair<QString, QString>> m_opened; // fullName, account username
};

void TestWelcomeView::initTestCase()
{
    // Screenshots show the screens as the app themes them.
    applyTheme(*qApp, createLightTheme());
    KELVADON_REQUIRE_HOSTING_STANDIN(standin);
    m_standin = standin;
    m_api = std::make_unique<GitApiService>(standin.hostingSettings());
}

void TestWelcomeView::init()
{
    // Clears scripted responses and the request log left by the previous test.
    m_standin->reset();
    // A fresh in-memory secret store per test keeps connected accounts from carrying over.
    m_storage = std::make_unique<SecureStorageService>(std::make_unique<test::MemorySecrets>());
    m_nextAccount.reset();
    m_launches.clear();
    m_opened.clear();
}

WelcomeView *TestWelcomeView::makeView()
{
    ShellActions actions;
    // Records the full name and account username instead of opening anything, and returns an
    // already finished task.
    actions.openRepository = [this](Repository repository, std::optional<Account> account) -> QCoro::Task<> {
        m_opened.append({repository.fullName, account ? account->username : QString()});
        return []() -> QCoro::Task<> { co_return; }();
    };
    // Ignores the parent widget and records the platform. It passes m_nextAccount by value into
    // the coroutine, so the account returned is the one set at call time.
    auto launcher = [this](QWidget *, std::optional<Platform> platform) {
        m_launches.append(platform);
        return [](std::optional<Account> a) -> QCoro::Task<std::optional<Account>> { co_return a; }(m_nextAccount);
    };
    auto *view = new WelcomeView(new WelcomeViewModel(*m_storage, *m_api), actions, launcher);
    // A fixed size keeps the snapshots comparable between runs.
    view->resize(900, 700);
    view->show();
    return view;
}

void TestWelcomeView::relativeTime_data()
{
    QTest::addColumn<qint64>("secondsAgo");
    QTest::addColumn<QString>("expected");
    const qint64 day = 86400;
    QTest::newRow("366 days") << 366 * day << u"1 year ago"_s;
    QTest::newRow("800 days") << 800 * day << u"2 years ago"_s;
    // Year and month boundaries are strict. 365 days still gives "12 months ago" and 366 gives "1
    // year ago". Likewise 30 days gives "30 days ago" and 31 gives "1 month ago".
    QTest::newRow("exactly 365 days") << 365 * day << u"12 months ago"_s;
    QTest::newRow("31 days") << 31 * day << u"1 month ago"_s;
    QTest::newRow("exactly 30 days") << 30 * day << u"30 days ago"_s;
    QTest::newRow("1 day") << day << u"1 day ago"_s;
    QTest::newRow("61 minutes") << qint64(61 * 60) << u"1 hour ago"_s;
    QTest::newRow("5 hours") << qint64(5 * 3600 + 10) << u"5 hours ago"_s;
    // 61 seconds is the first value shown in minutes; 59 seconds is still "just now".
    QTest::newRow("1 minute") << qint64(61) << u"1 minute ago"_s;
    QTest::newRow("7 minutes") << qint64(7 * 60) << u"7 minutes ago"_s;
    QTest::newRow("59 seconds") << qint64(59) << u"just now"_s;
    // A time in the future is also "just now".
    QTest::newRow("future") << qint64(-3 * day) << u"just now"_s;
}

void TestWelcomeView::relativeTime()
{
    QFETCH(qint64, secondsAgo);
    QFETCH(QString, expected);
    const QDateTime now = QDateTime::currentDateTime();
    // Both arguments derive from one "now", so clock movement during the test cannot shift a
    // boundary case.
    QCOMPARE(relativeTimeText(now.addSecs(-secondsAgo), now), expected);
}

void TestWelcomeView::sortsNewestFirstUndatedLast()
{
    const QDateTime now = QDateTime::currentDateTime();
    auto repo = [](const QString &name, std::optional<QDateTime> updated) {
        Repository r;
        r.fullName = name;
        r.updatedAt = updated;
        return r;
    };
    // The two undated repositories are placed between dated ones to check that sorting moves them
    // to the end.
    QList<Repository> list{repo(u"none1"_s, {}), repo(u"old"_s, now.addDays(-9)), repo(u"none2"_s, {}),
                           repo(u"new"_s, now), repo(u"mid"_s, now.addDays(-1))};
    sortByUpdatedAt(list);
    QStringList names;
    for (const auto &r : list)
        names << r.fullName;
    QCOMPARE(names.mid(0, 3), (QStringList{u"new"_s, u"mid"_s, u"old"_s}));
    // Only the dated order is fixed. The two undated entries may come in either order after it.
    QVERIFY(names.mid(3).contains(u"none1"_s) && names.mid(3).contains(u"none2"_s));
}

void TestWelcomeView::connectThenPickRepository()
{
    std::unique_ptr<WelcomeView> view(makeView());
    // QTRY because the view starts on the busy page while it loads accounts.
    QTRY_COMPARE(currentPage(view.get()), u"onboarding"_s);
    snapshot(view.get(), u"welcome-onboarding"_s);
    m_nextAccount = octo();
    view->findChild<QPushButton *>(u"connectGithub"_s)->click();
    QTRY_COMPARE(currentPage(view.get()), u"picker"_s);
    snapshot(view.get(), u"welcome-picker"_s);
    // One click calls the launcher exactly once, with GitHub preset.
    QCOMPARE(m_launches, (QList<std::optional<Platform>>{Platform::github}));
    QCOMPARE(view->findChild<QLabel *>(u"connectedAs"_s)->text(), u"Connected as @octo"_s);
    auto *list = view->findChild<QListWidget *>(u"repositories"_s);
    // On failure, the message shows the view model's error, or "no error".
    QVERIFY2(list->count() > 0, qPrintable(view->viewModel().error().value_or(u"no error"_s)));
    QVERIFY(list->isVisibleTo(view.get()));
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->data(Qt::UserRole).toString();
    QVERIFY2(names.contains(u"octo/hello"_s) && names.contains(u"octo/secret"_s), qPrintable(names.join(u',')));
    // The private repository is marked by its lock.
    const int secret = int(names.indexOf(u"octo/secret"_s));
    QVERIFY(list->itemWidget(list->item(secret))->findChild<QLabel *>(u"privateIcon"_s));

    // Clicking the centre of the row's rectangle opens that repository with the connected
    // account's username.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(secret)).center());
    QCOMPARE(m_opened, (QList<QPair<QString, QString>>{{u"octo/secret"_s, u"octo"_s}}));

    view->findChild<QPushButton *>(u"back"_s)->click();
    QCOMPARE(currentPage(view.get()), u"onboarding"_s);
    // Going back also clears the loaded repository list.
    QVERIFY(view->viewModel().repositories().isEmpty());
}

void TestWelcomeView::cancelledConnectChangesNothing()
{
    std::unique_ptr<WelcomeView> view(makeView());
    QTRY_COMPARE(currentPage(view.get()), u"onboarding"_s);
    // m_nextAccount is empty, so the launcher answers with no account, as a cancelled connect
    // would.
    view->findChild<QPushButton *>(u"connectBitbucket"_s)->click();
    QTRY_COMPARE(m_launches.size(), 1);
    QCOMPARE(m_launches.first(), std::optional<Platform>(Platform::bitbucket));
    // A short wait gives the view time to react to the empty answer before the checks run.
    QTest::qWait(50);
    QCOMPARE(currentPage(view.get()), u"onboarding"_s);
    QVERIFY(!view->viewModel().connectedAccount());
    // No repository listing was requested for an account that was never connected.
    QVERIFY(m_standin->requestsTo(u"/github/api/user/repos"_s).isEmpty());
}

void TestWelcomeView::noRepositoriesKeepsBothButtons()
{
    m_standin->script(QJsonObject{{u"path"_s, u"/github/api/user/repos"_s}, {u"body"_s, QJsonArray{}}});
    std::unique_ptr<WelcomeView> view(makeView());
    QTRY_COMPARE(currentPage(view.get()), u"onboarding"_s);
    m_nextAccount = octo();
    view->findChild<QPushButton *>(u"connectGithub"_s)->click();
    QTRY_COMPARE(currentPage(view.get()), u"picker"_s);
    QVERIFY(view->findChild<QWidget *>(u"noRepositories"_s)->isVisibleTo(view.get()));
    // With no repositories, the list is hidden and the "noRepositories" placeholder is shown in
    // its place.
    QVERIFY(!view->findChild<QListWidget *>(u"repositories"_s)->isVisibleTo(view.get()));
    QVERIFY(view->findChild<QPushButton *>(u"connectAnother"_s)->isVisibleTo(view.get()));
    QVERIFY(view->findChild<QPushButton *>(u"back"_s)->isVisibleTo(view.get()));

    // Another account, with no preset platform, replaces the listing.
    view->findChild<QPushButton *>(u"connectAnother"_s)->click();
    QTRY_COMPARE(m_launches.size(), 2);
    QCOMPARE(m_launches.last(), std::optional<Platform>());
    // The second listing is not empty, so the scripted empty array answered only the first
    // request.
    QTRY_VERIFY(!view->viewModel().repositories().isEmpty());
}

void TestWelcomeView::listingFailureOffersRetry()
{
    m_standin->script(QJsonObject{{u"path"_s, u"/github/api/user/repos"_s}, {u"status"_s, 500}});
    std::unique_ptr<WelcomeView> view(makeView());
    QTRY_COMPARE(currentPage(view.get()), u"onboarding"_s);
    m_nextAccount = octo();
    view->findChild<QPushButton *>(u"connectGithub"_s)->click();
    QTRY_COMPARE(currentPage(view.get()), u"error"_s);
    snapshot(view.get(), u"welcome-error"_s);
    // Retry lists the connected account again (the scripted failure was once).
    view->findChild<QPushButton *>(u"retry"_s)->click();
    QTRY_COMPARE(currentPage(view.get()), u"picker"_s);
    QVERIFY(view->findChild<QListWidget *>(u"repositories"_s)->count() > 0);
    // Retry reuses the connected account; it does not call the launcher again.
    QCOMPARE(m_launches.size(), 1);
}

QTEST_MAIN(TestWelcomeView)
#include "tst_welcomeview.moc"
