#pragma once

#include <QString>

namespace kelvadon {

// The four top-level routes.
namespace routes {
inline const QString kStartup = QStringLiteral("/");
inline const QString kLogin = QStringLiteral("/login-view");
inline const QString kSignup = QStringLiteral("/signup-view");
inline const QString kHome = QStringLiteral("/home-view");
} // namespace routes

// Moves between top-level screens without a widget at hand. The window
// implements it; view models only name routes.
class NavigationService {
public:
    virtual ~NavigationService() = default;
    // Shows the route's screen in place of the current one, which is
    // destroyed and leaves no history to return to. The caller (usually the
    // current screen's view model) may be gone when this returns, so it must
    // be the caller's last act.
    virtual void replaceWith(const QString &route) = 0;
};

} // namespace kelvadon
