/*
 * Keeps a mutex-guarded list of displays and one process-wide Xlib error handler that looks the
 * failing display up in it. The handler goes in with the first trap and stays; removing a display
 * only takes it off the list.
 */
#include "platform/desktop/XErrorTrap.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace platform {

namespace {

std::mutex trapMutex;
std::vector<Display*> trappedDisplays;
XErrorHandler previousHandler = nullptr;
bool installed = false;

int TrapHandler(Display* display, XErrorEvent* error) {
    XErrorHandler forward = nullptr;
    {
        std::lock_guard lock(trapMutex);
        if (std::find(trappedDisplays.begin(), trappedDisplays.end(), display) !=
            trappedDisplays.end()) {
            return 0;
        }
        // Copied out under the lock and called after it is released, so the earlier handler may
        // itself add or remove a trap without a deadlock.
        forward = previousHandler;
    }
    return forward != nullptr ? forward(display, error) : 0;
}

}  // namespace

void InstallXErrorTrap(Display* display) {
    std::lock_guard lock(trapMutex);
    trappedDisplays.push_back(display);
    if (!installed) {
        previousHandler = XSetErrorHandler(TrapHandler);
        installed = true;
    }
}

void RemoveXErrorTrap(Display* display) {
    std::lock_guard lock(trapMutex);
    std::erase(trappedDisplays, display);
}

}  // namespace platform
