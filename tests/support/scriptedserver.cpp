/*
 * Two loopback test servers. ScriptedHttpServer buffers each connection's bytes on the socket
 * itself and waits until the header block and the announced body have arrived. It then records the
 * header block and writes the next queued raw response, falling back to a 500 with an empty JSON
 * object once the queue is empty. ScriptedWebSocketServer pushes every text in frames to each
 * client as it connects and collects what clients send into received. Both listen on a port the
 * system picks, so tests read url() after construction.
 */
#include "scriptedserver.h"

#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

using namespace Qt::StringLiterals;

namespace kelvadon::test {

ScriptedHttpServer::ScriptedHttpServer()
{
    // No port is given, so the system picks a free one, which url() reads back through
    // serverPort().
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // Partial reads are kept as a dynamic property on the socket, so each connection
                // has its own buffer without a map in the server.
                QByteArray data = socket->property("buffer").toByteArray() + socket->readAll();
                socket->setProperty("buffer", data);
                const int headerEnd = int(data.indexOf("\r\n\r\n"));
                // After the answer, later bytes on the same connection are buffered but ignored,
                // so one connection gets at most one scripted response.
                if (headerEnd < 0 || socket->property("answered").toBool())
                    return;
                // Wait for the whole body so the client is not cut off mid-send.
                const QByteArray head = data.left(headerEnd);
                qsizetype length = 0;
                for (const QByteArray &line : head.split('\n'))
                    if (line.toLower().startsWith("content-length:"))
                        length = line.mid(15).trimmed().toLongLong();
                // The 4 skips the blank line after the headers: with a 100-byte header block and
                // Content-Length 20, the request is complete at 124 bytes.
                if (data.size() < headerEnd + 4 + length)
                    return;
                socket->setProperty("answered", true);
                m_requests.append(head);
                // An empty script answers 500 with {} and closes, so an unexpected request fails
                // visibly instead of hanging.
                const Response r = m_script.isEmpty() ? Response{http(500, "{}"), true, false} : m_script.takeFirst();
                // The request is still recorded and the script entry used up; the client is left
                // to time out.
                if (r.neverAnswer)
                    return;
                socket->write(r.raw);
                if (r.closeAfter)
                    socket->disconnectFromHost();
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QUrl ScriptedHttpServer::url() const
{
    // The server never reads the request path, so every endpoint below /parse/ gets the same
    // scripted answer.
    return QUrl(u"http://127.0.0.1:%1/parse/"_s.arg(m_server.serverPort()));
}

QByteArray ScriptedHttpServer::http(int status, const QByteArray &body, const QByteArray &contentType)
{
    // Connection: close agrees with the default closeAfter, so the client does not try to reuse
    // the socket. The reason phrase is always the same word.
    return "HTTP/1.1 " + QByteArray::number(status) + " Status\r\nContent-Type: " + contentType
           + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

ScriptedWebSocketServer::ScriptedWebSocketServer()
    : m_server(new QWebSocketServer(u"scripted"_s, QWebSocketServer::NonSecureMode, this))
{
    m_server->listen(QHostAddress::LocalHost);
    connect(m_server, &QWebSocketServer::newConnection, this, [this] {
        while (QWebSocket *ws = m_server->nextPendingConnection()) {
            // Parenting each client socket to the server object ties its lifetime to the server.
            ws->setParent(this);
            connect(ws, &QWebSocket::textMessageReceived, this, [this](const QString &m) { received.append(m); });
            // Frames are read at connect time, so a test must fill frames before its client
            // connects.
            for (const QString &f : std::as_const(frames))
                ws->sendTextMessage(f);
        }
    });
}

ScriptedWebSocketServer::~ScriptedWebSocketServer() = default;

QUrl ScriptedWebSocketServer::url() const
{
    return QUrl(u"ws://127.0.0.1:%1"_s.arg(m_server->serverPort()));
}

} // namespace kelvadon::test
