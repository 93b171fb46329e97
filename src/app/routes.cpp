#include "routes.h"

#include "backend/parseservice.h"
#include "dialogservice.h"
#include "homeviewmodel.h"
#include "loginviewmodel.h"
#include "navigation/router.h"
#include "navigationservice.h"
#include "registry/serviceregistry.h"
#include "services/analyticsservice.h"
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
    router.addRoute(routes::kHome, [r] {
        return new HomeView(
            new HomeViewModel(r->get<ParseService>(), r->get<NavigationService>(), r->get<SessionHooks>()));
    });
}

} // namespace kelvadon
