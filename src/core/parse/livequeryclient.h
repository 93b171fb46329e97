#pragma once

#include "parseconfig.h"
#include "parseobject.h"
#include "parsequery.h"
#include "util/lifeguard.h"
#include "util/result.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>

class QTimer;
class QWebSocket;

namespace kelvadon::parse {

class LiveQueryClient;

// One live subscription. Owned by whoever subscribed; destroying it ends
// the subscription on the server (the connection itself stays open for the
// others).
//
// Signals, in the order they can arrive:
// - subscribed(false) once the server has confirmed the subscription;
// - created/updated/deleted/entered/left for each matching change;
// - after the connection dropped and came back: subscribed(true). Events of
//   the time in between are lost; a subscriber that keeps a list should
//   query it again when it sees subscribed(true).
// - errorOccurred when the server refuses the subscription (for instance an
//   invalid session); the subscription stays registered and is retried on
//   the next reconnection.
class LiveQuerySubscription : public QObject {
    Q_OBJECT
public:
    ~LiveQuerySubscription() override;

    int requestId() const { return m_requestId; }
    const ParseQuery &query() const { return m_query; }
    bool isSubscribed() const { return m_confirmed; }

Q_SIGNALS:
    void subscribed(bool afterReconnect);
    void created(const kelvadon::parse::ParseObject &object);
    void updated(const kelvadon::parse::ParseObject &object, const kelvadon::parse::ParseObject &original);
    void deleted(const kelvadon::parse::ParseObject &object);
    void entered(const kelvadon::parse::ParseObject &object, const kelvadon::parse::ParseObject &original);
    void left(const kelvadon::parse::ParseObject &object, const kelvadon::parse::ParseObject &original);
    void errorOccurred(const kelvadon::Error &error);

private:
    friend class LiveQueryClient;
    LiveQuerySubscription(LiveQueryClient *client, int requestId, ParseQuery query, QString sessionToken);

    QPointer<LiveQueryClient> m_client;
    int m_requestId;
    ParseQuery m_query;
    QString m_sessionToken;
    bool m_confirmed = false;
    bool m_everConfirmed = false;
};

// The application's one LiveQuery WebSocket. It opens with the first
// subscription and is never closed deliberately; when it drops it is
// reopened with exponential back-off and every live subscription is sent
// again (see LiveQuerySubscription for what subscribers may have missed).
//
// Unlike one-shot requests, the connection is a long-lived state machine
// driven by the socket's signals and three timers, so that tearing the client
// down never leaves a suspended coroutine behind.
class LiveQueryClient : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, Connecting, Connected, WaitingToReconnect };
    Q_ENUM(State)

    struct Backoff {
        std::chrono::milliseconds initial{250};
        std::chrono::milliseconds maximum{10000};
        std::chrono::milliseconds connectTimeout{10000};
        // A WebSocket ping every interval while connected; a connection
        // that answered nothing since the previous ping is taken as dead
        // (a network that drops packets without closing the connection
        // would otherwise look connected forever).
        std::chrono::milliseconds keepAlive{30000};
    };

    explicit LiveQueryClient(ParseConfig config, QObject *parent = nullptr);
    LiveQueryClient(ParseConfig config, Backoff backoff, QObject *parent = nullptr);
    ~LiveQueryClient() override;

    // Session token sent with "connect" and every "subscribe"; the server
    // only applies per-user permissions when it is present. Changing it
    // reconnects so the connection speaks for the new user.
    void setSessionToken(const QString &token);

    std::unique_ptr<LiveQuerySubscription> subscribe(const ParseQuery &query);

    State state() const { return m_state; }
    // Number of times the connection has been (re)established.
    int connectionCount() const { return m_connectionCount; }

Q_SIGNALS:
    void stateChanged(kelvadon::parse::LiveQueryClient::State state);
    // A frame that is not valid LiveQuery JSON, or a connection-level error.
    void protocolError(const kelvadon::Error &error);

private:
    friend class LiveQuerySubscription;
    void _unsubscribe(LiveQuerySubscription *subscription);
    void _ensureConnection();
    void _open();
    void _onConnected();
    void _onDisconnected();
    void _setState(State state);
    void _onTextMessage(const QString &message);
    void _keepAlive();
    void _sendSubscribe(LiveQuerySubscription *subscription);
    void _send(const QJsonObject &message);

    ParseConfig m_config;
    Backoff m_backoff;
    QString m_sessionToken;
    QWebSocket *m_socket = nullptr;
    QTimer *m_retryTimer = nullptr;
    QTimer *m_connectTimer = nullptr;
    QTimer *m_keepAliveTimer = nullptr;
    bool m_heardSincePing = true;
    std::chrono::milliseconds m_delay;
    State m_state = State::Idle;
    bool m_handshakeDone = false;
    int m_nextRequestId = 1;
    int m_connectionCount = 0;
    QHash<int, LiveQuerySubscription *> m_subscriptions;
    LifeGuard m_guard;
};

} // namespace kelvadon::parse
