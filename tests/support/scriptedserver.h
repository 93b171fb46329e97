#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <QUrl>

class QWebSocketServer;

namespace kelvadon::test {

// A loopback HTTP server that answers each request with the next scripted
// raw response, byte for byte, so tests can send what no well-behaved
// server would: broken JSON, invalid UTF-8, truncated bodies, silence.
class ScriptedHttpServer : public QObject {
    Q_OBJECT
public:
    struct Response {
        QByteArray raw;           // written as is
        bool closeAfter = true;   // close the connection after writing
        bool neverAnswer = false; // read the request, write nothing
    };

    ScriptedHttpServer();
    QUrl url() const;
    void enqueue(Response r) { m_script.append(std::move(r)); }
    // A complete HTTP/1.1 response with Content-Length set from `body`.
    static QByteArray http(int status, const QByteArray &body, const QByteArray &contentType = "application/json");
    // Requests received so far (raw header blocks).
    const QList<QByteArray> &requests() const { return m_requests; }

private:
    QTcpServer m_server;
    QList<Response> m_script;
    QList<QByteArray> m_requests;
};

// A loopback WebSocket server that sends scripted text frames right after
// a client connects (and answers nothing else).
class ScriptedWebSocketServer : public QObject {
    Q_OBJECT
public:
    ScriptedWebSocketServer();
    ~ScriptedWebSocketServer() override;
    QUrl url() const;
    QList<QString> frames;
    QList<QString> received;

private:
    QWebSocketServer *m_server;
};

} // namespace kelvadon::test
