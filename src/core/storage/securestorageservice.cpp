#include "securestorageservice.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcStorage, "kelvadon.storage", QtInfoMsg)

namespace kelvadon {

SecureStorageService::SecureStorageService(std::unique_ptr<SecretBackend> backend, QObject *parent)
    : QObject(parent)
    , m_backend(std::move(backend))
{
}

QCoro::Task<std::optional<QString>> SecureStorageService::getString(QString key)
{
    co_return co_await m_backend->read(key);
}

QCoro::Task<> SecureStorageService::saveString(QString key, QString value)
{
    co_await m_backend->write(key, value);
}

QCoro::Task<> SecureStorageService::remove(QString key)
{
    co_await m_backend->remove(key);
}

void SecureStorageService::setUserId(const std::optional<QString> &userId)
{
    // An empty id is no user: it must never produce the key "accounts_".
    m_userId = (userId && !userId->isEmpty()) ? userId : std::nullopt;
    qCDebug(lcStorage) << "storage user scope" << (m_userId ? "set" : "cleared");
}

QString SecureStorageService::scopedKey(const QString &base) const
{
    return m_userId ? base + QLatin1Char('_') + *m_userId : base;
}

} // namespace kelvadon
