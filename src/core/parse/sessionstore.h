#pragma once

#include <QByteArray>

#include <QCoroTask>

#include <optional>

namespace kelvadon::parse {

// Where the client keeps the signed-in user between runs. The stored text
// holds the session token, so implementations must use secure storage.
class SessionStore {
public:
    virtual ~SessionStore() = default;
    // None when nothing is stored. May throw when the store itself fails.
    virtual QCoro::Task<std::optional<QByteArray>> load() = 0;
    virtual QCoro::Task<> save(QByteArray data) = 0;
    virtual QCoro::Task<> clear() = 0;
};

} // namespace kelvadon::parse
