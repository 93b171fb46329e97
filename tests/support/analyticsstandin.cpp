/*
 * Runs a loopback HTTP server that answers one request per connection. GET /ip gets ipAddress(),
 * POST /track or /engage gets 200 "1" (or 503 "0" while failNext's count lasts), and anything else
 * gets 404. Incoming bytes collect on a socket property until the headers and body are complete;
 * the request is then parsed once. Every answered request goes into m_requests, with its success
 * flag at the same index in m_succeeded, which received() uses to filter. url() builds addresses
 * from whatever port the server got when it started listening.
 */
#include "analyticsstandin.h"

#include <QJsonDocument>
#include <QTcpSocket>

using namespace Qt::StringLiterals;

namespace kelvadon::test {

namespace {

// Builds a minimal HTTP/1.1 reply with an exact Content-Length and Connection: close. For example,
// answer(200, "1") carries "Content-Length: 1".
QByteArray answer(int status, const QByteArray &body)
{
    return "HTTP/1.1 " + QByteArray::number(status) + " Status\r\nContent-Type: text/plain\r\nContent-Length: "
           + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

} // namespace

AnalyticsStandIn::AnalyticsStandIn()
{
    // No port is given, so the system picks a free one; url() reads it back later.
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // The "buffer" property holds partial data between readyRead calls, and the
                // "answered" flag keeps a socket from being answered twice.
                QByteArray data = socket->property("buffer").toByteArray() + socket->readAll();
                socket->setProperty("buffer", data);
                const auto headerEnd = data.indexOf("\r\n\r\n");
                if (headerEnd < 0 || socket->property("answered").toBool())
                    return;
                const QList<QByteArray> lines = data.left(headerEnd).split('\n');
                Request r;
                const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
                r.method = first.value(0);
                r.path = first.value(1);
                qsizetype length = 0;
                for (const QByteArray &line : lines) {
                    // The request line has no colon, so left(-1) and mid(0) both give the whole
                    // line and it never matches a header name.
                    const auto colon = line.indexOf(':');
                    const QByteArray name = line.left(colon).trimmed().toLower();
                    const QByteArray value = line.mid(colon + 1).trimmed();
                    if (name == "content-length")
                        length = value.toLongLong();
                    else if (name == "content-type")
                        r.contentType = value;
                    else if (name == "accept")
                        r.accept = value;
                }
                // Waits for the headers, the four separator bytes and the whole body. Headers
                // ending at 100 with a length of 20 need 124 bytes.
                if (data.size() < headerEnd + 4 + length)
                    return;
                socket->setProperty("answered", true);
                // A body that is not a JSON array leaves body as an empty array.
                r.body = QJsonDocument::fromJson(data.mid(headerEnd + 4, length)).array();

                QByteArray reply;
                bool ok = true;
                if (r.method == "GET" && r.path == "/ip") {
                    reply = answer(200, ipAddress().toUtf8() + "\n");
                } else if (r.method == "POST" && (r.path == "/track" || r.path == "/engage")) {
                    // failNext(2) makes the next two posts answer 503; after that the count is
                    // zero and they succeed.
                    ok = m_failures <= 0;
                    if (!ok)
                        --m_failures;
                    reply = ok ? answer(200, "1") : answer(503, "0");
                } else {
                    ok = false;
                    reply = answer(404, "");
                }
                // Every request is recorded, 404s included; all() exposes them, and received()
                // keeps only the successful ones.
                m_requests.append(r);
                m_succeeded.append(ok);
                socket->write(reply);
                // Closes after replying, as the Connection header promised; the socket deletes
                // itself once it disconnects.
                socket->disconnectFromHost();
            });
        }
    });
}

QUrl AnalyticsStandIn::url(QStringView path) const
{
    return QUrl(u"http://127.0.0.1:%1%2"_s.arg(m_server.serverPort()).arg(path));
}

QList<AnalyticsStandIn::Request> AnalyticsStandIn::received(const QByteArray &path) const
{
    QList<Request> result;
    for (qsizetype i = 0; i < m_requests.size(); ++i)
        if (m_requests[i].path == path && m_succeeded[i])
            result.append(m_requests[i]);
    return result;
}

} // namespace kelvadon::test
