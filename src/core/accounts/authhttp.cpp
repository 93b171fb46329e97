#include "authhttp.h"

#include <QAuthenticator>
#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace kelvadon {

void configureNativeHttpClient(QNetworkAccessManager &manager)
{
    // Leaving the authenticator untouched makes Qt give up on the challenge
    // and finish the reply with the server's 401.
    QObject::connect(&manager, &QNetworkAccessManager::authenticationRequired, &manager,
                     [](QNetworkReply *, QAuthenticator *) {});
}

QByteArray AuthHttpAnswer::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

bool AuthHttpAnswer::headerPresent(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

AuthHttp::AuthHttp(bool declineChallenges)
    : m_network(new QNetworkAccessManager, [](QNetworkAccessManager *n) { n->deleteLater(); })
{
    m_network->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    if (declineChallenges)
        configureNativeHttpClient(*m_network);
}

AuthHttp::~AuthHttp() = default;

QCoro::Task<AuthHttpAnswer> AuthHttp::get(QNetworkRequest request)
{
    co_return co_await send("GET", std::move(request), {});
}

QCoro::Task<AuthHttpAnswer> AuthHttp::postJson(QNetworkRequest request, QJsonObject body)
{
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    co_return co_await send("POST", std::move(request), QJsonDocument(body).toJson(QJsonDocument::Compact));
}

QCoro::Task<AuthHttpAnswer> AuthHttp::send(QByteArray method, QNetworkRequest request, QByteArray body)
{
    // Credentials go only where the request says, never reused from a cache.
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setTransferTimeout(30000);
    const auto network = m_network; // keeps the manager alive while we wait
    QNetworkReply *reply = network->sendCustomRequest(request, method, body);
    co_await reply;
    reply->deleteLater();

    AuthHttpAnswer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.body = reply->readAll();
    answer.headers = reply->rawHeaderPairs();
    const auto error = reply->error();
    // HTTP error statuses (Qt's content and server error ranges) are
    // answers; network and proxy failures, and bodies cut short, are not.
    if (answer.status == 0 || (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied))
        answer.networkError = reply->errorString();
    co_return answer;
}

} // namespace kelvadon
