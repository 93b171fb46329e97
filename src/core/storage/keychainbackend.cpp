/*
 * Implements the secret store on the system keyring through QtKeychain. Each of read, write and
 * remove builds a job on the coroutine's frame for the configured service name, turns off
 * auto-delete and the insecure fallback, and awaits it through run. Any error then becomes a
 * StorageError whose text explain builds. A missing entry is an answer, not an error: read gives
 * none and remove succeeds.
 */
#include "secretbackend.h"
#include "storageservice.h"

#include <QCoroSignal>

#include <qt6keychain/keychain.h>

using namespace Qt::StringLiterals;

namespace kelvadon {

namespace {

// Turns QtKeychain's raw error texts into something a user can act on.
QString explain(const QKeychain::Job &job)
{
    // The tests run in order, so a D-Bus failure wins over the keyring messages. A text that
    // matches none of them gets no hint, but the raw text still ends the message in parentheses.
    const QString raw = job.errorString();
    QString hint;
    if (raw.contains("autolaunch"_L1) || raw.contains("Could not connect"_L1)
        || raw.contains("DBus"_L1, Qt::CaseInsensitive) || raw.contains("D-Bus"_L1))
        hint = u"No D-Bus session is running, or it cannot be reached."_s;
    else if (raw.contains(QLatin1String("org.freedesktop.secrets")))
        hint = u"No keyring service (such as GNOME Keyring or KWallet) is installed or running."_s;
    else if (raw.contains(QLatin1String("collection")) || job.error() == QKeychain::AccessDenied)
        hint = u"The keyring is locked or access to it was denied."_s;
    QString message = u"The system keyring cannot be used"_s;
    if (!hint.isEmpty())
        message += u": "_s + hint;
    return message + u" (%1)"_s.arg(raw);
}

class KeychainBackend final : public SecretBackend {
public:
    explicit KeychainBackend(QString service) : m_service(std::move(service)) {}

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        QKeychain::ReadPasswordJob job(m_service);
        // The job lives in this coroutine's frame, so QtKeychain must not delete it itself when it
        // finishes.
        job.setAutoDelete(false);
        job.setInsecureFallback(false);
        job.setKey(key);
        co_await run(job);
        // Tested before the general error check so that a missing entry gives none instead of
        // throwing.
        if (job.error() == QKeychain::EntryNotFound)
            co_return std::nullopt;
        if (job.error() != QKeychain::NoError)
            throw StorageError(explain(job));
        co_return job.textData();
    }

    QCoro::Task<> write(QString key, QString value) override
    {
        QKeychain::WritePasswordJob job(m_service);
        job.setAutoDelete(false);
        job.setInsecureFallback(false);
        job.setKey(key);
        job.setTextData(value);
        co_await run(job);
        if (job.error() != QKeychain::NoError)
            throw StorageError(explain(job));
    }

    QCoro::Task<> remove(QString key) override
    {
        QKeychain::DeletePasswordJob job(m_service);
        job.setAutoDelete(false);
        job.setInsecureFallback(false);
        job.setKey(key);
        co_await run(job);
        // Deleting an entry that does not exist counts as success, so removing twice does not
        // throw.
        if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
            throw StorageError(explain(job));
    }

private:
    static QCoro::Task<> run(QKeychain::Job &job)
    {
        // Connect before starting: some back-ends finish synchronously.
        auto finished = qCoro(&job, &QKeychain::Job::finished);
        job.start();
        // Resumes once the job emits finished; the errors are read from the job afterwards by the
        // caller.
        co_await std::move(finished);
    }

    QString m_service;
};

} // namespace

// The caller owns the returned backend.
std::unique_ptr<SecretBackend> createKeychainBackend(const QString &service)
{
    return std::make_unique<KeychainBackend>(service);
}

} // namespace kelvadon
