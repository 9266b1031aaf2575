#pragma once
// Errors on a connection that talks to other programs' windows are expected (a tray ends
// while the icon talks to it): they are dropped for the trapped connections and every
// other connection's errors go to the handler that was installed before.
#include <X11/Xlib.h>

namespace platform {
void InstallXErrorTrap(Display* display);
void RemoveXErrorTrap(Display* display);
}  // namespace platform
