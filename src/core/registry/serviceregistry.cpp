/*
 * Returns one process-wide registry, created on the first call.
 */
#include "serviceregistry.h"

namespace kelvadon {

ServiceRegistry &ServiceRegistry::instance()
{
    static ServiceRegistry registry;
    return registry;
}

} // namespace kelvadon
