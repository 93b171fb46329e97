#pragma once

#include "settings/analyticssettings.h"
#include "settings/backendsettings.h"

namespace kelvadon {

class ServiceRegistry;

// Registers the application's services as lazy singletons; nothing is
// created until first looked up. The navigation service forwards to the
// root window's router, which main() attaches once the window exists
// (NavigationHost).
void setupLocator(ServiceRegistry &registry, const BackendSettings &settings,
                  const AnalyticsSettings &analytics = AnalyticsSettings::load(QProcessEnvironment::systemEnvironment()));

} // namespace kelvadon
