#pragma once

#include <QCoroTask>

#include <memory>

namespace kelvadon {

class GitHubBrowserApp;
class ServiceRegistry;

// Start-up after the registry is filled, each step awaited before the
// next: theme and sidebar preferences, the backend client, analytics; then
// the root window with its routes, showing the start-up screen. Raises
// what the backend or analytics set-up raises; a keyring that cannot hold
// the two preferences only leaves their defaults.
QCoro::Task<> startApplication(ServiceRegistry &registry, std::unique_ptr<GitHubBrowserApp> &window);

} // namespace kelvadon
