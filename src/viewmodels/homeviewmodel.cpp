#include "homeviewmodel.h"

#include "backend/parseservice.h"
#include "navigationservice.h"
#include "sessionhooks.h"

using namespace Qt::StringLiterals;

namespace kelvadon {

HomeViewModel::HomeViewModel(ParseService &parse, NavigationService &navigation, const SessionHooks &hooks,
                             QObject *parent)
    : QObject(parent)
    , m_parse(parse)
    , m_navigation(navigation)
    , m_hooks(hooks)
{
    connect(&m_parse, &ParseService::userChanged, this, &HomeViewModel::changed);
}

QString HomeViewModel::displayName() const
{
    const auto &user = m_parse.currentUser();
    if (!user)
        return {};
    return user->displayName().isEmpty() ? user->username() : user->displayName();
}

QString HomeViewModel::email() const
{
    const auto &user = m_parse.currentUser();
    return user ? user->email() : QString();
}

QCoro::Task<> HomeViewModel::signOut()
{
    if (m_busy)
        co_return;
    const auto alive = m_guard.token();
    m_busy = true;
    m_errorText.clear();
    Q_EMIT changed();
    if (m_hooks.stopNotifications)
        m_hooks.stopNotifications();
    try {
        co_await m_parse.logout();
    } catch (const std::exception &e) {
        if (!alive)
            co_return;
        m_busy = false;
        m_errorText = u"Sign-out failed: "_s + QString::fromUtf8(e.what());
        Q_EMIT changed();
        co_return;
    }
    if (!alive)
        co_return;
    m_navigation.replaceWith(routes::kLogin);
}

} // namespace kelvadon
