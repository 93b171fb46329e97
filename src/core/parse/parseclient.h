#pragma once

#include "parseconfig.h"
#include "parseobject.h"
#include "parsequery.h"
#include "sessionstore.h"
#include "util/lifeguard.h"
#include "util/result.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>

#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace kelvadon::parse {

// The signed-in user: a "_User" record plus the session token that
// authenticates its requests.
class ParseUser : public ParseObject {
public:
    static inline const QString kClassName = QStringLiteral("_User");
    ParseUser() : ParseObject(kClassName) {}
    explicit ParseUser(const ParseObject &o) : ParseObject(o) {}

    QString username() const { return getString(QStringLiteral("username")); }
    QString email() const { return getString(QStringLiteral("email")); }
    QString displayName() const { return getString(QStringLiteral("displayName")); }
    std::optional<ParseFile> avatarFile() const { return getFile(QStringLiteral("avatarFile")); }
    QString sessionToken() const { return getString(QStringLiteral("sessionToken")); }
};

// Client for the Parse Server REST interface.
//
// Every operation is a coroutine on the caller's thread and reports failures
// as an Error value: HTTP errors with the server's code and message, network
// failures, time-outs and answers that are not the expected JSON. Nothing
// here throws, except a SessionStore that fails (that is a local fault the
// caller must show, not a backend answer).
//
// The client keeps the signed-in user (with its session token) and persists
// it through the SessionStore given at construction.
class ParseClient : public QObject {
    Q_OBJECT
public:
    using Factory = std::function<ParseObject()>;

    ParseClient(ParseConfig config, std::shared_ptr<SessionStore> sessionStore, QObject *parent = nullptr);
    ~ParseClient() override;

    const ParseConfig &config() const { return m_config; }

    // Class registry: registering the same name again replaces its factory,
    // so repeated set-up leaves one entry per class.
    void registerSubclass(const QString &className, Factory factory);
    bool isRegistered(const QString &className) const { return m_factories.contains(className); }
    int registeredClassCount() const { return int(m_factories.size()); }
    // An empty record of the class, made by its factory when registered.
    ParseObject create(const QString &className) const;

    // Records.
    QCoro::Task<Result<QList<ParseObject>>> find(ParseQuery query);
    QCoro::Task<Result<std::optional<ParseObject>>> first(ParseQuery query);
    QCoro::Task<Result<int>> count(ParseQuery query);
    QCoro::Task<Result<ParseObject>> get(QString className, QString objectId, QStringList include = {});
    // Creates or updates; on success the object carries its objectId and
    // server dates and has no pending changes left.
    QCoro::Task<Result<void>> save(ParseObject &object);
    QCoro::Task<Result<void>> remove(ParseObject object);

    // Cloud code; the value of the answer's "result".
    QCoro::Task<Result<QJsonValue>> callFunction(QString name, QJsonObject params);
    QCoro::Task<Result<ParseFile>> uploadFile(QString name, QByteArray data, QString contentType);

    // Users and sessions.
    QCoro::Task<Result<ParseUser>> logIn(QString username, QString password);
    // Ends the session on the server (best effort) and forgets it locally;
    // the local sign-out happens even when the server cannot be reached.
    QCoro::Task<Result<void>> logOut();
    QCoro::Task<Result<void>> requestPasswordReset(QString email);
    // Loads the stored session without contacting the server.
    QCoro::Task<std::optional<ParseUser>> restoreSession();
    // Saves pending changes of the signed-in user and keeps the stored copy
    // in step.
    QCoro::Task<Result<void>> saveCurrentUser(ParseUser &user);
    const std::optional<ParseUser> &currentUser() const { return m_currentUser; }
    QString sessionToken() const { return m_currentUser ? m_currentUser->sessionToken() : QString(); }

    // Raw access for the few calls that need it. `path` is relative to the
    // REST root ("classes/Review").
    QCoro::Task<Result<QJsonValue>> request(QByteArray method, QString path, QJsonObject body = {},
                                            QUrlQuery query = {});

Q_SIGNALS:
    // The signed-in user or its session token changed (log-in, log-out,
    // restore, an invalid session detected).
    void sessionChanged();

private:
    QCoro::Task<> _setCurrentUser(std::optional<ParseUser> user);

    ParseConfig m_config;
    std::shared_ptr<SessionStore> m_sessionStore;
    // Shared with in-flight requests so that destroying the client never
    // pulls the manager out from under a reply a coroutine still awaits.
    std::shared_ptr<QNetworkAccessManager> m_network;
    QHash<QString, Factory> m_factories;
    std::optional<ParseUser> m_currentUser;
    LifeGuard m_guard;
};

} // namespace kelvadon::parse
