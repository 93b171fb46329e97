#pragma once

namespace kelvadon {

class Router;
class ServiceRegistry;

// The four top-level screens, each built with a fresh view model from the
// registry's services.
void installRoutes(Router &router, ServiceRegistry &registry);

} // namespace kelvadon
