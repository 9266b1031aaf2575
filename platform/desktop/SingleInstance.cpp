#include "platform/desktop/SingleInstance.h"

#include <X11/Xlib.h>
#include <fcntl.h>

#include <mutex>

namespace platform {
namespace {

// Kept open on purpose until the process ends: closing it would free the selection.
Display* instanceConnection = nullptr;
bool tested = false;
std::mutex testMutex;

}  // namespace

bool IsAnotherInstanceRunning() {
    std::lock_guard lock(testMutex);
    if (tested) return false;
    tested = true;
    instanceConnection = XOpenDisplay(nullptr);
    if (instanceConnection == nullptr) return false;
    // A child process must not inherit the connection, or the selection would outlive us.
    fcntl(ConnectionNumber(instanceConnection), F_SETFD, FD_CLOEXEC);
    Window owner = XCreateSimpleWindow(instanceConnection, DefaultRootWindow(instanceConnection),
                                       -1, -1, 1, 1, 0, 0, 0);
    Atom selection = XInternAtom(instanceConnection, kInstanceSelectionName, False);
    XGrabServer(instanceConnection);
    bool running = XGetSelectionOwner(instanceConnection, selection) != None;
    if (!running) XSetSelectionOwner(instanceConnection, selection, owner, CurrentTime);
    XUngrabServer(instanceConnection);
    XSync(instanceConnection, False);
    return running;
}

}  // namespace platform
