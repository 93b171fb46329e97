#include "ipaddressservice.h"

#include <QHostAddress>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QCoroNetworkReply>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcIpAddress, "kelvadon.ipaddress", QtInfoMsg)

namespace kelvadon {

IpAddressService::IpAddressService(QUrl echoUrl, QObject *parent)
    : QObject(parent)
    , m_echoUrl(std::move(echoUrl))
    , m_network(std::make_shared<QNetworkAccessManager>())
{
}

IpAddressService::~IpAddressService() = default;

QCoro::Task<> IpAddressService::fetchIpAddress()
{
    const auto alive = m_guard.token();
    // The manager stays alive with the reply even if this service goes.
    const auto network = m_network;
    QNetworkRequest request(m_echoUrl);
    request.setTransferTimeout(10000);
    std::unique_ptr<QNetworkReply> reply(network->get(request));
    co_await reply.get();
    if (!alive)
        co_return;
    if (reply->error() != QNetworkReply::NoError) {
        qCInfo(lcIpAddress) << "IP echo failed:" << reply->errorString();
        co_return;
    }
    // Only an address goes into events: an echo service that answers with
    // a page or garbage must not inject arbitrary text.
    const QString text = QString::fromUtf8(reply->readAll().left(256)).trimmed();
    QHostAddress address;
    if (!address.setAddress(text)) {
        qCInfo(lcIpAddress) << "IP echo answered something that is not an address";
        co_return;
    }
    m_ipAddress = text;
}

} // namespace kelvadon
