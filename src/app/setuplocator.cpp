#include "setuplocator.h"

#include "backend/parseservice.h"
#include "registry/serviceregistry.h"
#include "storage/securestorageservice.h"

namespace kelvadon {

void setupLocator(ServiceRegistry &registry, const BackendSettings &settings)
{
    registry.registerLazySingleton<BackendSettings>([settings] { return std::make_shared<BackendSettings>(settings); });
    registry.registerLazySingleton<SecureStorageService>([&registry] {
        return std::make_shared<SecureStorageService>(
            createKeychainBackend(registry.get<BackendSettings>().keychainService));
    });
    registry.registerAlias<StorageService, SecureStorageService>();
    registry.registerLazySingleton<ParseService>([&registry] {
        return std::make_shared<ParseService>(registry.get<SecureStorageService>(),
                                              registry.get<BackendSettings>().config);
    });
}

} // namespace kelvadon
