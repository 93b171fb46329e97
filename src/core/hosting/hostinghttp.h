#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include <memory>
#include <utility>

class QNetworkAccessManager;

namespace kelvadon {

// The HTTP transport both hosting clients share: one base address, fixed
// default headers, no time-out of its own, redirects only within the same
// origin (a credential must never follow a redirect to another host).
class HostingHttp {
public:
    using Headers = QList<std::pair<QByteArray, QByteArray>>;

    struct Request {
        QByteArray method = "GET";
        QString path; // already encoded, relative to the base, starting with "/"
        QUrlQuery query;
        QByteArray authorization; // empty: anonymous
        Headers headers;          // added to (and overriding) the defaults
        QByteArray body;          // sent with Content-Type application/json when not empty
    };

    HostingHttp(QUrl baseUrl, QString serviceName, Headers defaultHeaders);
    ~HostingHttp();

    const QUrl &baseUrl() const { return m_baseUrl; }

    // The answer's body on a 2xx status. An anonymous request refused with
    // 401, 403 or 404 raises ApiAuthException; every other failure
    // (network, time-out, other status, a body cut short) raises
    // HostingError with a message naming the service.
    QCoro::Task<QByteArray> send(Request request);
    // send() with the answer read as JSON (HostingError naming the service
    // when it is not). `allowEmpty`: an empty answer (a write answered with
    // 204) gives an empty document instead of an error.
    QCoro::Task<QJsonDocument> sendJson(Request request, bool allowEmpty = false);
    // A write carrying `json`, except for DELETE, which carries no body.
    static Request jsonWrite(QByteArray method, QString path, const QJsonObject &json, QByteArray authorization);

    // "/a/b" from raw segments, each percent-encoded so a value can never
    // add a segment, a query or a fragment; "." and ".." segments are
    // refused (HostingError) for the same reason. `keepSlashes` segments
    // (file paths) are split at "/" and encoded piece by piece.
    static QString path(const QStringList &segments);
    static QString filePath(const QString &path);

private:
    QUrl m_baseUrl;
    QString m_serviceName;
    Headers m_defaultHeaders;
    std::shared_ptr<QNetworkAccessManager> m_network;
};

} // namespace kelvadon
