#pragma once

#include "util/lifeguard.h"

#include <QCoroTask>
#include <QObject>
#include <QUrl>

#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace kelvadon {

// The machine's public address as an echo service sees it, fetched once.
class IpAddressService : public QObject {
    Q_OBJECT
public:
    explicit IpAddressService(QUrl echoUrl, QObject *parent = nullptr);
    ~IpAddressService() override;

    // One GET; a plain-text address in the body becomes ipAddress(). Any
    // failure, or a body that is not an IP address, leaves it absent. No
    // retry; never raises.
    QCoro::Task<> fetchIpAddress();
    const std::optional<QString> &ipAddress() const { return m_ipAddress; }

private:
    QUrl m_echoUrl;
    std::shared_ptr<QNetworkAccessManager> m_network;
    std::optional<QString> m_ipAddress;
    LifeGuard m_guard;
};

} // namespace kelvadon
