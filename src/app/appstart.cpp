/*
 * Runs the start-up sequence as one coroutine: it initializes the registry's services in order,
 * then builds the root window and connects it to navigation. Only storage errors from the two
 * preference services are caught here; everything else propagates to the caller.
 */
#include "appstart.h"

#include "backend/parseservice.h"
#include "githubbrowserapp.h"
#include "navigation/router.h"
#include "navigationhost.h"
#include "navigationservice.h"
#include "registry/serviceregistry.h"
#include "routes.h"
#include "services/analyticsservice.h"
#include "services/sidebarservice.h"
#include "services/themeservice.h"
#include "storage/storageservice.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcStart, "kelvadon.start", QtInfoMsg)

namespace kelvadon {

QCoro::Task<> startApplication(ServiceRegistry &registry, std::unique_ptr<GitHubBrowserApp> &window)
{
    // The preferences are conveniences: start-up reports a broken keyring
    // where it matters, when it restores the sign-in.
    try {
        co_await registry.get<ThemeService>().initialize();
        co_await registry.get<SidebarService>().initialize();
    } catch (const StorageError &e) {
        qCWarning(lcStart) << "Preferences unavailable:" << e.message();
    }
    co_await registry.get<ParseService>().initialize();
    co_await registry.get<AnalyticsService>().initialize();

    window = std::make_unique<GitHubBrowserApp>(registry.get<ThemeService>());
    // The router is handed to the navigation host before routes are installed and before the first
    // replaceWith, so view models that navigate through NavigationService reach a live router.
    registry.get<NavigationHost>().setRouter(&window->router());
    installRoutes(window->router(), registry);
    window->router().replaceWith(routes::kStartup);
    window->show();
}

} // namespace kelvadon
