/*
 * Registers a factory on the router for each of the four top-level screens. Every factory builds a
 * new view around a new view model each time it runs, and resolves that view model's services from
 * the registry at that moment, not at installation.
 */
#include "routes.h"

#include "accounts/gitauthservice.h"
#include "backend/parseservice.h"
#include "hosting/gitapiservice.h"
#include "dialogservice.h"
#include "homeviewmodel.h"
#include "loginviewmodel.h"
#include "navigation/router.h"
#include "navigationservice.h"
#include "registry/serviceregistry.h"
#include "services/analyticsservice.h"
#include "services/sidebarservice.h"
#include "settings/hostingsettings.h"
#include "settings/oauthsettings.h"
#include "storage/securestorageservice.h"
#include "sessionhooks.h"
#include "signupviewmodel.h"
#include "startupviewmodel.h"
#include "views/home/homeview.h"
#include "views/login/loginview.h"
#include "views/signup/signupview.h"
#include "views/startup/startupview.h"

namespace kelvadon {

void installRoutes(Router &router, ServiceRegistry &registry)
{
    // Captured as a raw pointer, so the registry must outlive the router and any later call of
    // these factories.
    ServiceRegistry *r = &registry;
    router.addRoute(routes::kStartup, [r] {
        return new StartupView(new StartupViewModel(r->get<ParseService>(), r->get<AnalyticsService>(),
                                                    r->get<NavigationService>(), r->get<SessionHooks>()));
    });
    router.addRoute(routes::kLogin, [r] {
        return new LoginView(new LoginViewModel(r->get<ParseService>(), r->get<AnalyticsService>(),
                                                r->get<NavigationService>(), r->get<SessionHooks>()));
    });
    router.addRoute(routes::kSignup, [r] {
        return new SignupView(new SignupViewModel(r->get<ParseService>(), r->get<AnalyticsService>(),
                                                  r->get<NavigationService>(), r->get<DialogService>()));
    });
    // The home screen also takes a set of shell services and the optional panes; the view model
    // receives the account hosts from the hosting settings.
    router.addRoute(routes::kHome, [r] {
        HomeShellServices services;
        services.sidebar = &r->get<SidebarService>();
        services.gitApi = &r->get<GitApiService>();
        services.auth = &r->get<GitAuthService>();
        services.storage = &r->get<SecureStorageService>();
        services.tokenPageUrl = r->get<OAuthSettings>().atlassianTokenPageUrl;
        // The welcome, account and settings screens, once registered.
        HomePanes panes = r->isRegistered<HomePanes>() ? r->get<HomePanes>() : HomePanes{};
        return new HomeView(new HomeViewModel(r->get<ParseService>(), r->get<SecureStorageService>(),
                                              r->get<GitAuthService>(), r->get<AnalyticsService>(),
                                              r->get<NavigationService>(), r->get<SessionHooks>(),
                                              r->get<HostingSettings>().accountHosts),
                            std::move(services), std::move(panes));
    });
}

} // namespace kelvadon
