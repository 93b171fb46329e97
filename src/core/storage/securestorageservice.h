#pragma once

#include "secretbackend.h"
#include "storageservice.h"

#include <QObject>

#include <memory>

namespace kelvadon {

// Preferences and credentials in the platform's secure store.
//
// Plain keys ("app_theme_mode") are global. Per-user data is keyed through
// the user scope, which the backend service keeps in step with the signed-in
// user: scopedKey("accounts") is "accounts_<objectId>" while a user is
// signed in and "accounts" otherwise.
class SecureStorageService : public QObject, public StorageService {
    Q_OBJECT
public:
    explicit SecureStorageService(std::unique_ptr<SecretBackend> backend, QObject *parent = nullptr);

    QCoro::Task<std::optional<QString>> getString(QString key) override;
    QCoro::Task<> saveString(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    void setUserId(const std::optional<QString> &userId);
    const std::optional<QString> &userId() const { return m_userId; }
    QString scopedKey(const QString &base) const;

private:
    std::unique_ptr<SecretBackend> m_backend;
    std::optional<QString> m_userId;
};

} // namespace kelvadon
