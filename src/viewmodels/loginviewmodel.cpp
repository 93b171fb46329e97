/*
 * Runs the sign-in screen. The setters store typed text and announce changed(). login() signs in
 * through ParseService, identifies the user with analytics, runs the start-notifications hook and
 * replaces the route with home. resetPassword() asks the backend for a reset mail. Both async
 * methods refuse to start while busy, take a LifeGuard token before their first await, and check
 * it after each await, so a screen destroyed meanwhile is not touched.
 */
#include "loginviewmodel.h"

#include "backend/parseservice.h"
#include "navigationservice.h"
#include "services/analyticsservice.h"
#include "sessionhooks.h"
#include "storage/storageservice.h"

using namespace Qt::StringLiterals;

namespace kelvadon {

LoginViewModel::LoginViewModel(ParseService &parse, AnalyticsService &analytics, NavigationService &navigation,
                               const SessionHooks &hooks, QObject *parent)
    : QObject(parent)
    , m_parse(parse)
    , m_analytics(analytics)
    , m_navigation(navigation)
    , m_hooks(hooks)
{
}

void LoginViewModel::setEmail(const QString &text)
{
    m_email = text;
    Q_EMIT changed();
}

void LoginViewModel::setPassword(const QString &text)
{
    m_password = text;
    Q_EMIT changed();
}

void LoginViewModel::_setBusy(bool busy, std::optional<QString> message)
{
    m_busy = busy;
    m_message = std::move(message);
    Q_EMIT changed();
}

QCoro::Task<> LoginViewModel::login()
{
    // Empty fields or a request already running end here silently, so a second click while busy
    // does nothing.
    if (!canLogin() || m_busy)
        co_return;
    const auto alive = m_guard.token();
    _setBusy(true, std::nullopt);
    // Local copies, so typing during the request cannot change what is sent.
    const QString email = m_email;
    const QString password = m_password;

    std::optional<QString> failure;
    try {
        const bool ok = co_await m_parse.login(email, password);
        if (!alive)
            co_return;
        if (!ok) {
            _setBusy(false, u"Invalid email or password"_s);
            co_return;
        }
        // Analytics identification happens only when the backend reports a current user; sign-in
        // proceeds without it.
        if (const auto &user = m_parse.currentUser()) {
            co_await m_analytics.identify(user->objectId(), user->email(), user->displayName());
            if (!alive)
                co_return;
            m_analytics.track(u"User Logged In"_s);
        }
        // The subscription starts before home opens, so the bell is filled
        // as soon as it is shown.
        if (m_hooks.startNotifications)
            m_hooks.startNotifications();
        // The route change may destroy this object, so it must stay the last step before
        // returning.
        m_navigation.replaceWith(routes::kHome);
        co_return;
    } catch (const StorageError &e) {
        failure = e.message();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!alive)
        co_return;
    // Reaching here means one of the catches ran, so failure is always set.
    _setBusy(false, u"Login failed: "_s + *failure);
}

QCoro::Task<> LoginViewModel::resetPassword()
{
    if (m_busy)
        co_return;
    // An empty address gets a prompt without entering the busy state.
    if (m_email.isEmpty()) {
        m_message = u"Please enter your email address"_s;
        Q_EMIT changed();
        co_return;
    }
    const auto alive = m_guard.token();
    _setBusy(true, std::nullopt);
    // Defaults to the success text; the catch replaces it on failure.
    QString message = u"Password reset email sent"_s;
    try {
        co_await m_parse.resetPassword(m_email);
    } catch (const std::exception &e) {
        message = u"Reset failed: "_s + QString::fromUtf8(e.what());
    }
    if (!alive)
        co_return;
    _setBusy(false, message);
}

void LoginViewModel::navigateToSignup()
{
    m_navigation.replaceWith(routes::kSignup);
}

} // namespace kelvadon
