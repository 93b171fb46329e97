/*
 * Runs the start-up sequence each time it is called and no run is in progress. It initialises the
 * backend client, waits m_delay, asks whether a user is signed in, then replaces the route with
 * home or login. A keyring StorageError stops the sequence with errorText set and busy cleared, so
 * the screen can offer a retry. The LifeGuard token is checked after every await, because the view
 * model may be destroyed together with its screen.
 */
#include "startupviewmodel.h"

#include "backend/parseservice.h"
#include "navigationservice.h"
#include "services/analyticsservice.h"
#include "sessionhooks.h"
#include "storage/storageservice.h"

#include <QTimer>
#include <QCoroTimer>

using namespace Qt::StringLiterals;

namespace kelvadon {

StartupViewModel::StartupViewModel(ParseService &parse, AnalyticsService &analytics, NavigationService &navigation,
                                   const SessionHooks &hooks, QObject *parent)
    : QObject(parent)
    , m_parse(parse)
    , m_analytics(analytics)
    , m_navigation(navigation)
    , m_hooks(hooks)
{
}

QCoro::Task<> StartupViewModel::runStartupLogic()
{
    // A second call while a run is in progress does nothing.
    if (m_busy)
        co_return;
    const auto alive = m_guard.token();
    m_busy = true;
    m_errorText.clear();
    Q_EMIT changed();

    bool signedIn = false;
    try {
        co_await m_parse.initialize();
        if (!alive)
            co_return;
        // A local single-shot timer awaited through QCoro, so the wait happens even when
        // initialisation returns at once.
        QTimer delay;
        delay.setSingleShot(true);
        delay.start(m_delay);
        co_await delay;
        if (!alive)
            co_return;
        signedIn = co_await m_parse.userLoggedIn();
        if (!alive)
            co_return;
    } catch (const StorageError &e) {
        if (!alive)
            co_return;
        // Without the keyring no session can be restored or kept: stop here
        // and say why, rather than spin for ever.
        m_errorText = u"Could not restore your sign-in: "_s + e.message();
        m_busy = false;
        Q_EMIT changed();
        co_return;
    }

    if (signedIn) {
        // identify runs only when the backend reports a current user; the "App Opened" event is
        // tracked either way.
        if (const auto &user = m_parse.currentUser()) {
            co_await m_analytics.identify(user->objectId(), user->email(), user->displayName());
            if (!alive)
                co_return;
        }
        m_analytics.track(u"App Opened"_s, m_analytics.displayProperties());
        // The hook is optional. Notifications start only for a restored sign-in, and before the
        // route changes.
        if (m_hooks.startNotifications)
            m_hooks.startNotifications();
        m_navigation.replaceWith(routes::kHome);
    } else {
        m_navigation.replaceWith(routes::kLogin);
    }
}

} // namespace kelvadon
