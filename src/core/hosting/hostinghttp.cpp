/*
 * Builds and sends hosting REST requests over one network manager and turns each answer into a
 * body, a parsed JSON document or a thrown error. path and filePath build request paths from raw
 * segments, and jsonWrite packs a JSON write into a Request. send joins the path to the base
 * address, sets the default headers, then the request's own headers, then the credential, awaits
 * the reply and sorts failures by status; sendJson adds JSON parsing on top of send. The manager
 * is held by a shared pointer that each send copies, so a request in flight keeps it alive after
 * the client object is gone.
 */
#include "hosting/hostinghttp.h"

#include "hosting/hostingerrors.h"
#include "hosting/jsonanswer.h"

#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>

using namespace Qt::StringLiterals;

// Info and warning messages are logged by default; debug messages are dropped unless the category
// is enabled.
Q_LOGGING_CATEGORY(lcHostingHttp, "kelvadon.hosting.http", QtInfoMsg)

namespace kelvadon {

namespace {

QString encodeSegment(const QString &segment)
{
    // Percent-encoding leaves "." and ".." unchanged, so they would still act as path steps and
    // move the request to another resource; they are refused instead.
    if (segment == "."_L1 || segment == ".."_L1)
        throw HostingError(0, u"The path segment \"%1\" is not allowed in a hosting request."_s.arg(segment));
    // Reserved characters are escaped, so "a/b?c" becomes "a%2Fb%3Fc" and stays a single segment.
    return QString::fromLatin1(QUrl::toPercentEncoding(segment));
}

// The service's own explanation, when its error body carries one
// (GitHub: "message"; Bitbucket: "error"."message").
QString serviceReason(const QByteArray &body)
{
    // A body that is not a JSON object gives an empty object, so both lookups give "" and no
    // reason is added.
    const QJsonObject o = QJsonDocument::fromJson(body).object();
    QString reason = o.value("message"_L1).toString();
    if (reason.isEmpty())
        reason = o.value("error"_L1).toObject().value("message"_L1).toString();
    // Capped at 300 characters so a long error page cannot swell the message.
    return reason.left(300);
}

} // namespace

HostingHttp::HostingHttp(QUrl baseUrl, QString serviceName, Headers defaultHeaders)
    : m_baseUrl(std::move(baseUrl))
    , m_serviceName(std::move(serviceName))
    , m_defaultHeaders(std::move(defaultHeaders))
    , m_network(new QNetworkAccessManager, [](QNetworkAccessManager *n) { n->deleteLater(); })
{
    // Trailing slashes are stripped so that base plus a request path never gives "//": "/api/v3/"
    // becomes "/api/v3".
    QString base = m_baseUrl.path();
    while (base.endsWith(u'/'))
        base.chop(1);
    m_baseUrl.setPath(base);
    m_network->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

HostingHttp::~HostingHttp() = default;

// Example: {"octo org", "a/b"} gives "/octo%20org/a%2Fb". An empty list gives "".
QString HostingHttp::path(const QStringList &segments)
{
    QString out;
    for (const QString &s : segments)
        out += u'/' + encodeSegment(s);
    return out;
}

QString HostingHttp::filePath(const QString &path)
{
    // Empty pieces are dropped and the leading slash is cut, so "src//main.cpp" gives
    // "src/main.cpp" and "" gives "". "../x" throws, like any "." or ".." piece.
    return HostingHttp::path(path.split(u'/', Qt::SkipEmptyParts)).mid(1);
}

QCoro::Task<QByteArray> HostingHttp::send(Request request)
{
    QUrl url = m_baseUrl;
    // StrictMode keeps the caller's percent escapes as they are and marks the URL invalid on bad
    // input, which the check below turns into a HostingError.
    url.setPath(m_baseUrl.path() + request.path, QUrl::StrictMode);
    if (!request.query.isEmpty())
        url.setQuery(request.query);
    if (!url.isValid())
        throw HostingError(0, u"The %1 request address is not valid."_s.arg(m_serviceName));

    QNetworkRequest req(url);
    for (const auto &[name, value] : std::as_const(m_defaultHeaders))
        req.setRawHeader(name, value);
    // The request's headers are set after the defaults, so one with the same name replaces the
    // default value.
    for (const auto &[name, value] : std::as_const(request.headers))
        req.setRawHeader(name, value);
    // An empty credential decides whether a 401, 403 or 404 later becomes ApiAuthException.
    const bool anonymous = request.authorization.isEmpty();
    if (!anonymous)
        req.setRawHeader("Authorization", request.authorization);
    if (!request.body.isEmpty())
        req.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);

    // Nothing of `this` is touched after the wait: the client may be gone.
    const auto network = m_network;
    const QString service = m_serviceName;
    // A custom request takes the method as given, so GET, POST, PUT and DELETE all use this one
    // call.
    QNetworkReply *reply = network->sendCustomRequest(req, request.method, request.body);
    co_await reply;
    // The reply is freed later rather than now because its status, headers and body are still read
    // below.
    reply->deleteLater();

    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status attribute means no HTTP answer arrived at all (for example a DNS, connect or TLS
    // failure), which is reported as status 0.
    const int status = statusAttr.isValid() ? statusAttr.toInt() : 0;
    const QByteArray body = reply->readAll();
    const QString what = QString::fromLatin1(request.method) + u' ' + request.path;

    if (status == 0) {
        qCWarning(lcHostingHttp) << what << "failed:" << reply->errorString();
        throw HostingError(0, u"Cannot reach %1: %2"_s.arg(service, reply->errorString()));
    }
    if (status < 200 || status >= 300) {
        qCInfo(lcHostingHttp) << what << "answered" << status;
        // Only anonymous requests get ApiAuthException; with a credential, the same statuses fall
        // through to HostingError.
        if (anonymous && (status == 401 || status == 403 || status == 404))
            throw ApiAuthException::fromResponse(status, reply->rawHeader("x-ratelimit-remaining"), body);
        const QString reason = serviceReason(body);
        const QString phrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        // trimmed() removes the trailing space when the reply has no reason phrase. Example:
        // "GitHub answered HTTP 404 Not Found: Not Found".
        QString message = u"%1 answered HTTP %2 %3"_s.arg(service).arg(status).arg(phrase).trimmed();
        if (!reason.isEmpty())
            message += u": "_s + reason;
        throw HostingError(status, message);
    }
    // The status was 2xx but the transfer still failed, so the body may be incomplete.
    if (reply->error() != QNetworkReply::NoError) {
        qCWarning(lcHostingHttp) << what << "broke off:" << reply->errorString();
        throw HostingError(status, u"The answer from %1 broke off: %2"_s.arg(service, reply->errorString()));
    }
    co_return body;
}

QCoro::Task<QJsonDocument> HostingHttp::sendJson(Request request, bool allowEmpty)
{
    const QByteArray body = co_await send(std::move(request));
    // A body made only of whitespace also counts as empty here.
    if (allowEmpty && body.trimmed().isEmpty())
        co_return QJsonDocument();
    co_return hosting::parseJson(body, m_serviceName);
}

HostingHttp::Request HostingHttp::jsonWrite(QByteArray method, QString path, const QJsonObject &json,
                                            QByteArray authorization)
{
    Request request;
    request.method = std::move(method);
    request.path = std::move(path);
    request.authorization = std::move(authorization);
    // A DELETE gets neither a body nor a Content-Type, and `json` is ignored.
    if (request.method != "DELETE")
        request.body = QJsonDocument(json).toJson(QJsonDocument::Compact);
    return request;
}

} // namespace kelvadon
