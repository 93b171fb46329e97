#pragma once

#include "storage/secretbackend.h"
#include "storage/storageservice.h"

#include <QHash>

namespace kelvadon::test {

// Preferences in memory, with a switch that makes every call fail as a
// locked keyring does. For services whose logic, not the keyring, is
// under test.
class MemoryStorage final : public StorageService {
public:
    QCoro::Task<std::optional<QString>> getString(QString key) override
    {
        if (failing)
            throw StorageError(QStringLiteral("The keyring is locked."));
        std::optional<QString> value;
        if (values.contains(key))
            value = values.value(key);
        co_return value;
    }
    QCoro::Task<> saveString(QString key, QString value) override
    {
        if (failing)
            throw StorageError(QStringLiteral("The keyring is locked."));
        values.insert(key, value);
        co_return;
    }
    QCoro::Task<> remove(QString key) override
    {
        if (failing)
            throw StorageError(QStringLiteral("The keyring is locked."));
        values.remove(key);
        co_return;
    }

    QHash<QString, QString> values;
    bool failing = false;
};

// A SecretBackend in memory, for a SecureStorageService whose keyring is
// not what the test is about.
class MemorySecrets final : public SecretBackend {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        std::optional<QString> value;
        if (values.contains(key))
            value = values.value(key);
        co_return value;
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        values.insert(key, value);
        co_return;
    }
    QCoro::Task<> remove(QString key) override
    {
        values.remove(key);
        co_return;
    }
    QHash<QString, QString> values;
};

} // namespace kelvadon::test
