#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QTcpServer>
#include <QUrl>

namespace kelvadon::test {

// A loopback stand-in for the analytics ingestion service and the IP echo:
// records every POST to /track and /engage (headers and JSON body) and
// answers GET /ip with a fixed address. failNext(n) makes the next n
// /track or /engage requests answer 503.
class AnalyticsStandIn : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QByteArray contentType;
        QByteArray accept;
        QJsonArray body;
    };

    AnalyticsStandIn();

    QUrl trackUrl() const { return url(u"/track"); }
    QUrl engageUrl() const { return url(u"/engage"); }
    QUrl ipUrl() const { return url(u"/ip"); }
    static QString ipAddress() { return QStringLiteral("203.0.113.7"); }

    void failNext(int count) { m_failures = count; }
    // Requests to `path` that got a success answer.
    QList<Request> received(const QByteArray &path) const;
    // Every request, answered with success or not.
    const QList<Request> &all() const { return m_requests; }

private:
    QUrl url(QStringView path) const;

    QTcpServer m_server;
    QList<Request> m_requests;
    QList<bool> m_succeeded;
    int m_failures = 0;
};

} // namespace kelvadon::test
