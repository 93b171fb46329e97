#pragma once

#include "util/lifeguard.h"

#include <QCoroTask>
#include <QObject>

#include <chrono>

namespace kelvadon {

class AnalyticsService;
class NavigationService;
class ParseService;
struct SessionHooks;

// Decides, once, where the app goes after the start-up screen: home when a
// stored sign-in exists, the sign-in screen otherwise.
class StartupViewModel : public QObject {
    Q_OBJECT
public:
    StartupViewModel(ParseService &parse, AnalyticsService &analytics, NavigationService &navigation,
                     const SessionHooks &hooks, QObject *parent = nullptr);

    // Test seam; 500 ms by default.
    void setDelay(std::chrono::milliseconds delay) { m_delay = delay; }

    // Why start-up stopped (backend or keyring unusable); empty while it
    // runs. The screen keeps its ring and shows this with a retry.
    const QString &errorText() const { return m_errorText; }
    bool isBusy() const { return m_busy; }

    // Re-opens the backend client, waits the delay, restores the sign-in
    // and replaces the route. On success this object is destroyed with its
    // screen before the task ends.
    QCoro::Task<> runStartupLogic();

Q_SIGNALS:
    void changed();

private:
    ParseService &m_parse;
    AnalyticsService &m_analytics;
    NavigationService &m_navigation;
    const SessionHooks &m_hooks;
    std::chrono::milliseconds m_delay{500};
    QString m_errorText;
    bool m_busy = false;
    LifeGuard m_guard;
};

} // namespace kelvadon
