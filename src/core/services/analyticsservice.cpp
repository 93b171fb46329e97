/*
 * Collects usage events in an in-memory queue, posts them as JSON batches to the track URL, and
 * posts profile updates to the engage URL. initialize() must run first: it loads the opt-in choice
 * and distinct id from StorageService, starts the flush timer and hooks the application's
 * life-cycle signals. track() only queues events. _startFlush() launches flush() as a detached
 * task from the timer, the batch limit, state changes and quit. Each coroutine takes a LifeGuard
 * token and, after an await, returns without touching members once the service is gone. The IP
 * address is read at each track() call, so events queued before the fetch ends carry no ip.
 */
#include "analyticsservice.h"

#include "ipaddressservice.h"
#include "storage/storageservice.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QMetaMethod>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUuid>
#include <QCoroNetworkReply>

#include <cmath>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcAnalytics, "kelvadon.analytics", QtInfoMsg)

namespace kelvadon {

namespace {

// A random UUID as text without braces, used both for new distinct ids and for each event's
// $insert_id.
QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

AnalyticsService::AnalyticsService(IpAddressService &ipAddress, StorageService &storage, AnalyticsSettings settings,
                                   QObject *parent)
    : QObject(parent)
    , m_ipAddress(ipAddress)
    , m_storage(storage)
    , m_settings(std::move(settings))
    , m_network(std::make_shared<QNetworkAccessManager>())
{
    // The timer is only started in initialize(), so no periodic flush happens before that call.
    connect(&m_flushTimer, &QTimer::timeout, this, &AnalyticsService::_startFlush);
}

AnalyticsService::~AnalyticsService() = default;

QString AnalyticsService::operatingSystemName()
{
#if defined(Q_OS_WIN)
    return u"Windows"_s;
#elif defined(Q_OS_MACOS)
    return u"Mac OS X"_s;
#else
    return u"Linux"_s;
#endif
}

QCoro::Task<> AnalyticsService::initialize()
{
    const auto alive = m_guard.token();
    m_projectToken = m_settings.projectToken;
    try {
        const auto optIn = co_await m_storage.getString(kOptInKey);
        if (!alive)
            co_return;
        // Only a stored "false" disables collection; no stored value, or any other text, enables
        // it.
        m_isEnabled = !(optIn && *optIn == QLatin1String("false"));
        const auto storedId = co_await m_storage.getString(kDistinctIdKey);
        if (!alive)
            co_return;
        // An empty stored id counts as none, so a new one is made and saved.
        if (storedId && !storedId->isEmpty()) {
            m_distinctId = *storedId;
        } else {
            m_distinctId = newUuid();
            co_await m_storage.saveString(kDistinctIdKey, m_distinctId);
        }
    } catch (const StorageError &e) {
        if (!alive)
            co_return;
        qCWarning(lcAnalytics) << "Analytics preferences unavailable:" << e.message();
        // An id read before the failure is kept; otherwise a fresh, unsaved one is used.
        if (m_distinctId.isEmpty())
            m_distinctId = newUuid();
    }
    if (!alive)
        co_return;

    // Nothing leaves the machine while analytics are not configured.
    if (!m_projectToken.isEmpty())
        m_ipAddress.fetchIpAddress();

    m_flushTimer.start(m_flushInterval);
    // Core does not link the GUI module: hook the application's state
    // signal by name when the application has one.
    if (auto *app = QCoreApplication::instance()) {
        // The signature text must match the signal exactly. An application object without this
        // signal skips the hook.
        const int index = app->metaObject()->indexOfSignal("applicationStateChanged(Qt::ApplicationState)");
        if (index >= 0) {
            const QMetaMethod signal = app->metaObject()->method(index);
            const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("handleApplicationState(Qt::ApplicationState)"));
            // UniqueConnection keeps a second initialize() from connecting the same signal and
            // slot twice.
            connect(app, signal, this, slot, Qt::UniqueConnection);
        }
        connect(app, &QCoreApplication::aboutToQuit, this, &AnalyticsService::_startFlush, Qt::UniqueConnection);
    }
}

void AnalyticsService::handleApplicationState(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationInactive || state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended)
        _startFlush();
}

void AnalyticsService::track(const QString &name, const QJsonObject &properties)
{
    if (!m_isEnabled || m_projectToken.isEmpty())
        return;
    // Fixed fields go in first. The caller's properties are inserted after them and replace any
    // key with the same name, including token or distinct_id.
    QJsonObject props;
    props.insert(u"token"_s, m_projectToken);
    props.insert(u"distinct_id"_s, m_distinctId);
    props.insert(u"$insert_id"_s, newUuid());
    props.insert(u"time"_s, QDateTime::currentSecsSinceEpoch());
    props.insert(u"$os"_s, operatingSystemName());
    props.insert(u"platform"_s, operatingSystemName());
    if (const auto &ip = m_ipAddress.ipAddress())
        props.insert(u"ip"_s, *ip);
    for (auto it = properties.begin(); it != properties.end(); ++it)
        props.insert(it.key(), it.value());

    QJsonObject event;
    event.insert(u"event"_s, name);
    event.insert(u"properties"_s, props);
    m_eventQueue.append(event);
    // At kBatchSize (50) queued events a flush starts at once; for example, the 50th track() sends
    // all 50.
    if (m_eventQueue.size() >= kBatchSize)
        _startFlush();
}

void AnalyticsService::_startFlush()
{
    // flush() never raises; the detached task runs to its end on its own.
    flush();
}

QCoro::Task<> AnalyticsService::flush()
{
    // Nothing is sent without a token, and the queue is left as it is.
    if (m_eventQueue.isEmpty() || m_projectToken.isEmpty())
        co_return;
    const auto alive = m_guard.token();
    QList<QJsonObject> batch;
    // Swapping empties the queue before the await, so events tracked during the request go into a
    // fresh queue and are not sent twice.
    batch.swap(m_eventQueue);
    QJsonArray array;
    for (const QJsonObject &e : std::as_const(batch))
        array.append(e);
    const QByteArray body = QJsonDocument(array).toJson(QJsonDocument::Compact);
    const bool sent = co_await _post(m_settings.trackUrl, body);
    // Members are touched below, so a destroyed service must return here.
    if (!alive)
        co_return;
    if (!sent) {
        // Failed events stay first in line, ahead of newer ones.
        batch.append(m_eventQueue);
        // For example, if a batch of 50 fails while 3 new events were queued, the queue becomes
        // those 50 followed by the 3.
        m_eventQueue = std::move(batch);
    }
}

QCoro::Task<> AnalyticsService::identify(QString userId, QString email, QString name)
{
    const auto alive = m_guard.token();
    // The id changes in memory before the store is tried, so even if storing fails the new id is
    // used for this run.
    m_distinctId = userId;
    try {
        co_await m_storage.saveString(kDistinctIdKey, userId);
    } catch (const StorageError &e) {
        qCInfo(lcAnalytics) << "Distinct id not stored:" << e.message();
    }
    if (!alive)
        co_return;
    // With neither email nor name there is nothing to set, and no request is made.
    if (!m_isEnabled || m_projectToken.isEmpty() || (email.isEmpty() && name.isEmpty()))
        co_return;
    QJsonObject set;
    if (!email.isEmpty())
        set.insert(u"$email"_s, email);
    if (!name.isEmpty())
        set.insert(u"$name"_s, name);
    QJsonObject update;
    update.insert(u"$token"_s, m_projectToken);
    update.insert(u"$distinct_id"_s, m_distinctId);
    update.insert(u"$set"_s, set);
    QJsonArray array;
    array.append(update);
    const QByteArray body = QJsonDocument(array).toJson(QJsonDocument::Compact);
    // The post result is ignored, and a failed profile update is not retried.
    co_await _post(m_settings.engageUrl, body);
}

QCoro::Task<> AnalyticsService::optIn()
{
    m_isEnabled = true;
    try {
        co_await m_storage.saveString(kOptInKey, u"true"_s);
    } catch (const StorageError &e) {
        qCInfo(lcAnalytics) << "Opt-in not stored:" << e.message();
    }
}

QCoro::Task<> AnalyticsService::optOut()
{
    m_isEnabled = false;
    m_eventQueue.clear();
    try {
        co_await m_storage.saveString(kOptInKey, u"false"_s);
    } catch (const StorageError &e) {
        qCInfo(lcAnalytics) << "Opt-out not stored:" << e.message();
    }
}

QCoro::Task<bool> AnalyticsService::_post(QUrl url, QByteArray body)
{
    // Holding a copy of the shared manager keeps it alive while the reply is awaited.
    const auto network = m_network;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
    request.setRawHeader("Accept", "text/plain");
    // After 15000 ms without transfer progress the request is aborted and counts as failed.
    request.setTransferTimeout(15000);
    // The unique_ptr deletes the reply when the coroutine ends, on every return path.
    std::unique_ptr<QNetworkReply> reply(network->post(request, body));
    co_await reply.get();
    if (reply->error() != QNetworkReply::NoError) {
        qCInfo(lcAnalytics) << "Analytics request failed:" << reply->errorString();
        co_return false;
    }
    co_return true;
}

QJsonObject AnalyticsService::displayProperties() const
{
    // Without a display source the result is an empty object.
    return displayProperties(m_displaySource ? m_displaySource() : QList<DisplayInfo>{});
}

QJsonObject AnalyticsService::displayProperties(const QList<DisplayInfo> &displays)
{
    QJsonObject props;
    int n = 1;
    for (const DisplayInfo &d : displays) {
        // Logical size = physical / ratio, which is what the platform gives.
        const auto w = std::lround(d.logicalSize.width());
        const auto h = std::lround(d.logicalSize.height());
        // For example, a 1535.6×863.8 display at ratio 1.25 gives "monitor1Size": "1536x864" and
        // "monitor1Dpr": 1.25.
        props.insert(u"monitor%1Size"_s.arg(n), u"%1x%2"_s.arg(w).arg(h));
        props.insert(u"monitor%1Dpr"_s.arg(n), d.devicePixelRatio);
        ++n;
    }
    return props;
}

} // namespace kelvadon
