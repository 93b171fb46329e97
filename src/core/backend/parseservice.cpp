/*
 * Sets up the backend client behind ParseService and runs its user and session operations.
 * initialize builds the client once, with a session store that keeps the signed-in user in secure
 * storage, and a live-query client whose session token follows the client's sessionChanged signal;
 * it then registers the record classes. Each session operation takes a LifeGuard token before
 * awaiting and stops if the service was destroyed meanwhile. Afterwards it copies the current
 * user's id into the secure store and emits userChanged. Sign-up raises on failure, log-in records
 * the error, and password reset only logs it.
 */
#include "parseservice.h"

#include "storage/securestorageservice.h"

#include <QLoggingCategory>

using namespace Qt::StringLiterals;

// Messages below info level are off unless logging rules enable them; the repository file declares
// and shares this category.
Q_LOGGING_CATEGORY(lcParseService, "kelvadon.parseservice", QtInfoMsg)

namespace kelvadon {

namespace {

// One fixed key holds the whole serialised session.
const QString kSessionKey = u"parse_session"_s;

// Keeps the signed-in user, session token included, in the secure store.
class SecureSessionStore final : public parse::SessionStore {
public:
    explicit SecureSessionStore(StorageService &storage) : m_storage(storage) {}

    // A missing entry and an empty string both read as no stored session, so the client never
    // receives empty data to parse.
    QCoro::Task<std::optional<QByteArray>> load() override
    {
        const auto text = co_await m_storage.getString(kSessionKey);
        if (!text || text->isEmpty())
            co_return std::nullopt;
        co_return text->toUtf8();
    }
    QCoro::Task<> save(QByteArray data) override { co_await m_storage.saveString(kSessionKey, QString::fromUtf8(data)); }
    QCoro::Task<> clear() override { co_await m_storage.remove(kSessionKey); }

private:
    StorageService &m_storage;
};

// Lives for the whole program so currentUser can hand out a reference even before the client
// exists.
const std::optional<ParseUser> kNoUser;

} // namespace

ParseService::ParseService(SecureStorageService &storage, parse::ParseConfig config, QObject *parent)
    : QObject(parent)
    , m_storage(storage)
    , m_config(std::move(config))
{
}

ParseService::~ParseService() = default;

QCoro::Task<> ParseService::initialize()
{
    if (!m_client) {
        m_client = std::make_unique<parse::ParseClient>(m_config, std::make_shared<SecureSessionStore>(m_storage));
        // Created alongside the client so that the session connection below always finds both
        // objects.
        m_liveQuery = std::make_unique<parse::LiveQueryClient>(m_config);
        // Live subscriptions speak for whoever is signed in.
        connect(m_client.get(), &parse::ParseClient::sessionChanged, this,
                [this] { m_liveQuery->setSessionToken(m_client->sessionToken()); });
    }
    // Runs on every call, including repeated ones that keep the existing client.
    registerParseSubClasses();
    co_return;
}

void ParseService::registerParseSubClasses()
{
    // A generic lambda lets each factory keep its own lambda type; each factory wraps a
    // default-constructed record, which carries its class name.
    auto reg = [this](const QString &name, auto make) { m_client->registerSubclass(name, make); };
    reg(ParseUserRepository::kClassName, [] { return ParseObject(ParseUserRepository()); });
    reg(ParseRepository::kClassName, [] { return ParseObject(ParseRepository()); });
    reg(ParseReview::kClassName, [] { return ParseObject(ParseReview()); });
    reg(ParseReviewUser::kClassName, [] { return ParseObject(ParseReviewUser()); });
    reg(ParseReviewAgent::kClassName, [] { return ParseObject(ParseReviewAgent()); });
    reg(ParseReviewCommit::kClassName, [] { return ParseObject(ParseReviewCommit()); });
    reg(ParseAgent::kClassName, [] { return ParseObject(ParseAgent()); });
    reg(ParseReviewAnnotation::kClassName, [] { return ParseObject(ParseReviewAnnotation()); });
    reg(KelvadonNotification::kClassName, [] { return ParseObject(KelvadonNotification()); });
}

const std::optional<ParseUser> &ParseService::currentUser() const
{
    // Before initialize there is no client, so the answer is always "nobody signed in".
    return m_client ? m_client->currentUser() : kNoUser;
}

QCoro::Task<bool> ParseService::userLoggedIn()
{
    // The token is taken before the await; if the service is destroyed while waiting, nothing
    // below touches its members.
    const auto alive = m_guard.token();
    co_await m_client->restoreSession();
    if (!alive)
        co_return false;
    _syncStorageUserId();
    Q_EMIT userChanged();
    // True only when restoring produced a user.
    co_return currentUser().has_value();
}

QCoro::Task<bool> ParseService::login(QString email, QString password)
{
    const auto alive = m_guard.token();
    // Users sign in by e-mail address: it is their user name too.
    auto result = co_await m_client->logIn(email, password);
    if (!alive)
        co_return false;
    if (!result) {
        m_lastError = result.error();
        qCInfo(lcParseService) << "Log-in refused:" << result.error().code << result.error().message;
        // On refusal the result says whether someone is still signed in from before, and neither
        // the storage id nor userChanged is touched.
        co_return currentUser().has_value();
    }
    // A success clears the previous error so lastError reports only the latest attempt.
    m_lastError.reset();
    _syncStorageUserId();
    Q_EMIT userChanged();
    co_return true;
}

QCoro::Task<> ParseService::signUp(QString email, QString password, QString displayName)
{
    // Built before the co_await: g++ 12 miscompiles braced lists inside it.
    const QJsonObject params{{u"email"_s, email}, {u"password"_s, password}, {u"displayName"_s, displayName}};
    auto result = co_await m_client->callFunction(u"signUp"_s, params);
    if (!result) {
        const QString message = result.error().message.trimmed();
        // A blank or whitespace-only server message falls back to a generic text.
        throw BackendException(message.isEmpty() ? u"Failed to create account."_s : message);
    }
}

QCoro::Task<> ParseService::resetPassword(QString email)
{
    // Whether the address is known is deliberately not revealed.
    auto result = co_await m_client->requestPasswordReset(email);
    // A failure is only logged; the caller sees the same outcome either way.
    if (!result)
        qCInfo(lcParseService) << "Password reset request failed:" << result.error().message;
}

QCoro::Task<> ParseService::logout()
{
    // With nobody signed in, the backend is not contacted and userChanged is not emitted.
    if (!currentUser())
        co_return;
    const auto alive = m_guard.token();
    auto result = co_await m_client->logOut();
    if (!alive)
        co_return;
    if (!result)
        qCInfo(lcParseService) << "The backend did not confirm the log-out:" << result.error().message;
    // The id sync and the signal happen even when the backend did not confirm, using whoever is
    // signed in afterwards.
    _syncStorageUserId();
    Q_EMIT userChanged();
}

void ParseService::_syncStorageUserId()
{
    const auto &user = currentUser();
    // Clears the stored user id when nobody is signed in.
    m_storage.setUserId(user ? std::optional<QString>(user->objectId()) : std::nullopt);
}

} // namespace kelvadon
