#pragma once

#include "parse/livequeryclient.h"
#include "parse/parseclient.h"
#include "records.h"
#include "util/lifeguard.h"

#include <QObject>

#include <memory>
#include <stdexcept>

namespace kelvadon {

class SecureStorageService;

// A refusal that an operation reports by raising (only sign-up does).
class BackendException : public std::runtime_error {
public:
    explicit BackendException(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// The single gateway to the backend: connection, users and sessions, and
// (in later areas) the repository, review and annotation operations.
//
// Conventions of every operation: backend failures come back as the
// result (false, none, an empty list), never as an exception, and are not
// retried. Operations that need a signed-in user return that empty result
// without contacting the backend when nobody is signed in. The exceptions
// are signUp, which raises BackendException with the server's message, and
// failures of the secure store, which raise StorageError (a local fault the
// screen must show).
class ParseService : public QObject {
    Q_OBJECT
public:
    ParseService(SecureStorageService &storage, parse::ParseConfig config, QObject *parent = nullptr);
    ~ParseService() override;

    // Opens the client and registers the record classes. Calling it again
    // keeps the existing connection (and its live subscriptions).
    QCoro::Task<> initialize();
    void registerParseSubClasses();

    // Restores the stored session without contacting the backend.
    QCoro::Task<bool> userLoggedIn();
    QCoro::Task<bool> login(QString email, QString password);
    QCoro::Task<> signUp(QString email, QString password, QString displayName);
    QCoro::Task<> resetPassword(QString email);
    QCoro::Task<> logout();

    const std::optional<ParseUser> &currentUser() const;

    // Repositories. One shared "Repository" per hosted repository (by its
    // URL in normal form) and one "UserRepository" link per user and
    // repository with that user's settings for it.
    static QString sanitizeUrl(const QString &url);
    QCoro::Task<std::optional<ParseRepository>> findRepositoryByUrl(QString normalizedUrl);
    QCoro::Task<std::optional<ParseRepository>> createRepository(QString normalizedUrl);
    QCoro::Task<std::optional<ParseUserRepository>> createUserRepository(QString accountName, QString displayName,
                                                                        QString localPath, ParseRepository repository);
    // Reuses the "Repository" of the same normal URL. Adding twice makes
    // two links (callers open the returned one).
    QCoro::Task<std::optional<ParseUserRepository>> addRepository(QString accountName, QString displayName, QString url,
                                                                  QString localPath = {});
    // The signed-in user's ten most recently opened links, newest first,
    // with their repositories included.
    QCoro::Task<QList<ParseUserRepository>> getRecentUserRepositories();
    QCoro::Task<bool> updateLastOpenedAt(ParseUserRepository link);
    QCoro::Task<bool> clearLastOpenedAt(ParseUserRepository link);
    QCoro::Task<bool> closeUserRepository(ParseUserRepository link);
    QCoro::Task<bool> deleteUserRepository(ParseObject record);
    QCoro::Task<std::optional<ParseUserRepository>> getUserRepositoryById(QString id);
    // Other users' links to the repository, one per user, users included.
    QCoro::Task<QList<ParseUserRepository>> getRepositoryUsers(ParseRepository repository);
    // The last backend error of login, for screens that want more than
    // "false"; none after a success.
    const std::optional<Error> &lastError() const { return m_lastError; }

    // Null before initialize().
    parse::ParseClient *client() const { return m_client.get(); }
    parse::LiveQueryClient *liveQuery() const { return m_liveQuery.get(); }

Q_SIGNALS:
    // The current user may have changed (after userLoggedIn, a successful
    // login, logout).
    void userChanged();

private:
    void _syncStorageUserId();

    SecureStorageService &m_storage;
    parse::ParseConfig m_config;
    std::unique_ptr<parse::ParseClient> m_client;
    std::unique_ptr<parse::LiveQueryClient> m_liveQuery;
    std::optional<Error> m_lastError;
    LifeGuard m_guard;
};

} // namespace kelvadon
