#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>
#include <stdexcept>

namespace kelvadon {

// The store itself failed (no keyring, locked collection, no D-Bus): not
// the same as "nothing stored", so it is an error, never an empty answer.
class StorageError : public std::runtime_error {
public:
    explicit StorageError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// Key-value preferences and credentials. Reads give none for a missing key;
// failures of the store throw StorageError.
class StorageService {
public:
    virtual ~StorageService() = default;
    virtual QCoro::Task<std::optional<QString>> getString(QString key) = 0;
    virtual QCoro::Task<> saveString(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
};

} // namespace kelvadon
