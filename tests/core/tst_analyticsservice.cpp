// AnalyticsService against a local stand-in of the ingestion service.
#include "analyticsstandin.h"
#include "memorystorage.h"
#include "services/analyticsservice.h"
#include "services/ipaddressservice.h"
#include "testbackend.h"

#include <QTest>
#include <QUuid>

using namespace Qt::StringLiterals;
using namespace kelvadon;
using QCoro::waitFor;

namespace {
// A fixed project token. make() uses it unless a test passes another, and every event or profile
// update must carry it back unchanged.
const QString kToken = u"0123456789abcdef0123456789abcdef"_s;
}

// Each slot builds a fresh service in make() against m_standIn, a local server that records the
// /track and /engage requests and answers the IP look-up. init() and cleanup() give every test a
// new server, a new IP service and empty, working in-memory storage.
class TestAnalyticsService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void fiftiethEventSendsTheBatch();
    void failedSendKeepsEventsFirstInLine();
    void optOutDropsQueueAndSurvivesRestart();
    void eventCarriesStandardPropertiesAndCallerWins();
    void withoutTokenNothingIsQueuedOrSent();
    void identifyStoresIdAndSendsProfile_data();
    void identifyStoresIdAndSendsProfile();
    void storageFailureLeavesCollectionOff();
    void inactiveApplicationFlushes();
    void displayProperties_data();
    void displayProperties();

private:
    // Builds a service wired to m_standIn's URLs and the shared m_storage. It waits for
    // initialize(), so the stored opt-in and distinct id are read before the test continues.
    std::unique_ptr<AnalyticsService> make(const QString &token = kToken);

    std::unique_ptr<test::AnalyticsStandIn> m_standIn;
    std::unique_ptr<IpAddressService> m_ip;
    test::MemoryStorage m_storage;
};

std::unique_ptr<AnalyticsService> TestAnalyticsService::make(const QString &token)
{
    AnalyticsSettings settings;
    settings.projectToken = token;
    settings.trackUrl = m_standIn->trackUrl();
    settings.engageUrl = m_standIn->engageUrl();
    settings.ipEchoUrl = m_standIn->ipUrl();
    auto service = std::make_unique<AnalyticsService>(*m_ip, m_storage, settings);
    // Only explicit flushes in these tests.
    service->setFlushInterval(std::chrono::hours(1));
    waitFor(service->initialize());
    return service;
}

void TestAnalyticsService::init()
{
    m_standIn = std::make_unique<test::AnalyticsStandIn>();
    m_ip = std::make_unique<IpAddressService>(m_standIn->ipUrl());
    // m_storage is a plain member that is not rebuilt between tests, so it is emptied and set
    // working again here. Within one test it outlives each service, which the restart test relies
    // on.
    m_storage.values.clear();
    m_storage.failing = false;
}

void TestAnalyticsService::cleanup()
{
    // Drops the IP service first, then the server whose URL it was built with.
    m_ip.reset();
    m_standIn.reset();
}

void TestAnalyticsService::fiftiethEventSendsTheBatch()
{
    auto service = make();
    // 49 events stay queued and send nothing. The 50th triggers the send, so a batch holds 50
    // events.
    for (int i = 0; i < 49; ++i)
        service->track(u"Event %1"_s.arg(i));
    QCOMPARE(service->eventQueue().size(), 49);
    QVERIFY(m_standIn->received("/track").isEmpty());

    service->track(u"Event 49"_s);
    // The flush takes the queue before its request starts.
    QVERIFY(service->eventQueue().isEmpty());
    // QTRY_ polls because the send is asynchronous. The body is a JSON array of all 50 events, in
    // the order they were tracked.
    QTRY_COMPARE(m_standIn->received("/track").size(), 1);
    const auto request = m_standIn->received("/track").first();
    QCOMPARE(request.body.size(), 50);
    QCOMPARE(request.body.first().toObject().value(u"event"_s).toString(), u"Event 0"_s);
    QCOMPARE(request.body.last().toObject().value(u"event"_s).toString(), u"Event 49"_s);
    QCOMPARE(request.contentType, QByteArray("application/json"));
    QCOMPARE(request.accept, QByteArray("text/plain"));
}

void TestAnalyticsService::failedSendKeepsEventsFirstInLine()
{
    auto service = make();
    service->track(u"A"_s);
    service->track(u"B"_s);
    // The first request fails, so A and B stay in the queue. The next flush must send them ahead
    // of C, in one batch.
    m_standIn->failNext(1);
    waitFor(service->flush());
    QCOMPARE(service->eventQueue().size(), 2);
    // received() lists only requests that were answered normally, so the failed one does not
    // appear.
    QVERIFY(m_standIn->received("/track").isEmpty());

    service->track(u"C"_s);
    waitFor(service->flush());
    QVERIFY(service->eventQueue().isEmpty());
    QCOMPARE(m_standIn->received("/track").size(), 1);
    QStringList names;
    for (const auto &e : m_standIn->received("/track").first().body)
        names << e.toObject().value(u"event"_s).toString();
    QCOMPARE(names, (QStringList{u"A"_s, u"B"_s, u"C"_s}));
}

void TestAnalyticsService::optOutDropsQueueAndSurvivesRestart()
{
    {
        auto service = make();
        QVERIFY(service->isEnabled());
        service->track(u"A"_s);
        service->track(u"B"_s);
        waitFor(service->optOut());
        QVERIFY(service->eventQueue().isEmpty());
        service->track(u"C"_s);
        QVERIFY(service->eventQueue().isEmpty());
        QCOMPARE(m_storage.values.value(AnalyticsService::kOptInKey), u"false"_s);
    }
    auto restarted = make();
    QVERIFY(!restarted->isEnabled());
    restarted->track(u"D"_s);
    waitFor(restarted->flush());
    // Checks every recorded request, not just received("/track"), to be sure no event batch left
    // while opted out.
    for (const auto &r : m_standIn->all())
        QVERIFY2(r.path != "/track", "an opted-out app sent events");

    // Opting in again both queues new events and stores "true".
    waitFor(restarted->optIn());
    restarted->track(u"E"_s);
    QCOMPARE(restarted->eventQueue().size(), 1);
    QCOMPARE(m_storage.values.value(AnalyticsService::kOptInKey), u"true"_s);
}

void TestAnalyticsService::eventCarriesStandardPropertiesAndCallerWins()
{
    auto service = make();
    // Waits for the IP look-up to finish, so tracked events carry the "ip" property.
    QTRY_VERIFY(m_ip->ipAddress().has_value());
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    service->track(u"Standard"_s, {{u"review_id"_s, u"r1"_s}});
    // Values the caller gives for "time" and "platform" override the standard ones the service
    // would add.
    service->track(u"Timed"_s, {{u"time"_s, 1234}, {u"platform"_s, u"custom"_s}});
    waitFor(service->flush());
    QTRY_COMPARE(m_standIn->received("/track").size(), 1);
    const QJsonArray events = m_standIn->received("/track").first().body;
    QCOMPARE(events.size(), 2);

    const QJsonObject p = events[0].toObject().value(u"properties"_s).toObject();
    QCOMPARE(p.value(u"token"_s).toString(), kToken);
    QCOMPARE(p.value(u"distinct_id"_s).toString(), service->distinctId());
    QVERIFY(!QUuid::fromString(p.value(u"$insert_id"_s).toString()).isNull());
    // time is in seconds since the epoch and is no earlier than the moment just before track().
    QVERIFY(p.value(u"time"_s).toInteger() >= before);
    QCOMPARE(p.value(u"$os"_s).toString(), AnalyticsService::operatingSystemName());
    // Without a caller value, platform repeats the operating-system name also sent as $os.
    QCOMPARE(p.value(u"platform"_s).toString(), AnalyticsService::operatingSystemName());
#ifdef Q_OS_LINUX
    QCOMPARE(AnalyticsService::operatingSystemName(), u"Linux"_s);
#endif
    QCOMPARE(p.value(u"ip"_s).toString(), test::AnalyticsStandIn::ipAddress());
    QCOMPARE(p.value(u"review_id"_s).toString(), u"r1"_s);

    const QJsonObject timed = events[1].toObject().value(u"properties"_s).toObject();
    QCOMPARE(timed.value(u"time"_s).toInteger(), 1234);
    QCOMPARE(timed.value(u"platform"_s).toString(), u"custom"_s);
    // Each event gets its own $insert_id, even when both are tracked in the same flush.
    QVERIFY(timed.value(u"$insert_id"_s) != p.value(u"$insert_id"_s));
}

void TestAnalyticsService::withoutTokenNothingIsQueuedOrSent()
{
    // An empty token turns off queueing and every request, including the IP look-up. identify()
    // still stores the distinct id.
    auto service = make(QString());
    service->track(u"A"_s);
    QVERIFY(service->eventQueue().isEmpty());
    waitFor(service->flush());
    waitFor(service->identify(u"user1"_s, u"a@b.test"_s, u"Ada"_s));
    // The distinct id still follows the user, locally.
    QCOMPARE(m_storage.values.value(AnalyticsService::kDistinctIdKey), u"user1"_s);
    QVERIFY2(m_standIn->all().isEmpty(), "nothing may leave the machine without a token, not even the IP look-up");
}

void TestAnalyticsService::identifyStoresIdAndSendsProfile_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QJsonObject>("expectedSet"); // empty: no request

    QTest::newRow("both") << u"ada@b.test"_s << u"Ada"_s
                          << QJsonObject{{u"$email"_s, u"ada@b.test"_s}, {u"$name"_s, u"Ada"_s}};
    // A missing name is left out of $set rather than sent as an empty string.
    QTest::newRow("email only") << u"ada@b.test"_s << QString() << QJsonObject{{u"$email"_s, u"ada@b.test"_s}};
    // With neither email nor name, identify() sends no /engage request at all.
    QTest::newRow("neither") << QString() << QString() << QJsonObject();
}

void TestAnalyticsService::identifyStoresIdAndSendsProfile()
{
    QFETCH(QString, email);
    QFETCH(QString, name);
    QFETCH(QJsonObject, expectedSet);

    auto service = make();
    // Before identify(), the service already has a non-empty id, stored under kDistinctIdKey.
    const QString randomId = service->distinctId();
    QVERIFY(!randomId.isEmpty());
    QCOMPARE(m_storage.values.value(AnalyticsService::kDistinctIdKey), randomId);

    waitFor(service->identify(u"objId42"_s, email, name));
    QCOMPARE(service->distinctId(), u"objId42"_s);
    QCOMPARE(m_storage.values.value(AnalyticsService::kDistinctIdKey), u"objId42"_s);
    const auto engage = m_standIn->received("/engage");
    if (expectedSet.isEmpty()) {
        QVERIFY(engage.isEmpty());
        return;
    }
    QCOMPARE(engage.size(), 1);
    QCOMPARE(engage.first().body.size(), 1);
    // The /engage body is a one-element array holding a profile update with $token, $distinct_id
    // and $set.
    const QJsonObject update = engage.first().body.first().toObject();
    QCOMPARE(update.value(u"$token"_s).toString(), kToken);
    QCOMPARE(update.value(u"$distinct_id"_s).toString(), u"objId42"_s);
    QCOMPARE(update.value(u"$set"_s).toObject(), expectedSet);
    QCOMPARE(engage.first().contentType, QByteArray("application/json"));
}

void TestAnalyticsService::storageFailureLeavesCollectionOff()
{
    // When the store fails, initialize() cannot read the opt-in, so collection stays off. The
    // distinct id is still a UUID.
    m_storage.failing = true;
    auto service = make();
    QVERIFY(!service->isEnabled());
    QVERIFY(!QUuid::fromString(service->distinctId()).isNull());
    service->track(u"A"_s);
    QVERIFY(service->eventQueue().isEmpty());
    // identify does not raise on a broken store.
    waitFor(service->identify(u"u"_s, u"e@x.test"_s, QString()));
    QCOMPARE(service->distinctId(), u"u"_s);
}

void TestAnalyticsService::inactiveApplicationFlushes()
{
    auto service = make();
    service->track(u"A"_s);
    // Becoming active does not flush. Becoming inactive flushes the queue at once, without waiting
    // for the hour-long timer.
    service->handleApplicationState(Qt::ApplicationActive);
    QCOMPARE(service->eventQueue().size(), 1);
    service->handleApplicationState(Qt::ApplicationInactive);
    QVERIFY(service->eventQueue().isEmpty());
    QTRY_COMPARE(m_standIn->received("/track").size(), 1);
}

void TestAnalyticsService::displayProperties_data()
{
    QTest::addColumn<QList<DisplayInfo>>("displays");
    QTest::addColumn<QJsonObject>("expected");
    // With no displays, the result is an empty object.
    QTest::newRow("none") << QList<DisplayInfo>{} << QJsonObject{};
    QTest::newRow("two displays, one scaled")
        << QList<DisplayInfo>{{QSizeF(1920, 1080), 1.0}, {QSizeF(1280, 720), 2.0}}
        << QJsonObject{{u"monitor1Size"_s, u"1920x1080"_s},
                       {u"monitor1Dpr"_s, 1.0},
                       {u"monitor2Size"_s, u"1280x720"_s},
                       {u"monitor2Dpr"_s, 2.0}};
    // Sizes round to whole pixels, so 1366.4 x 767.6 becomes "1366x768", while the scale factor
    // stays fractional.
    QTest::newRow("fractional scale rounds")
        << QList<DisplayInfo>{{QSizeF(1366.4, 767.6), 1.25}}
        << QJsonObject{{u"monitor1Size"_s, u"1366x768"_s}, {u"monitor1Dpr"_s, 1.25}};
}

// The static overload takes the display list directly, so it is checked without a service. Keys
// number the displays from 1.
void TestAnalyticsService::displayProperties()
{
    QFETCH(QList<DisplayInfo>, displays);
    QFETCH(QJsonObject, expected);
    QCOMPARE(AnalyticsService::displayProperties(displays), expected);
}

QTEST_GUILESS_MAIN(TestAnalyticsService)
#include "tst_analyticsservice.moc"
