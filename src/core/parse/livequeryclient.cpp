/*
 * Runs the single LiveQuery WebSocket as a state machine. `subscribe` registers a subscription and
 * opens the socket when idle, `_onConnected` sends the connect handshake, and the server's
 * "connected" frame switches to Connected and sends every registered subscription. A loss, a
 * connect timeout, a silent keep-alive or a socket error all funnel into `_onDisconnected`, which
 * clears confirmations, waits m_delay and reopens, doubling the delay up to the maximum. Incoming
 * frames are dispatched by op to the subscription with the matching requestId. Each subscription
 * holds a guarded back pointer, so either side may be destroyed first.
 */
#include "livequeryclient.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkRequest>
#include <QTimer>
#include <QWebSocket>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcLiveQuery, "kelvadon.livequery", QtInfoMsg)

namespace kelvadon::parse {

LiveQuerySubscription::LiveQuerySubscription(LiveQueryClient *client, int requestId, ParseQuery query,
                                             QString sessionToken)
    : m_client(client)
    , m_requestId(requestId)
    , m_query(std::move(query))
    , m_sessionToken(std::move(sessionToken))
{
}

// Removing itself from the client's table, and sending unsubscribe once the handshake is done,
// means later frames with this requestId are dropped; m_client is null once the client is gone,
// and the call is then skipped.
LiveQuerySubscription::~LiveQuerySubscription()
{
    if (m_client)
        m_client->_unsubscribe(this);
}

LiveQueryClient::LiveQueryClient(ParseConfig config, QObject *parent)
    : LiveQueryClient(std::move(config), Backoff{}, parent)
{
}

LiveQueryClient::LiveQueryClient(ParseConfig config, Backoff backoff, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_backoff(backoff)
    , m_socket(new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this))
    , m_retryTimer(new QTimer(this))
    , m_connectTimer(new QTimer(this))
    , m_keepAliveTimer(new QTimer(this))
    , m_delay(backoff.initial)
{
    // The keep-alive timer repeats; only the retry and connect timers are single-shot.
    m_keepAliveTimer->setInterval(m_backoff.keepAlive);
    connect(m_keepAliveTimer, &QTimer::timeout, this, &LiveQueryClient::_keepAlive);
    // A pong, like any text frame, marks the connection alive for the next keep-alive check.
    connect(m_socket, &QWebSocket::pong, this, [this] { m_heardSincePing = true; });
    m_retryTimer->setSingleShot(true);
    m_connectTimer->setSingleShot(true);
    connect(m_retryTimer, &QTimer::timeout, this, &LiveQueryClient::_open);
    // A server that accepts TCP but never completes the handshake would
    // otherwise keep us "connecting" forever.
    connect(m_connectTimer, &QTimer::timeout, this, [this] {
        qCInfo(lcLiveQuery) << "LiveQuery connection attempt timed out";
        m_socket->abort();
        // Only an attempt that is still connecting is turned into a retry; if abort already led to
        // _onDisconnected, the state is WaitingToReconnect by now.
        if (m_state == State::Connecting)
            _onDisconnected();
    });
    connect(m_socket, &QWebSocket::connected, this, &LiveQueryClient::_onConnected);
    connect(m_socket, &QWebSocket::disconnected, this, &LiveQueryClient::_onDisconnected);
    connect(m_socket, &QWebSocket::textMessageReceived, this, &LiveQueryClient::_onTextMessage);
    // A refused or failed connection attempt reports an error without a
    // "disconnected"; treat both the same (the state check makes it once).
    connect(m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this](QAbstractSocket::SocketError) {
        qCDebug(lcLiveQuery) << "LiveQuery socket error:" << m_socket->errorString();
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            _onDisconnected();
    });
}

LiveQueryClient::~LiveQueryClient()
{
    m_guard.invalidate();
    // Subscriptions outlive us only as inert objects.
    for (LiveQuerySubscription *s : std::as_const(m_subscriptions))
        s->m_client = nullptr;
    // Disconnecting first keeps the signals that abort emits from reaching the handlers of a
    // client that is being destroyed.
    m_socket->disconnect(this);
    m_socket->abort();
}

void LiveQueryClient::setSessionToken(const QString &token)
{
    if (token == m_sessionToken)
        return;
    m_sessionToken = token;
    // Existing subscriptions pick up the new token too, so the resubscribe after the reconnect
    // carries it.
    for (LiveQuerySubscription *s : std::as_const(m_subscriptions))
        s->m_sessionToken = token;
    // The server binds the session at "connect"; start over so it applies.
    if (m_state == State::Connected || m_state == State::Connecting)
        m_socket->abort();
}

std::unique_ptr<LiveQuerySubscription> LiveQueryClient::subscribe(const ParseQuery &query)
{
    // Ids start at 1 and only count up, so a late answer for an ended subscription does not reach
    // a newer one.
    const int id = m_nextRequestId++;
    std::unique_ptr<LiveQuerySubscription> sub(new LiveQuerySubscription(this, id, query, m_sessionToken));
    m_subscriptions.insert(id, sub.get());
    // Before the handshake the subscription just waits in the table, and the "connected" frame
    // sends it along with all the others; while reconnecting, _ensureConnection does nothing and
    // the retry timer reopens the socket.
    if (m_state == State::Connected && m_handshakeDone)
        _sendSubscribe(sub.get());
    else
        _ensureConnection();
    return sub;
}

void LiveQueryClient::_unsubscribe(LiveQuerySubscription *subscription)
{
    // Ids that were already removed are ignored, so a second call for the same subscription does
    // nothing.
    if (!m_subscriptions.remove(subscription->m_requestId))
        return;
    if (m_state == State::Connected && m_handshakeDone)
        _send(QJsonObject{{u"op"_s, u"unsubscribe"_s},
                          {u"requestId"_s, subscription->m_requestId}});
}

void LiveQueryClient::_ensureConnection()
{
    if (m_state == State::Idle)
        _open();
}

void LiveQueryClient::_open()
{
    // Drop whatever is left of the previous attempt; in this state its
    // "disconnected" is ignored.
    m_socket->abort();
    _setState(State::Connecting);
    m_handshakeDone = false;
    // The connect timer spans both the socket opening and the server's "connected" frame; it is
    // stopped only by that frame or by a loss.
    m_connectTimer->start(m_backoff.connectTimeout);
    m_socket->open(QNetworkRequest(m_config.liveQueryUrl));
}

void LiveQueryClient::_onConnected()
{
    // The socket is open; the LiveQuery handshake still has to succeed.
    QJsonObject connectMessage{{u"op"_s, u"connect"_s},
                               {u"applicationId"_s, m_config.appId},
                               {u"clientKey"_s, m_config.clientKey}};
    // An empty token is left out rather than sent as empty text.
    if (!m_sessionToken.isEmpty())
        connectMessage.insert(u"sessionToken"_s, m_sessionToken);
    _send(connectMessage);
}

void LiveQueryClient::_keepAlive()
{
    if (m_state != State::Connected)
        return;
    // The flag is set by pongs and text frames and cleared at each ping, so a connection that is
    // quiet for one whole interval (30 s with the defaults) is dropped.
    if (!m_heardSincePing) {
        qCInfo(lcLiveQuery) << "LiveQuery connection silent for" << m_backoff.keepAlive.count()
                            << "ms; reconnecting";
        m_socket->abort();
        _onDisconnected(); // abort() on a silent socket may report nothing
        return;
    }
    m_heardSincePing = false;
    m_socket->ping();
}

void LiveQueryClient::_onDisconnected()
{
    // One drop can reach this through several paths (error, disconnected, timeouts); once the
    // state is waiting or idle, later calls do nothing.
    if (m_state == State::WaitingToReconnect || m_state == State::Idle)
        return;
    m_connectTimer->stop();
    m_keepAliveTimer->stop();
    // Back-off resets only after a connection that completed its handshake, so repeated failed
    // attempts keep doubling: with the defaults 250, 500, 1000 ms and so on, up to 10000 ms.
    if (m_handshakeDone)
        m_delay = m_backoff.initial;
    m_handshakeDone = false;
    for (LiveQuerySubscription *s : std::as_const(m_subscriptions))
        s->m_confirmed = false;
    qCInfo(lcLiveQuery) << "LiveQuery connection lost; retrying in" << m_delay.count() << "ms";
    _setState(State::WaitingToReconnect);
    m_retryTimer->start(m_delay);
    // m_delay now holds the wait for the next failure, not the one just started.
    m_delay = std::min(m_delay * 2, m_backoff.maximum);
}

void LiveQueryClient::_setState(State state)
{
    // stateChanged fires only on real transitions.
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

void LiveQueryClient::_send(const QJsonObject &message)
{
    m_socket->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void LiveQueryClient::_sendSubscribe(LiveQuerySubscription *subscription)
{
    const ParseQuery &q = subscription->m_query;
    QJsonObject query{{u"className"_s, q.className()}, {u"where"_s, q.where()}};
    QJsonObject message{{u"op"_s, u"subscribe"_s},
                        {u"requestId"_s, subscription->m_requestId},
                        {u"query"_s, query}};
    if (!subscription->m_sessionToken.isEmpty())
        message.insert(u"sessionToken"_s, subscription->m_sessionToken);
    _send(message);
}

void LiveQueryClient::_onTextMessage(const QString &text)
{
    m_heardSincePing = true;
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    const QJsonObject message = doc.object();
    const QString op = message.value(u"op"_s).toString();
    // Frames that fail to parse, are not objects or lack an op are reported and dropped; they
    // still counted as traffic for the keep-alive above.
    if (parseError.error != QJsonParseError::NoError || !doc.isObject() || op.isEmpty()) {
        qCWarning(lcLiveQuery) << "Ignoring a LiveQuery frame that is not valid protocol JSON";
        Q_EMIT protocolError(Error{Error::InvalidJson, u"The LiveQuery server sent a frame that is not valid JSON."_s, 0});
        return;
    }

    if (op == QLatin1String("connected")) {
        m_connectTimer->stop();
        m_handshakeDone = true;
        // Counts each completed handshake, the first connection included.
        ++m_connectionCount;
        m_heardSincePing = true;
        m_keepAliveTimer->start();
        _setState(State::Connected);
        // Copy: a subscriber may end subscriptions from inside a signal.
        const auto ids = m_subscriptions.keys();
        for (int id : ids)
            if (auto *s = m_subscriptions.value(id))
                _sendSubscribe(s);
        return;
    }

    // -1 matches no subscription, since ids start at 1.
    const int requestId = message.value(u"requestId"_s).toInt(-1);
    qCDebug(lcLiveQuery) << "frame" << op << requestId;
    if (op == QLatin1String("error")) {
        const Error error{message.value(u"code"_s).toInt(Error::OtherCause),
                          message.value(u"error"_s).toString(), 0};
        qCWarning(lcLiveQuery) << "LiveQuery error" << error.code << error.message;
        // An error tied to a known requestId goes to that subscription, which stays registered;
        // any other error goes to protocolError.
        if (LiveQuerySubscription *s = m_subscriptions.value(requestId)) {
            Q_EMIT s->errorOccurred(error);
        } else {
            Q_EMIT protocolError(error);
        }
        // The server asks us to come back (for example after a restart of
        // its side of the session); an error on the connect itself too.
        if (message.value(u"reconnect"_s).toBool() || !m_handshakeDone)
            m_socket->abort();
        return;
    }

    LiveQuerySubscription *s = m_subscriptions.value(requestId);
    if (!s)
        return; // An answer for a subscription already ended.

    if (op == QLatin1String("subscribed")) {
        // again is false on the first confirmation and true after every reconnect; that is the
        // subscribed(true) case.
        const bool again = s->m_everConfirmed;
        s->m_confirmed = s->m_everConfirmed = true;
        Q_EMIT s->subscribed(again);
        return;
    }
    if (op == QLatin1String("unsubscribed"))
        return;

    const QJsonValue objectValue = message.value(u"object"_s);
    if (!objectValue.isObject()) {
        Q_EMIT protocolError(Error{Error::InvalidJson, u"A LiveQuery event carries no object."_s, 0});
        return;
    }
    const QString className = s->m_query.className();
    // Both objects are built with the subscribed class name; a missing original gives an object
    // built from empty JSON.
    const ParseObject object = ParseObject::fromJson(className, objectValue.toObject());
    const ParseObject original = ParseObject::fromJson(className, message.value(u"original"_s).toObject());

    if (op == QLatin1String("create"))
        Q_EMIT s->created(object);
    else if (op == QLatin1String("update"))
        Q_EMIT s->updated(object, original);
    else if (op == QLatin1String("delete"))
        Q_EMIT s->deleted(object);
    else if (op == QLatin1String("enter"))
        Q_EMIT s->entered(object, original);
    else if (op == QLatin1String("leave"))
        Q_EMIT s->left(object, original);
    else
        qCDebug(lcLiveQuery) << "Ignoring LiveQuery operation" << op;
}

} // namespace kelvadon::parse
