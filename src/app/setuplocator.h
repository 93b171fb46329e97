#pragma once

#include "settings/backendsettings.h"

namespace kelvadon {

class ServiceRegistry;

// Registers the application's services as lazy singletons; nothing is
// created until first looked up.
void setupLocator(ServiceRegistry &registry, const BackendSettings &settings);

} // namespace kelvadon
