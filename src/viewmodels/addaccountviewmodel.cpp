/*
 * Drives the add-account and update-token dialogs: setters store typed text and emit changed()
 * only when a value actually differs, and each action verifies a candidate account through the
 * auth service, writes it to secure storage, then records it as the result and emits finished(). A
 * busy flag set before the first await turns repeat presses into no-ops, and every failure becomes
 * a prefixed message built by describe().
 */
#include "addaccountviewmodel.h"

#include "accounts/gitauthservice.h"
#include "storage/securestorageservice.h"

using namespace Qt::StringLiterals;

namespace kelvadon {

namespace {
// The message of whatever the sign-in raised; never includes a token
// (the services' messages are built that way).
QString describe(const std::exception &e)
{
    // The casts are tried in order and the first matching type supplies its message; anything else
    // falls back to what() read as UTF-8.
    if (auto *auth = dynamic_cast<const AuthenticationError *>(&e))
        return auth->message();
    if (auto *web = dynamic_cast<const WebAuthError *>(&e))
        return web->message();
    if (auto *storage = dynamic_cast<const StorageError *>(&e))
        return storage->message();
    return QString::fromUtf8(e.what());
}
} // namespace

// With no initial platform the dialog opens on GitHub.
AddAccountViewModel::AddAccountViewModel(GitAuthService &auth, SecureStorageService &storage,
                                         std::optional<Platform> initialPlatform, QObject *parent)
    : QObject(parent)
    , m_auth(auth)
    , m_storage(storage)
    , m_platform(initialPlatform.value_or(Platform::github))
{
}

void AddAccountViewModel::setSelectedPlatform(Platform platform)
{
    if (platform == m_platform)
        return;
    m_platform = platform;
    Q_EMIT changed();
}

void AddAccountViewModel::setIdentity(const QString &text)
{
    if (text == m_identity)
        return;
    m_identity = text;
    Q_EMIT changed();
}

void AddAccountViewModel::setToken(const QString &text)
{
    if (text == m_token)
        return;
    m_token = text;
    Q_EMIT changed();
}

QCoro::Task<> AddAccountViewModel::authenticate()
{
    if (m_authenticating)
        co_return;
    const auto alive = m_guard.token();
    m_authenticating = true;
    m_error.reset();
    Q_EMIT changed();

    // The texts are used as typed.
    const Account candidate = m_platform == Platform::bitbucket ? Account::createBitbucketAccount(m_token, m_identity)
                                                                : Account::createGithubAccount(m_identity);
    // A GitHub candidate is built from the identity alone, so any typed token is ignored;
    // Bitbucket takes both the token and the e-mail.
    try {
        const std::optional<Account> account = co_await m_auth.authenticateAccount(candidate);
        if (!alive)
            co_return;
        // A verification that returns no account is a plain refusal, reported without a cause.
        if (!account) {
            m_authenticating = false;
            m_error = u"Authentication failed."_s;
            Q_EMIT changed();
            co_return;
        }
        // If storing throws, the catch reports it as an authentication error and finished() never
        // fires.
        co_await m_storage.saveAccount(*account);
        if (!alive)
            co_return;
        // m_result is set before both signals so their handlers can already read result().
        m_result = account;
        m_authenticating = false;
        Q_EMIT changed();
        Q_EMIT finished(*account);
    } catch (const std::exception &e) {
        if (!alive)
            co_return;
        m_authenticating = false;
        m_error = u"Authentication error: "_s + describe(e);
        Q_EMIT changed();
    }
}

UpdateTokenViewModel::UpdateTokenViewModel(GitAuthService &auth, SecureStorageService &storage, Account account,
                                           QObject *parent)
    : QObject(parent)
    , m_auth(auth)
    , m_storage(storage)
    , m_account(std::move(account))
{
}

void UpdateTokenViewModel::setNewToken(const QString &text)
{
    if (text == m_token)
        return;
    m_token = text;
    Q_EMIT changed();
}

QCoro::Task<> UpdateTokenViewModel::submit()
{
    if (m_submitting)
        co_return;
    // An empty token is refused before the busy flag is raised, so no request is made; the trimmed
    // text is what gets verified and stored, while newToken() keeps the raw field.
    const QString token = m_token.trimmed();
    if (token.isEmpty()) {
        m_error = u"Please enter an API token."_s;
        Q_EMIT changed();
        co_return;
    }
    const auto alive = m_guard.token();
    m_submitting = true;
    m_error.reset();
    Q_EMIT changed();

    Account candidate = m_account;
    candidate.token = token;
    try {
        const std::optional<Account> verified = co_await m_auth.authenticateAccount(candidate);
        if (!alive)
            co_return;
        if (!verified) {
            m_submitting = false;
            m_error = u"Invalid API token. Please check and try again."_s;
            Q_EMIT changed();
            co_return;
        }
        // A token of another Bitbucket user would be stored under this
        // account's name and act as someone else.
        if (!m_account.username.isEmpty() && verified->username != m_account.username) {
            // With a stored user name A and a token that resolves to user B, this branch rejects
            // it naming B; a stored account without a user name skips the check.
            m_submitting = false;
            m_error = u"This API token belongs to another Bitbucket user (%1)."_s.arg(verified->username);
            Q_EMIT changed();
            co_return;
        }
        // Only the token changes; what the check fetched again (avatar)
        // stays as stored.
        co_await m_storage.saveAccount(candidate);
        if (!alive)
            co_return;
        m_result = candidate;
        m_submitting = false;
        Q_EMIT changed();
        Q_EMIT finished(candidate);
    } catch (const std::exception &e) {
        // Errors from verification and from storing both land here.
        if (!alive)
            co_return;
        m_submitting = false;
        m_error = u"Verification error: "_s + describe(e);
        Q_EMIT changed();
    }
}

} // namespace kelvadon
