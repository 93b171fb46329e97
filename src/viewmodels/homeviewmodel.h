#pragma once

#include "util/lifeguard.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

namespace kelvadon {

class NavigationService;
class ParseService;
struct SessionHooks;

// The signed-in page shown until the home shell exists: who is signed in,
// and signing out.
class HomeViewModel : public QObject {
    Q_OBJECT
public:
    HomeViewModel(ParseService &parse, NavigationService &navigation, const SessionHooks &hooks,
                  QObject *parent = nullptr);

    QString displayName() const;
    QString email() const;
    bool isBusy() const { return m_busy; }
    const QString &errorText() const { return m_errorText; }

    // Ends the notification subscription, signs out, and goes to sign-in.
    QCoro::Task<> signOut();

Q_SIGNALS:
    void changed();

private:
    ParseService &m_parse;
    NavigationService &m_navigation;
    const SessionHooks &m_hooks;
    bool m_busy = false;
    QString m_errorText;
    LifeGuard m_guard;
};

} // namespace kelvadon
