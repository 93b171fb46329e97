/*
 * Holds the connection screen's state. refresh() first asks the backend's health endpoint and
 * records whether it answered, then restores the stored sign-in and records the signed-in name.
 * changed() is emitted once when the check starts and again when it ends.
 */
#include "backendstatusviewmodel.h"

#include "backend/parseservice.h"
#include "storage/storageservice.h"

using namespace Qt::StringLiterals;

namespace kelvadon {

BackendStatusViewModel::BackendStatusViewModel(ParseService &parse, QObject *parent)
    : QObject(parent)
    , m_parse(parse)
{
}

QString BackendStatusViewModel::serverUrl() const
{
    return m_parse.client() ? m_parse.client()->config().serverUrl.toString() : QString();
}

QCoro::Task<> BackendStatusViewModel::refresh()
{
    // A refresh still waiting for the health reply, or one with no client, returns at once.
    if (isBusy() || !m_parse.client())
        co_return;
    const auto alive = m_guard.token();
    m_reachability = Reachability::Checking;
    m_errorText.clear();
    Q_EMIT changed();

    auto health = co_await m_parse.client()->request("GET", u"health"_s);
    if (!alive)
        co_return;
    // Only a reply whose "status" is "ok" counts as reachable. Any other answer gets a fixed text,
    // and a failed request gets its own error message.
    if (health && health->toObject().value(u"status"_s).toString() == QLatin1String("ok")) {
        m_reachability = Reachability::Reachable;
    } else {
        m_reachability = Reachability::Unreachable;
        m_errorText = health ? u"The server answered, but it is not a ready backend."_s
                             : health.error().message;
    }

    try {
        const bool signedIn = co_await m_parse.userLoggedIn();
        if (!alive)
            co_return;
        const auto &user = m_parse.currentUser();
        m_signedInAs = !signedIn || !user ? QString()
                       : user->displayName().isEmpty() ? user->username()
                                                       : user->displayName();
    } catch (const StorageError &e) {
        if (!alive)
            co_return;
        // A storage failure clears the name and replaces any health error text with its own
        // message.
        m_signedInAs.clear();
        m_errorText = e.message();
    }
    Q_EMIT changed();
}

} // namespace kelvadon
