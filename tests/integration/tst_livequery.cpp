// LiveQuery between two clients of the live local backend.
#include "backend/records.h"
#include "parse/livequeryclient.h"
#include "parse/parseclient.h"
#include "testbackend.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUuid>

using namespace Qt::StringLiterals;

using namespace kelvadon;
using namespace kelvadon::parse;
using QCoro::waitFor;

namespace {

// A TCP relay to the LiveQuery server whose open connections can be made to
// go silent without closing: what a dropped Wi-Fi or a dead NAT entry does.
// Connections made after freeze() pass normally.
class FreezableRelay : public QObject {
public:
    // Each accepted client socket gets its own outgoing socket to the target, and the two are
    // joined by a pipe that copies whatever is readable in one direction. Call listen() before
    // url(), because url() takes the server's current port.
    explicit FreezableRelay(QUrl target) : m_target(std::move(target))
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *in = m_server.nextPendingConnection()) {
                // Because out is parented to in, the deleteLater on in's disconnect also destroys
                // out, so each relayed pair is freed as one unit.
                auto *out = new QTcpSocket(in); // goes with the client's side
                // The flag is shared by this pair's lambdas and by m_frozen, so
                // freezeOpenConnections() can reach it. Each connection gets a new flag set to
                // false, which is why later connections are not affected.
                auto frozen = std::make_shared<bool>(false);
                m_frozen.append(frozen);
                // While the flag is set, nothing is read, so bytes pile up in the socket buffers
                // and neither end sees a close. Data that arrives before out is connected is also
                // left unread here and is flushed by the connected handler.
                auto pipe = [frozen](QTcpSocket *from, QTcpSocket *to) {
                    if (!*frozen && to->state() == QAbstractSocket::ConnectedState)
                        to->write(from->readAll());
                };
                // Both directions use in as the context object, so the lambdas are dropped once in
                // is deleted and never touch a freed socket.
                connect(in, &QTcpSocket::readyRead, in, [=] { pipe(in, out); });
                connect(out, &QTcpSocket::readyRead, in, [=] { pipe(out, in); });
                // Flushes whatever the client sent while the upstream connection was still being
                // set up.
                connect(out, &QTcpSocket::connected, in, [=] { pipe(in, out); });
                // A close from the server is passed on only while unfrozen. A frozen connection
                // therefore stays open on the client's side even if the server hangs up.
                connect(out, &QTcpSocket::disconnected, in, [=] {
                    if (!*frozen)
                        in->disconnectFromHost();
                });
                // The client's disconnect is the only thing that frees the pair, whether or not it
                // is frozen.
                connect(in, &QTcpSocket::disconnected, in, &QObject::deleteLater);
                out->connectToHost(m_target.host(), quint16(m_target.port()));
            }
        });
    }
    // Listens on loopback on a port chosen by the system. Returns false if binding fails.
    bool listen() { return m_server.listen(QHostAddress::LocalHost); }
    QUrl url() const
    {
        // Keeps the target's scheme, host and path and swaps in only the relay's port, so the
        // client speaks the same protocol through the relay.
        QUrl u = m_target;
        u.setPort(m_server.serverPort());
        return u;
    }
    // Only flags of connections accepted so far are set. A reconnect made afterwards passes
    // through normally, which silentConnectionIsReplaced relies on.
    void freezeOpenConnections()
    {
        for (const auto &f : std::as_const(m_frozen))
            *f = true;
    }

private:
    QUrl m_target;
    QTcpServer m_server;
    // Holds one flag per accepted connection. Entries are never removed.
    QList<std::shared_ptr<bool>> m_frozen;
};

} // namespace

class TestLiveQuery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void deliversCreateUpdateDeleteToAnotherClient();
    void endingOneSubscriptionKeepsTheOthers();
    void resubscribesAfterBackendRestart();
    void silentConnectionIsReplaced();

private:
    // Returns nullptr if the login fails, so callers check the result with QVERIFY before
    // dereferencing it.
    std::unique_ptr<ParseClient> signIn();
    std::unique_ptr<LiveQueryClient> liveFor(const ParseClient &client);
    // Each test watches reviews with a title of its own.
    ParseQuery watchTitle(const QString &title) const
    {
        ParseQuery q(ParseReview::kClassName);
        q.whereEqualTo(u"title"_s, title);
        return q;
    }
    // A new 128-bit id per call keeps records left by other tests or runs from matching a test's
    // query.
    QString freshTitle() const { return u"live "_s + QUuid::createUuid().toString(QUuid::Id128); }

    ParseConfig m_config;
    QString m_email;
};

// Registers one account through the signUp cloud function with an anonymous client. Every test
// then logs in to it separately, so each test has a session of its own.
void TestLiveQuery::initTestCase()
{
    KELVADON_REQUIRE_BACKEND(cfg);
    m_config = cfg;
    m_email = test::TestBackend::uniqueEmail(u"live"_s);
    ParseClient anonymous(m_config, std::make_shared<test::MemorySessionStore>());
    QVERIFY(waitFor(anonymous.callFunction(u"signUp"_s,
                                           QJsonObject{{u"email"_s, m_email},
                                                       {u"password"_s, test::TestBackend::password()},
                                                       {u"displayName"_s, u"Live"_s}}))
                .ok());
}

std::unique_ptr<ParseClient> TestLiveQuery::signIn()
{
    // Each client gets its own in-memory session store, so the watcher's and the writer's sessions
    // never share state.
    auto client = std::make_unique<ParseClient>(m_config, std::make_shared<test::MemorySessionStore>());
    return waitFor(client->logIn(m_email, test::TestBackend::password())).ok() ? std::move(client) : nullptr;
}

std::unique_ptr<LiveQueryClient> TestLiveQuery::liveFor(const ParseClient &client)
{
    // Reconnect delays run from 100 ms up to 1 s, so the recovery tests finish well inside their
    // timeouts.
    LiveQueryClient::Backoff fast;
    fast.initial = std::chrono::milliseconds(100);
    fast.maximum = std::chrono::milliseconds(1000);
    auto live = std::make_unique<LiveQueryClient>(m_config, fast);
    // Copies the REST client's token at this moment. The live client does not sign in by itself.
    live->setSessionToken(client.sessionToken());
    return live;
}

void TestLiveQuery::deliversCreateUpdateDeleteToAnotherClient()
{
    // Two sessions of the same user: the writer's saves must reach the watcher's subscription over
    // the server, not locally.
    auto watcher = signIn();
    auto writer = signIn();
    QVERIFY(watcher && writer);
    auto live = liveFor(*watcher);
    const QString title = freshTitle();
    auto sub = live->subscribe(watchTitle(title));
    QSignalSpy subscribed(sub.get(), &LiveQuerySubscription::subscribed);
    QSignalSpy created(sub.get(), &LiveQuerySubscription::created);
    QSignalSpy updated(sub.get(), &LiveQuerySubscription::updated);
    QSignalSpy deleted(sub.get(), &LiveQuerySubscription::deleted);
    // Waits for the server to confirm the subscription before writing, so the create event cannot
    // be missed.
    QTRY_VERIFY_WITH_TIMEOUT(!subscribed.isEmpty(), 10000);
    // The first signal argument is false on a first subscription and true when it is restored
    // after a reconnect.
    QCOMPARE(subscribed.first().first().toBool(), false);

    ParseReview review;
    review.setTitle(title);
    QVERIFY(waitFor(writer->save(review)).ok());
    QTRY_VERIFY_WITH_TIMEOUT(!created.isEmpty(), 10000);
    const ParseObject seen = created.first().first().value<ParseObject>();
    QCOMPARE(seen.className(), ParseReview::kClassName);
    QCOMPARE(seen.objectId(), review.objectId());
    QCOMPARE(ParseReview(seen).title(), title);

    // A record that does not match the query is not delivered.
    ParseReview other;
    other.setTitle(freshTitle());
    // This record does not match the title. Its create must not arrive, and the check
    // created.size() == 1 below confirms that.
    QVERIFY(waitFor(writer->save(other)).ok());

    // The copy keeps the objectId, so this save updates the same record instead of creating one.
    ParseReview changed = review;
    changed.setState(ReviewState::reviewing);
    QVERIFY(waitFor(writer->save(changed)).ok());
    QTRY_VERIFY_WITH_TIMEOUT(!updated.isEmpty(), 10000);
    // updated carries the new object first and the previous one second.
    const ParseReview after(updated.first().at(0).value<ParseObject>());
    const ParseReview before(updated.first().at(1).value<ParseObject>());
    QCOMPARE(after.objectId(), review.objectId());
    QCOMPARE(after.state(), ReviewState::reviewing);
    QCOMPARE(before.state(), ReviewState::draft);

    QVERIFY(waitFor(writer->remove(review)).ok());
    QTRY_VERIFY_WITH_TIMEOUT(!deleted.isEmpty(), 10000);
    QCOMPARE(deleted.first().first().value<ParseObject>().objectId(), review.objectId());
    QCOMPARE(created.size(), 1);
    QVERIFY(waitFor(writer->remove(other)).ok());
}

void TestLiveQuery::endingOneSubscriptionKeepsTheOthers()
{
    auto watcher = signIn();
    auto writer = signIn();
    QVERIFY(watcher && writer);
    auto live = liveFor(*watcher);
    const QString title = freshTitle();
    auto kept = live->subscribe(watchTitle(title));
    // Two subscriptions with identical queries share one connection.
    auto ended = live->subscribe(watchTitle(title));
    QSignalSpy keptSubscribed(kept.get(), &LiveQuerySubscription::subscribed);
    QSignalSpy endedSubscribed(ended.get(), &LiveQuerySubscription::subscribed);
    QTRY_VERIFY_WITH_TIMEOUT(!keptSubscribed.isEmpty(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!endedSubscribed.isEmpty(), 10000);
    QSignalSpy keptCreated(kept.get(), &LiveQuerySubscription::created);
    // Destroying the subscription ends it. The kept one must still receive events afterwards.
    ended.reset();

    ParseReview review;
    review.setTitle(title);
    QVERIFY(waitFor(writer->save(review)).ok());
    QTRY_VERIFY_WITH_TIMEOUT(!keptCreated.isEmpty(), 10000);
    // A count of one shows that ending a subscription did not force a reconnect.
    QCOMPARE(live->connectionCount(), 1);
    QVERIFY(waitFor(writer->remove(review)).ok());
}

void TestLiveQuery::resubscribesAfterBackendRestart()
{
    auto watcher = signIn();
    QVERIFY(watcher);
    auto live = liveFor(*watcher);
    const QString title = freshTitle();
    auto sub = live->subscribe(watchTitle(title));
    QSignalSpy subscribed(sub.get(), &LiveQuerySubscription::subscribed);
    QTRY_VERIFY_WITH_TIMEOUT(!subscribed.isEmpty(), 10000);

    // Returns an empty string on success, otherwise a message that is shown on failure.
    const QString problem = test::TestBackend::restartServer();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    // The client notices, reconnects and says the subscription is back.
    QTRY_COMPARE_WITH_TIMEOUT(subscribed.size(), 2, 60000);
    QCOMPARE(subscribed.last().first().toBool(), true);
    // At least two, because several attempts may fail while the server is down before one
    // succeeds.
    QVERIFY(live->connectionCount() >= 2);

    // And events flow again.
    QSignalSpy created(sub.get(), &LiveQuerySubscription::created);
    // The writer signs in after the restart, so its session dates from the new server process.
    auto writer = signIn();
    QVERIFY(writer);
    ParseReview review;
    review.setTitle(title);
    QVERIFY(waitFor(writer->save(review)).ok());
    QTRY_VERIFY_WITH_TIMEOUT(!created.isEmpty(), 10000);
    QVERIFY(waitFor(writer->remove(review)).ok());
}

void TestLiveQuery::silentConnectionIsReplaced()
{
    auto watcher = signIn();
    QVERIFY(watcher);
    FreezableRelay relay(m_config.liveQueryUrl);
    QVERIFY(relay.listen());
    ParseConfig viaRelay = m_config;
    viaRelay.liveQueryUrl = relay.url();
    LiveQueryClient::Backoff fast;
    fast.initial = std::chrono::milliseconds(100);
    fast.maximum = std::chrono::milliseconds(1000);
    // Pings every 200 ms. Silence is to be noticed within two intervals, about 400 ms, well under
    // the 2000 ms allowed below.
    fast.keepAlive = std::chrono::milliseconds(200);
    LiveQueryClient live(viaRelay, fast);
    live.setSessionToken(watcher->sessionToken());
    auto sub = live.subscribe(watchTitle(freshTitle()));
    QSignalSpy subscribed(sub.get(), &LiveQuerySubscription::subscribed);
    QTRY_VERIFY_WITH_TIMEOUT(!subscribed.isEmpty(), 10000);

    // A healthy connection answers the pings and stays.
    QTest::qWait(1200);
    QCOMPARE(live.connectionCount(), 1);
    QCOMPARE(live.state(), LiveQueryClient::State::Connected);

    // Silence without a close is noticed within two intervals; a new
    // connection brings the subscription back.
    relay.freezeOpenConnections();
    QTRY_VERIFY_WITH_TIMEOUT(live.state() != LiveQueryClient::State::Connected, 2000);
    QTRY_COMPARE_WITH_TIMEOUT(subscribed.size(), 2, 10000);
    QCOMPARE(subscribed.last().first().toBool(), true);
    // Exactly two: the replacement goes through the relay as a new connection with its own
    // unfrozen flag.
    QCOMPARE(live.connectionCount(), 2);
}

QTEST_GUILESS_MAIN(TestLiveQuery)
#include "tst_livequery.moc"
