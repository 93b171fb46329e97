#pragma once

#include "util/lifeguard.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

namespace kelvadon {

class AnalyticsService;
class DialogService;
class NavigationService;
class ParseService;

// The sign-up screen. changed() follows every setter and every change of
// busy or message.
class SignupViewModel : public QObject {
    Q_OBJECT
public:
    SignupViewModel(ParseService &parse, AnalyticsService &analytics, NavigationService &navigation,
                    DialogService &dialogs, QObject *parent = nullptr);

    const QString &displayName() const { return m_displayName; }
    const QString &email() const { return m_email; }
    const QString &password() const { return m_password; }
    const QString &confirmPassword() const { return m_confirmPassword; }
    const std::optional<QString> &message() const { return m_message; }
    bool isBusy() const { return m_busy; }
    bool canSignup() const;

    void setDisplayName(const QString &text);
    void setEmail(const QString &text);
    void setPassword(const QString &text);
    void setConfirmPassword(const QString &text);

    // The first password rule the text breaks, as its message; none when it
    // keeps them all. Only ASCII letters and digits count.
    static std::optional<QString> passwordProblem(const QString &password);

    // On success shows "Account Created" and then replaces the route.
    QCoro::Task<> signup();
    void navigateToLogin();

Q_SIGNALS:
    void changed();

private:
    void _setMessage(std::optional<QString> message);

    ParseService &m_parse;
    AnalyticsService &m_analytics;
    NavigationService &m_navigation;
    DialogService &m_dialogs;
    QString m_displayName;
    QString m_email;
    QString m_password;
    QString m_confirmPassword;
    std::optional<QString> m_message;
    bool m_busy = false;
    LifeGuard m_guard;
};

} // namespace kelvadon
