#pragma once

#include "settings/analyticssettings.h"
#include "util/lifeguard.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSizeF>
#include <QTimer>

#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace kelvadon {

class IpAddressService;
class StorageService;

// One display of the machine as the platform lists it.
struct DisplayInfo {
    QSizeF logicalSize; // device-independent pixels
    qreal devicePixelRatio = 1.0;
};

// Usage events and the user profile, sent in batches to a Mixpanel-style
// track/engage interface.
//
// Batching: the queue is sent when it reaches kBatchSize events, every
// flush interval, and when the application becomes inactive or hidden. A
// flush empties the queue before its request starts; when the request fails
// its events go back to the front of the queue, ahead of anything queued
// meanwhile. No analytics failure ever reaches the caller.
class AnalyticsService : public QObject {
    Q_OBJECT
public:
    static constexpr int kBatchSize = 50;
    static inline const QString kOptInKey = QStringLiteral("analytics_opt_in");
    static inline const QString kDistinctIdKey = QStringLiteral("analytics_distinct_id");

    AnalyticsService(IpAddressService &ipAddress, StorageService &storage, AnalyticsSettings settings,
                     QObject *parent = nullptr);
    ~AnalyticsService() override;

    // Test seam; 30 s by default. Takes effect at initialize().
    void setFlushInterval(std::chrono::milliseconds interval) { m_flushInterval = interval; }
    // Lists the machine's displays; the application sets it (core has no
    // access to screens). Without it there are no display properties.
    void setDisplaySource(std::function<QList<DisplayInfo>()> source) { m_displaySource = std::move(source); }

    // Reads the opt-in choice and the distinct id, starts the IP look-up, the
    // periodic flush and the life-cycle hook. Storage failures leave
    // collection off and use an unsaved random id. Never raises.
    QCoro::Task<> initialize();

    void track(const QString &name, const QJsonObject &properties = {});
    QCoro::Task<> flush();
    // Profile failures and storage failures are dropped. Never raises.
    QCoro::Task<> identify(QString userId, QString email, QString name);
    QCoro::Task<> optIn();
    // Also drops the queued events without sending them.
    QCoro::Task<> optOut();

    bool isEnabled() const { return m_isEnabled; }
    const QString &projectToken() const { return m_projectToken; }
    const QString &distinctId() const { return m_distinctId; }
    const QList<QJsonObject> &eventQueue() const { return m_eventQueue; }

    // "monitor<n>Size" ("1920x1080") and "monitor<n>Dpr" for each display,
    // numbered from 1.
    QJsonObject displayProperties() const;
    static QJsonObject displayProperties(const QList<DisplayInfo> &displays);
    // "Windows", "Linux" or "Mac OS X": the system this build runs on.
    static QString operatingSystemName();

public Q_SLOTS:
    // Inactive, hidden or suspended sends the queue.
    void handleApplicationState(Qt::ApplicationState state);

private:
    QCoro::Task<bool> _post(QUrl url, QByteArray body);
    void _startFlush();

    IpAddressService &m_ipAddress;
    StorageService &m_storage;
    AnalyticsSettings m_settings;
    std::function<QList<DisplayInfo>()> m_displaySource;
    std::shared_ptr<QNetworkAccessManager> m_network;
    QTimer m_flushTimer;
    std::chrono::milliseconds m_flushInterval{30000};

    QString m_projectToken;
    bool m_isEnabled = false;
    QString m_distinctId;
    QList<QJsonObject> m_eventQueue;
    LifeGuard m_guard;
};

} // namespace kelvadon
