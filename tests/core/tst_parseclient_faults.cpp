// What the client does with answers no healthy backend sends.
#include "parse/livequeryclient.h"
#include "parse/parseclient.h"
#include "scriptedserver.h"
#include "testbackend.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace kelvadon;
using namespace kelvadon::parse;
using kelvadon::test::ScriptedHttpServer;

// Each slot points a ParseClient or LiveQueryClient at a local server that plays back scripted
// bytes or frames, then checks the error the client reports.
class TestParseClientFaults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void badAnswersBecomeErrors_data();
    void badAnswersBecomeErrors();
    void silentServerTimesOut();
    void deadServerIsAConnectionError();
    void liveQueryIgnoresGarbageFrames();

private:
    // The five-second timeout leaves room for the scripted replies; silentServerTimesOut lowers it
    // so that a timeout happens quickly.
    ParseConfig configFor(const QUrl &url)
    {
        ParseConfig c;
        c.serverUrl = url;
        c.appId = u"app"_s;
        c.clientKey = u"key"_s;
        c.requestTimeout = std::chrono::milliseconds(5000);
        return c;
    }
};

// Rows pair raw HTTP bytes with the expected error code, HTTP status and message fragment.
// Unreadable or misshaped bodies become InvalidJson, an HTML error page becomes OtherCause, and a
// Parse error body passes its own code and text through.
void TestParseClientFaults::badAnswersBecomeErrors_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<QString>("messagePart");

    QTest::newRow("malformed JSON") << ScriptedHttpServer::http(200, "{\"results\": [") << Error::InvalidJson << 200
                                    << "not valid JSON";
    QTest::newRow("invalid UTF-8") << ScriptedHttpServer::http(200, "{\"results\": [{\"t\": \"\xff\xfe\"}]}")
                                   << Error::InvalidJson << 200 << "not valid JSON";
    QTest::newRow("HTML error page") << ScriptedHttpServer::http(502, "<html>Bad gateway</html>", "text/html")
                                     << Error::OtherCause << 502 << "HTTP 502";
    QTest::newRow("Parse error body") << ScriptedHttpServer::http(400, R"({"code":141,"error":"boom"})") << 141 << 400
                                      << "boom";
    // The server's own (empty) text is kept, so callers can tell it gave none.
    QTest::newRow("error without text") << ScriptedHttpServer::http(403, R"({"code":119,"error":""})") << 119 << 403
                                        << "";
    QTest::newRow("array instead of object") << ScriptedHttpServer::http(200, "[1,2]") << Error::InvalidJson << 200
                                             << "result list";
    QTest::newRow("results not records") << ScriptedHttpServer::http(200, R"({"results":[1]})") << Error::InvalidJson
                                         << 200 << "record objects";
    // Content-Length promises 400 bytes but far fewer follow; the client reports ConnectionFailed
    // while keeping status 200.
    QTest::newRow("truncated body")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 400\r\n\r\n{\"results\":[")
        << Error::ConnectionFailed << 200 << "connection";
}

void TestParseClientFaults::badAnswersBecomeErrors()
{
    QFETCH(QByteArray, raw);
    QFETCH(int, code);
    QFETCH(int, httpStatus);
    QFETCH(QString, messagePart);

    ScriptedHttpServer server;
    server.enqueue({raw, true, false});
    ParseClient client(configFor(server.url()), std::make_shared<test::MemorySessionStore>());
    // QCoro::waitFor runs the event loop until the find task finishes, which lets the scripted
    // server answer in the same thread.
    const auto result = QCoro::waitFor(client.find(ParseQuery(u"Review"_s)));
    QVERIFY(!result.ok());
    QCOMPARE(result.error().code, code);
    QCOMPARE(result.error().httpStatus, httpStatus);
    // The fragment is matched case-insensitively as a substring, so the wording around the key
    // phrase may vary.
    QVERIFY2(result.error().message.contains(messagePart, Qt::CaseInsensitive), qPrintable(result.error().message));
    // The request itself was well formed.
    QCOMPARE(server.requests().size(), 1);
    QVERIFY(server.requests().first().startsWith("GET /parse/classes/Review"));
    QVERIFY(server.requests().first().contains("X-Parse-Application-Id: app"));
}

void TestParseClientFaults::silentServerTimesOut()
{
    ScriptedHttpServer server;
    server.enqueue({{}, false, true});
    ParseConfig c = configFor(server.url());
    // The server never answers, so the client's own 300 ms timer has to end the call.
    c.requestTimeout = std::chrono::milliseconds(300);
    ParseClient client(c, std::make_shared<test::MemorySessionStore>());
    const auto result = QCoro::waitFor(client.callFunction(u"anything"_s, {}));
    QVERIFY(!result.ok());
    QCOMPARE(result.error().code, Error::Timeout);
}

void TestParseClientFaults::deadServerIsAConnectionError()
{
    // Listening on port 0 and closing the probe leaves a local port with nothing bound to it, so
    // the connect attempt is refused.
    quint16 port = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    ParseClient client(configFor(QUrl(u"http://127.0.0.1:%1/parse/"_s.arg(port))),
                       std::make_shared<test::MemorySessionStore>());
    const auto result = QCoro::waitFor(client.logIn(u"a@b.test"_s, u"x"_s));
    QVERIFY(!result.ok());
    QCOMPARE(result.error().code, Error::ConnectionFailed);
    // A failed login leaves no current user behind.
    QVERIFY(!client.currentUser());
}

// Frames arrive in order after connecting. Unparsable text, a non-object and a create without an
// object each raise a protocol error, while an unknown requestId and an unknown op are dropped
// silently. Only the final create reaches the subscription.
void TestParseClientFaults::liveQueryIgnoresGarbageFrames()
{
    test::ScriptedWebSocketServer server;
    server.frames = {
        u"not json at all"_s,
        u"[1,2,3]"_s,
        uR"({"op":"connected","clientId":"c1"})"_s,
        uR"({"op":"subscribed","requestId":1})"_s,
        uR"({"op":"create","requestId":1})"_s,
        uR"({"op":"create","requestId":99,"object":{"objectId":"zz"}})"_s,
        uR"({"op":"mystery","requestId":1,"object":{"objectId":"m"}})"_s,
        uR"({"op":"create","requestId":1,"object":{"className":"Review","objectId":"r1","title":"ok"}})"_s,
    };
    ParseConfig c = configFor(QUrl(u"http://unused/"_s));
    c.liveQueryUrl = server.url();
    LiveQueryClient live(c);
    QSignalSpy protocolErrors(&live, &LiveQueryClient::protocolError);
    auto sub = live.subscribe(ParseQuery(u"Review"_s));
    QSignalSpy created(sub.get(), &LiveQuerySubscription::created);
    // wait returns as soon as the one valid create is delivered.
    QVERIFY(created.wait(5000));
    QCOMPARE(created.size(), 1);
    QCOMPARE(created.first().first().value<ParseObject>().objectId(), u"r1"_s);
    QCOMPARE(protocolErrors.size(), 3); // two non-protocol frames, one event without object
    QVERIFY(sub->isSubscribed());
    // QTRY_VERIFY polls until the client's first outgoing frame arrives, and that frame must be
    // the connect op.
    QTRY_VERIFY(!server.received.isEmpty());
    QVERIFY(server.received.first().contains(QLatin1String("\"op\":\"connect\"")));
}

QTEST_GUILESS_MAIN(TestParseClientFaults)
#include "tst_parseclient_faults.moc"
