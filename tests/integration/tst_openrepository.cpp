// The open-repository list against the hosting stand-in's account listings.
#include "hosting/gitapiservice.h"
#include "hostingstandin.h"
#include "openrepositoryviewmodel.h"
#include "testbackend.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace kelvadon;

using Kind = OpenRepositoryViewModel::Row::Kind;

class TestOpenRepository : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void withoutAccountsOnlyRecent();
    void accountListsHideRecentRepositories();
    void removingRecentWaitsForTheBackend();
    void lastOpenedDates_data();
    void lastOpenedDates();

private:
    // Flattens rows into comparable strings: headings as "# title", loading rows as "(loading)",
    // and recent and repository rows as "title | subtitle".
    static QStringList describe(const QList<OpenRepositoryViewModel::Row> &rows)
    {
        QStringList out;
        for (const auto &r : rows) {
            switch (r.kind) {
            case Kind::heading: out.append(u"# "_s + r.title); break;
            case Kind::loading: out.append(u"(loading)"_s); break;
            case Kind::recent:
            case Kind::repository: out.append(r.title + u" | "_s + r.subtitle); break;
            }
        }
        return out;
    }
    // Bitbucket accounts get a made-up email. Username and token are then overwritten so both
    // platforms are named by user.
    static Account account(Platform p, const QString &user)
    {
        Account a = p == Platform::github ? Account::createGithubAccount(user)
                                          : Account::createBitbucketAccount(u"tok"_s, user + u"@example.com"_s);
        a.username = user;
        a.token = u"tok"_s;
        return a;
    }
    RecentRepository recent(const QString &id, const QString &name, const QString &url, int daysAgo) const
    {
        // The entry's last-opened time is daysAgo days before now. Every entry is marked as
        // GitHub.
        return RecentRepository{id, name, url, Platform::github, QDateTime::currentDateTime().addDays(-daysAgo), {}};
    }

    std::optional<test::HostingStandin> m_standin;
    std::unique_ptr<GitApiService> m_api;
};

void TestOpenRepository::initTestCase()
{
    KELVADON_REQUIRE_HOSTING_STANDIN(standin);
    m_standin = standin;
    m_api = std::make_unique<GitApiService>(standin.hostingSettings());
}

void TestOpenRepository::withoutAccountsOnlyRecent()
{
    // With no accounts only the Recent section appears. Zero days ago is shown as Today.
    OpenRepositoryViewModel vm({}, {recent(u"1"_s, u"Hello"_s, u"https://github.com/octo/hello"_s, 0)},
                               [this](Account a) { return m_api->getRepositories(a); },
                               [](RecentRepository) -> QCoro::Task<bool> { co_return true; });
    vm.start();
    QCOMPARE(describe(vm.rows()), (QStringList{u"# Recent"_s, u"Hello | Today"_s}));
}

void TestOpenRepository::accountListsHideRecentRepositories()
{
    m_standin->reset();
    // octo/hello's web address as the stand-in lists it, spelled differently.
    const QString helloUrl = u"HTTPS://GITHUB.COM/OCTO/HELLO.git/"_s;
    OpenRepositoryViewModel vm({account(Platform::github, u"octo"_s), account(Platform::github, u"second"_s),
                                account(Platform::bitbucket, u"team"_s)},
                               {recent(u"1"_s, u"My Hello"_s, helloUrl, 1)},
                               [this](Account a) { return m_api->getRepositories(a); },
                               [](RecentRepository) -> QCoro::Task<bool> { co_return true; });
    vm.start();
    // Both fetches run at once: both show their ring.
    QCOMPARE(describe(vm.rows()), (QStringList{u"# Recent"_s, u"My Hello | Yesterday"_s, u"# GitHub"_s,
                                               u"(loading)"_s, u"# Bitbucket"_s, u"(loading)"_s}));
    // Waits for both platforms' fetches to finish, not just one.
    QTRY_VERIFY(!vm.isLoading(Platform::github) && !vm.isLoading(Platform::bitbucket));
    const QStringList rows = describe(vm.rows());
    QVERIFY2(!rows.contains(u"hello | octo"_s), qPrintable(rows.join(u'\n'))); // listed once, as recent
    QVERIFY(rows.contains(u"secret | octo"_s));
    // The Bitbucket section follows the GitHub repositories.
    QVERIFY(rows.indexOf(u"# Bitbucket"_s) > rows.indexOf(u"secret | octo"_s));
    QVERIFY(rows.contains(u"app | team"_s));
    // Only the first account of each platform is asked.
    int listings = 0;
    // Each recorded request is a JSON object with a path. The bool from endsWith adds 0 or 1.
    for (const QJsonValue &r : m_standin->requests())
        listings += r[u"path"_s].toString().endsWith(u"/user/repos"_s);
    QCOMPARE(listings, 1);

    // Index 0 of the Bitbucket list gives its repository and the owning account, with no recent
    // entry.
    const auto chosen = vm.chooseRepository(Platform::bitbucket, 0);
    QVERIFY(chosen.repository && chosen.account && !chosen.recent);
    QCOMPARE(chosen.account->username, u"team"_s);
}

void TestOpenRepository::removingRecentWaitsForTheBackend()
{
    bool succeed = false;
    int calls = 0;
    // Two entries share id "1". The remover counts its calls and reports success only once succeed
    // is true and the id is "1".
    OpenRepositoryViewModel vm({},
                               {recent(u"1"_s, u"A"_s, u"https://x.org/a/b"_s, 0),
                                recent(u"2"_s, u"B"_s, u"https://x.org/a/c"_s, 0),
                                recent(u"1"_s, u"A again"_s, u"https://x.org/a/b"_s, 0)},
                               {}, [&](RecentRepository r) -> QCoro::Task<bool> {
                                   ++calls;
                                   co_return succeed && r.id == u"1"_s;
                               });
    // The backend refuses, so all three entries stay.
    QCoro::waitFor(vm.removeRecent(0));
    QCOMPARE(vm.recents().size(), 3); // the backend refused: it stays
    succeed = true;
    // One successful call for index 0 removes both entries with id "1": calls reaches 2 in total
    // and only id "2" is left.
    QCoro::waitFor(vm.removeRecent(0));
    QCOMPARE(calls, 2);
    QCOMPARE(vm.recents().size(), 1);
    QCOMPARE(vm.recents()[0].id, u"2"_s);
}

void TestOpenRepository::lastOpenedDates_data()
{
    QTest::addColumn<int>("secondsAgo");
    QTest::addColumn<QString>("text");
    const QDateTime now(QDate(2026, 12, 15), QTime(12, 0));
    QTest::newRow("an hour ago") << 3600 << u"Today"_s;
    // Under 24 hours still reads Today, even though noon minus 23 hours falls on the previous
    // calendar day.
    QTest::newRow("23 hours ago") << 23 * 3600 << u"Today"_s;
    QTest::newRow("yesterday") << 30 * 3600 << u"Yesterday"_s;
    QTest::newRow("six days") << 6 * 86400 + 100 << u"6 days ago"_s;
    // Exactly seven days no longer counts in days and switches to an absolute date.
    QTest::newRow("seven days") << 7 * 86400 << u"Dec 8, 2026"_s;
    QTest::newRow("ten days") << 10 * 86400 << u"Dec 5, 2026"_s;
}

void TestOpenRepository::lastOpenedDates()
{
    QFETCH(int, secondsAgo);
    QFETCH(QString, text);
    const QDateTime now(QDate(2026, 12, 15), QTime(12, 0));
    QCOMPARE(OpenRepositoryViewModel::formatDate(now.addSecs(-secondsAgo), now), text);
    // A missing date gives an empty string.
    QCOMPARE(OpenRepositoryViewModel::formatDate(std::nullopt, now), QString());
}

QTEST_GUILESS_MAIN(TestOpenRepository)
#include "tst_openrepository.moc"
