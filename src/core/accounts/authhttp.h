#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QNetworkRequest>

#include <memory>
#include <utility>

class QNetworkAccessManager;

namespace kelvadon {

// Makes `manager` decline HTTP authentication challenges: a 401 with a
// WWW-Authenticate header is handed back to the caller as it is, never
// answered with cached or other credentials and never turned into a
// credential prompt.
void configureNativeHttpClient(QNetworkAccessManager &manager);

// What came back from one request of the sign-in services. Nothing is
// raised: the caller decides what a status means for its operation.
struct AuthHttpAnswer {
    int status = 0;                 // 0: no answer (network failure, time-out)
    QString networkError;           // set when status is 0 or the body was cut short
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers; // raw response headers
    QByteArray header(const QByteArray &name) const;  // case-insensitive; empty when absent
    bool headerPresent(const QByteArray &name) const;
};

class AuthHttp {
public:
    // `declineChallenges`: configureNativeHttpClient on a manager of its own.
    explicit AuthHttp(bool declineChallenges = false);
    ~AuthHttp();

    QCoro::Task<AuthHttpAnswer> get(QNetworkRequest request);
    QCoro::Task<AuthHttpAnswer> postJson(QNetworkRequest request, QJsonObject body);

private:
    QCoro::Task<AuthHttpAnswer> send(QByteArray method, QNetworkRequest request, QByteArray body);
    std::shared_ptr<QNetworkAccessManager> m_network;
};

} // namespace kelvadon
