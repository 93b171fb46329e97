#pragma once

#include <functional>

namespace kelvadon {

// What must happen when a user's session begins or ends, beyond the
// screens themselves. The notification subscription is attached here
// (startNotifications after a sign-in or a restored session, before the
// home screen opens; stopNotifications before sign-out). Until the
// notification service exists both are empty and nothing is started.
struct SessionHooks {
    std::function<void()> startNotifications;
    std::function<void()> stopNotifications;
};

} // namespace kelvadon
