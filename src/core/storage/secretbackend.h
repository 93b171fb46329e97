#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace kelvadon {

// The platform's credential store. Implementations throw StorageError when
// the store cannot be used and give none for a missing entry.
class SecretBackend {
public:
    virtual ~SecretBackend() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
};

// The system keyring through QtKeychain (Secret Service on Linux, the
// Credential Manager on Windows, the Keychain on macOS). `service` names
// the application's entries. It never falls back to plain files.
std::unique_ptr<SecretBackend> createKeychainBackend(const QString &service);

} // namespace kelvadon
