#pragma once
// Desktop notifications (the freedesktop notification service on the session bus).
#include <string>

namespace platform {

// True when the session bus is reachable and a notification server runs on it or can be
// started by it. Never starts a bus of its own.
bool NotificationServerReachable();

// Sends one notification and returns once it is on its way (the server is not waited for).
// `summary` is plain text; `body` is plain text too: it is escaped here, since servers read
// markup in it. `iconName` is a themed icon name such as "dialog-information".
bool SendDesktopNotification(const std::string& appName, const std::string& summary,
                             const std::string& body, const std::string& iconName, int timeoutMs);

}  // namespace platform
