#pragma once

#include "util/lifeguard.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

namespace kelvadon {

class AnalyticsService;
class NavigationService;
class ParseService;
struct SessionHooks;

// The sign-in screen: typed e-mail and password, one message line, busy.
// changed() follows every setter and every change of busy or message.
class LoginViewModel : public QObject {
    Q_OBJECT
public:
    LoginViewModel(ParseService &parse, AnalyticsService &analytics, NavigationService &navigation,
                   const SessionHooks &hooks, QObject *parent = nullptr);

    const QString &email() const { return m_email; }
    const QString &password() const { return m_password; }
    const std::optional<QString> &message() const { return m_message; }
    bool isBusy() const { return m_busy; }
    bool canLogin() const { return !m_email.isEmpty() && !m_password.isEmpty(); }

    void setEmail(const QString &text);
    void setPassword(const QString &text);

    // On success the route is replaced and this object is gone when the
    // task ends.
    QCoro::Task<> login();
    QCoro::Task<> resetPassword();
    void navigateToSignup();

Q_SIGNALS:
    void changed();

private:
    void _setBusy(bool busy, std::optional<QString> message);

    ParseService &m_parse;
    AnalyticsService &m_analytics;
    NavigationService &m_navigation;
    const SessionHooks &m_hooks;
    QString m_email;
    QString m_password;
    std::optional<QString> m_message;
    bool m_busy = false;
    LifeGuard m_guard;
};

} // namespace kelvadon
