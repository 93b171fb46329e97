/*
 * Talks to a Parse Server over its REST API. Every call goes through `request`, which builds the
 * URL under the configured server URL, adds the application, client and session headers, and
 * passes the finished reply to `readReply`. `readReply` turns network failures, HTTP errors and
 * non-JSON bodies into Error values. The query, object, file and user methods then check the
 * answer's shape and build ParseObjects through the registered factories. The current user is kept
 * in memory and mirrored to the SessionStore by `_setCurrentUser`; coroutines that hold a guard
 * token check it after awaiting and yield shutDownError once the client is gone.
 */
#include "parseclient.h"

#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcParse, "kelvadon.parse", QtInfoMsg)

namespace kelvadon::parse {

namespace {

// For example "a/b" becomes "a%2Fb", a single path segment.
QString segment(const QString &s)
{
    // Class names and ids come from servers and callers; encode them so
    // that a '/' or ".." can never point a request somewhere else.
    return QString::fromLatin1(QUrl::toPercentEncoding(s));
}

QString classPath(const QString &className)
{
    // The user class lives under users instead of classes/<name>.
    if (className == ParseUser::kClassName)
        return u"users"_s;
    return u"classes/"_s + segment(className);
}

Error shutDownError()
{
    return Error{Error::OtherCause, u"The backend client was shut down before the answer arrived."_s, 0};
}

// Turns a finished reply into the answer's JSON or an Error.
Result<QJsonValue> readReply(QNetworkReply *reply)
{
    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A missing status attribute means no HTTP answer came back at all.
    const int status = statusAttr.isValid() ? statusAttr.toInt() : 0;
    const QByteArray body = reply->readAll();

    if (status == 0) {
        const auto err = reply->error();
        // Cancelled and timed-out replies both become Timeout; any other failure becomes
        // ConnectionFailed with Qt's error text.
        if (err == QNetworkReply::OperationCanceledError || err == QNetworkReply::TimeoutError)
            return Error{Error::Timeout, u"The backend did not answer in time."_s, 0};
        return Error{Error::ConnectionFailed,
                     u"Cannot reach the backend: %1"_s.arg(reply->errorString()), 0};
    }

    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
    // Only an object or an array counts as JSON; an empty body does not.
    const bool isJson = parseError.error == QJsonParseError::NoError && (doc.isObject() || doc.isArray());

    if (status >= 400) {
        const QJsonObject o = doc.object();
        if (isJson && o.contains(u"error"_s)) {
            // A missing code becomes OtherCause, and the HTTP status is kept alongside it.
            const int code = o.value(u"code"_s).toInt(Error::OtherCause);
            // Kept as sent, even when empty: callers that show it supply
            // their own text for "the server gave no reason".
            return Error{code, o.value(u"error"_s).toString(), status};
        }
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        return Error{Error::OtherCause,
                     u"The backend answered HTTP %1 %2"_s.arg(status).arg(reason).trimmed(), status};
    }
    // A transfer cut short after the headers arrived.
    if (reply->error() != QNetworkReply::NoError)
        return Error{Error::ConnectionFailed,
                     u"The connection to the backend failed: %1"_s.arg(reply->errorString()), status};
    if (!isJson)
        return Error{Error::InvalidJson,
                     u"The backend sent an answer that is not valid JSON (%1)."_s.arg(parseError.errorString()),
                     status};
    // A status below 400 with a readable body: the object or array is returned as is.
    return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
}

Error unexpectedShape(const QString &what)
{
    // Shape errors carry status 200, since they follow a successful HTTP answer.
    return Error{Error::InvalidJson, u"The backend's answer has no %1."_s.arg(what), 200};
}

} // namespace

ParseClient::ParseClient(ParseConfig config, std::shared_ptr<SessionStore> sessionStore, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_sessionStore(std::move(sessionStore))
    , m_network(new QNetworkAccessManager, [](QNetworkAccessManager *n) { n->deleteLater(); })
{
    if (!m_config.serverUrl.path().endsWith(QLatin1Char('/')))
        m_config.serverUrl.setPath(m_config.serverUrl.path() + QLatin1Char('/'));
    // Redirects would carry our headers to a host we did not configure.
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

ParseClient::~ParseClient()
{
    m_guard.invalidate();
}

void ParseClient::registerSubclass(const QString &className, Factory factory)
{
    m_factories.insert(className, std::move(factory));
}

ParseObject ParseClient::create(const QString &className) const
{
    const auto it = m_factories.constFind(className);
    // Class names with no registered factory get a plain ParseObject.
    return it != m_factories.cend() ? (*it)() : ParseObject(className);
}

QCoro::Task<Result<QJsonValue>> ParseClient::request(QByteArray method, QString path, QJsonObject body, QUrlQuery query)
{
    const auto alive = m_guard.token();

    // path is relative, so it is appended under the server's path.
    QUrl url = m_config.serverUrl.resolved(QUrl(path));
    if (!query.isEmpty())
        url.setQuery(query);
    QNetworkRequest req(url);
    req.setRawHeader("X-Parse-Application-Id", m_config.appId.toUtf8());
    req.setRawHeader("X-Parse-Client-Key", m_config.clientKey.toUtf8());
    if (const QString token = sessionToken(); !token.isEmpty())
        req.setRawHeader("X-Parse-Session-Token", token.toUtf8());
    req.setTransferTimeout(int(m_config.requestTimeout.count()));

    QByteArray payload;
    // GET and DELETE send no body and no content type; every other method sends the body as
    // compact JSON.
    if (method != "GET" && method != "DELETE") {
        req.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
        payload = QJsonDocument(body).toJson(QJsonDocument::Compact);
    }

    // The local copy keeps the network manager alive until this coroutine ends, even if the client
    // is destroyed while waiting.
    const auto network = m_network;
    QNetworkReply *reply = network->sendCustomRequest(req, method, payload);
    co_await reply;
    reply->deleteLater();
    // The client may be gone after the await; this returns before the reply is read or logged.
    if (!alive)
        co_return shutDownError();

    auto result = readReply(reply);
    if (!result)
        qCDebug(lcParse) << method << path << "failed:" << result.error().code << result.error().message;
    co_return result;
}

QCoro::Task<Result<QList<ParseObject>>> ParseClient::find(ParseQuery query)
{
    const auto alive = m_guard.token();
    auto answer = co_await request("GET", classPath(query.className()), {}, query.toUrlQuery());
    if (!alive)
        co_return shutDownError();
    if (!answer)
        co_return answer.error();
    // A non-object answer reads as an empty object and so fails the results check.
    const QJsonValue results = answer->toObject().value(u"results"_s);
    if (!results.isArray())
        co_return unexpectedShape(u"result list"_s);
    QList<ParseObject> objects;
    const QJsonArray array = results.toArray();
    objects.reserve(array.size());
    for (const QJsonValue &v : array) {
        if (!v.isObject())
            co_return unexpectedShape(u"record objects in its result list"_s);
        // Each record is built through the class's factory, then filled from the server's JSON.
        ParseObject o = create(query.className());
        o.applySaveResult(v.toObject());
        objects.append(std::move(o));
    }
    co_return objects;
}

QCoro::Task<Result<std::optional<ParseObject>>> ParseClient::first(ParseQuery query)
{
    // Asks the server for one row only; an empty list gives a successful result that holds no
    // object.
    query.setLimit(1);
    auto found = co_await find(std::move(query));
    if (!found)
        co_return found.error();
    if (found->isEmpty())
        co_return std::optional<ParseObject>();
    co_return std::optional<ParseObject>(found->first());
}

QCoro::Task<Result<int>> ParseClient::count(ParseQuery query)
{
    QUrlQuery q = query.toUrlQuery();
    // Any limit from the query is replaced by limit=0, so only the count comes back and no
    // records.
    q.removeAllQueryItems(u"limit"_s);
    q.addQueryItem(u"limit"_s, u"0"_s);
    q.addQueryItem(u"count"_s, u"1"_s);
    auto answer = co_await request("GET", classPath(query.className()), {}, q);
    if (!answer)
        co_return answer.error();
    const QJsonValue n = answer->toObject().value(u"count"_s);
    if (!n.isDouble())
        co_return unexpectedShape(u"count"_s);
    co_return n.toInt();
}

QCoro::Task<Result<ParseObject>> ParseClient::get(QString className, QString objectId, QStringList include)
{
    // An empty id is refused before any request, with code 101 and HTTP status 0.
    if (objectId.isEmpty())
        co_return Error{101, u"Object not found."_s, 0};
    QUrlQuery q;
    if (!include.isEmpty())
        q.addQueryItem(u"include"_s, include.join(QLatin1Char(',')));
    auto answer = co_await request("GET", classPath(className) + QLatin1Char('/') + segment(objectId), {}, q);
    if (!answer)
        co_return answer.error();
    if (!answer->isObject())
        co_return unexpectedShape(u"record"_s);
    ParseObject o = create(className);
    o.applySaveResult(answer->toObject());
    co_return o;
}

QCoro::Task<Result<void>> ParseClient::save(ParseObject &object)
{
    const bool isNew = object.isNew();
    // New objects are POSTed to the class path; existing ones are PUT to their id.
    const QString path = isNew ? classPath(object.className())
                               : classPath(object.className()) + QLatin1Char('/') + segment(object.objectId());
    const QJsonObject changes = object.pendingChanges();
    auto answer = co_await request(isNew ? "POST" : "PUT", path, changes);
    if (!answer)
        co_return answer.error();
    const QJsonObject result = answer->toObject();
    // A create must come back with an objectId; an update's answer is applied whatever it holds.
    if (isNew && !result.value(u"objectId"_s).isString())
        co_return unexpectedShape(u"objectId"_s);
    // The caller's object may have changed meanwhile; only the fields sent
    // are settled, later edits stay pending.
    object.applySaveResult(result);
    co_return Result<void>();
}

QCoro::Task<Result<void>> ParseClient::remove(ParseObject object)
{
    // An object that was never saved has nothing on the server to delete.
    if (object.isNew())
        co_return Result<void>();
    auto answer = co_await request("DELETE", classPath(object.className()) + QLatin1Char('/') + segment(object.objectId()));
    if (!answer)
        co_return answer.error();
    co_return Result<void>();
}

QCoro::Task<Result<QJsonValue>> ParseClient::callFunction(QString name, QJsonObject params)
{
    auto answer = co_await request("POST", u"functions/"_s + segment(name), params);
    if (!answer)
        co_return answer.error();
    const QJsonObject o = answer->toObject();
    // A result key that holds null still passes and is returned as null.
    if (!o.contains(u"result"_s))
        co_return unexpectedShape(u"\"result\""_s);
    co_return o.value(u"result"_s);
}

QCoro::Task<Result<ParseFile>> ParseClient::uploadFile(QString name, QByteArray data, QString contentType)
{
    const auto alive = m_guard.token();
    // Builds its own request instead of going through request, since the body is raw data with the
    // caller's content type; the same headers and timeout are set.
    QNetworkRequest req(m_config.serverUrl.resolved(QUrl(u"files/"_s + segment(name))));
    req.setRawHeader("X-Parse-Application-Id", m_config.appId.toUtf8());
    req.setRawHeader("X-Parse-Client-Key", m_config.clientKey.toUtf8());
    if (const QString token = sessionToken(); !token.isEmpty())
        req.setRawHeader("X-Parse-Session-Token", token.toUtf8());
    req.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    req.setTransferTimeout(int(m_config.requestTimeout.count()));
    const auto network = m_network;
    QNetworkReply *reply = network->post(req, data);
    co_await reply;
    reply->deleteLater();
    if (!alive)
        co_return shutDownError();
    auto answer = readReply(reply);
    if (!answer)
        co_return answer.error();
    const QJsonObject o = answer->toObject();
    const QString storedName = o.value(u"name"_s).toString();
    // The name the server returns is required and used, not the one passed in; a missing url gives
    // empty text.
    if (storedName.isEmpty())
        co_return unexpectedShape(u"file name"_s);
    co_return ParseFile{storedName, o.value(u"url"_s).toString()};
}

QCoro::Task<Result<ParseUser>> ParseClient::logIn(QString username, QString password)
{
    const auto alive = m_guard.token();
    // Built before the co_await: g++ 12 miscompiles braced lists inside it.
    const QJsonObject credentials{{u"username"_s, username}, {u"password"_s, password}};
    auto answer = co_await request("POST", u"login"_s, credentials);
    if (!alive)
        co_return shutDownError();
    if (!answer)
        co_return answer.error();
    const QJsonObject o = answer->toObject();
    // An answer without a session token or a string objectId is rejected before any state changes.
    if (o.value(u"sessionToken"_s).toString().isEmpty() || !o.value(u"objectId"_s).isString())
        co_return unexpectedShape(u"session"_s);
    ParseUser user(ParseObject::fromJson(ParseUser::kClassName, o));
    // Stores the user in memory and in the session store before returning it.
    co_await _setCurrentUser(user);
    co_return user;
}

QCoro::Task<Result<void>> ParseClient::logOut()
{
    // Without a current user, no request is sent.
    if (!m_currentUser)
        co_return Result<void>();
    const auto alive = m_guard.token();
    auto answer = co_await request("POST", u"logout"_s);
    if (!alive)
        co_return shutDownError();
    // The local session is cleared even when the server call failed; that error is returned
    // afterwards.
    co_await _setCurrentUser(std::nullopt);
    if (!answer)
        co_return answer.error();
    co_return Result<void>();
}

QCoro::Task<Result<void>> ParseClient::requestPasswordReset(QString email)
{
    const QJsonObject body{{u"email"_s, email}};
    auto answer = co_await request("POST", u"requestPasswordReset"_s, body);
    if (!answer)
        co_return answer.error();
    co_return Result<void>();
}

QCoro::Task<std::optional<ParseUser>> ParseClient::restoreSession()
{
    const auto alive = m_guard.token();
    // A stored record is used only when it has a non-empty session token and a string objectId,
    // the same test logIn applies; otherwise no user is restored.
    std::optional<QByteArray> stored = co_await m_sessionStore->load();
    if (!alive)
        co_return std::nullopt;
    std::optional<ParseUser> user;
    if (stored) {
        const QJsonObject o = QJsonDocument::fromJson(*stored).object();
        if (!o.value(u"sessionToken"_s).toString().isEmpty() && o.value(u"objectId"_s).isString())
            user = ParseUser(ParseObject::fromJson(ParseUser::kClassName, o));
        else
            qCWarning(lcParse) << "Ignoring a stored session that is not readable.";
    }
    // sessionChanged fires even when nothing was stored, so listeners learn the startup state
    // either way.
    m_currentUser = user;
    Q_EMIT sessionChanged();
    co_return user;
}

QCoro::Task<Result<void>> ParseClient::saveCurrentUser(ParseUser &user)
{
    auto saved = co_await save(user);
    if (!saved)
        co_return saved;
    // Only saving the logged-in user touches the session; saving any other user leaves it alone.
    if (m_currentUser && m_currentUser->objectId() == user.objectId()) {
        // The session token is not echoed by updates; keep ours.
        const QString token = m_currentUser->sessionToken();
        ParseUser merged = user;
        // The token is copied in only when the saved user lacks one.
        if (merged.sessionToken().isEmpty())
            merged.applySaveResult(QJsonObject{{u"sessionToken"_s, token}});
        user = merged;
        co_await _setCurrentUser(merged);
    }
    co_return Result<void>();
}

QCoro::Task<> ParseClient::_setCurrentUser(std::optional<ParseUser> user)
{
    // The in-memory user and the signal come first, so listeners see the new user before the store
    // write finishes.
    m_currentUser = user;
    Q_EMIT sessionChanged();
    if (user)
        co_await m_sessionStore->save(QJsonDocument(user->toJson()).toJson(QJsonDocument::Compact));
    else
        co_await m_sessionStore->clear();
}

} // namespace kelvadon::parse
