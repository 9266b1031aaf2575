#include "platform/window/NativeX11.h"

#include <X11/XKBlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "platform/system/LogSink.h"
#include "platform/window/SharedPicture.h"
#include "platform/window/WindowInternals.h"

namespace platform {

namespace {

std::mutex displaysMutex;
std::set<Display*>& OwnDisplays() {
    static auto* displays = new std::set<Display*>;
    return *displays;
}
// Xlib must know about threads before any connection exists; other code of the process
// (single-instance lock, tray) may open connections before our first window.
[[maybe_unused]] const bool xlibThreadsReady = XInitThreads() != 0;

XErrorHandler previousHandler = nullptr;
XErrorHandler installedHandler = nullptr;
std::atomic<void (*)()> connectionLostHook{nullptr};
// The serial of the last request an error came back for, per connection of ours.
std::map<Display*, unsigned long>& LastErrorSerials() {
    static auto* serials = new std::map<Display*, unsigned long>;
    return *serials;
}

int HandleXError(Display* display, XErrorEvent* error) {
    bool ours;
    {
        std::lock_guard lock(displaysMutex);
        ours = OwnDisplays().count(display) > 0;
        if (ours) LastErrorSerials()[display] = error->serial;
    }
    if (!ours && previousHandler != nullptr) return previousHandler(display, error);
    char text[160] = {};
    XGetErrorText(display, error->error_code, text, sizeof text - 1);
    platform::Log(std::string("X error ignored: ") + text + " (request " +
                  std::to_string(error->request_code) + ", resource " +
                  std::to_string(error->resourceid) + ")");
    return 0;
}

// Every thread that meets the loss comes here; whichever finishes its hook first ends the
// process (the hook of a thread holding what the others wait for bounds that wait).
int HandleConnectionLost(Display*) {
    static std::atomic<bool> logged{false};
    if (!logged.exchange(true))
        platform::Log("The connection to the X server was lost; the game saves and ends");
    if (void (*hook)() = connectionLostHook.load()) hook();
    _exit(kConnectionLostExitStatus);
}

}  // namespace

void SetConnectionLostHook(void (*hook)()) { connectionLostHook = hook; }

void InstallXErrorHandler() {
    std::lock_guard lock(displaysMutex);
    XSetIOErrorHandler(HandleConnectionLost);
    XErrorHandler current = XSetErrorHandler(HandleXError);
    // Installing twice in a row must not make our handler its own fallback.
    if (current != HandleXError) previousHandler = current;
    installedHandler = HandleXError;
}

Display* ThreadDisplay() { return detail::CurrentThread().EnsureDisplay(); }

XWindowId NativeWindow(WindowHandle window) {
    std::shared_ptr<detail::WindowRecord> record = detail::FindRecord(window);
    return record ? record->xwindow : 0;
}

int AddXEventFilter(std::function<bool(XEvent& event)> filter) {
    detail::ThreadContext& thread = detail::CurrentThread();
    const int id = thread.nextFilterId++;
    thread.filters.emplace_back(id, std::move(filter));
    return id;
}

void RemoveXEventFilter(int id) {
    detail::ThreadContext& thread = detail::CurrentThread();
    std::erase_if(thread.filters, [id](const auto& entry) { return entry.first == id; });
}

XWindowId FindTopLevelWindow(Display* display, const char* className) {
    if (display == nullptr || className == nullptr) return 0;
    ::Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 0;
    XWindowId found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
        XClassHint hint{};
        if (!XGetClassHint(display, children[i], &hint)) continue;
        const bool classMatches =
            hint.res_class != nullptr && std::string(hint.res_class) == className;
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
        if (!classMatches) continue;
        char* name = nullptr;
        const bool hasName =
            XFetchName(display, children[i], &name) && name != nullptr && name[0] != 0;
        if (name) XFree(name);
        if (!hasName) found = children[i];
    }
    if (children) XFree(children);
    return found;
}

namespace detail {

void RegisterOwnDisplay(Display* display) {
    std::lock_guard lock(displaysMutex);
    OwnDisplays().insert(display);
}

void UnregisterOwnDisplay(Display* display) {
    ForgetSharedPictures(display);
    std::lock_guard lock(displaysMutex);
    OwnDisplays().erase(display);
    LastErrorSerials().erase(display);
}

bool XErrorSince(Display* display, unsigned long serial) {
    std::lock_guard lock(displaysMutex);
    auto last = LastErrorSerials().find(display);
    return last != LastErrorSerials().end() && last->second >= serial;
}

Display* OpenOwnDisplay() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Without a handler of ours, Xlib's default one would end the process on the first
        // error of a window that went away.
        bool installed;
        {
            std::lock_guard lock(displaysMutex);
            installed = installedHandler != nullptr;
        }
        if (!installed) InstallXErrorHandler();
    });
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        platform::Log("Cannot open the X display");
        return nullptr;
    }
    RegisterOwnDisplay(display);
    // Held keys then repeat key presses only, so key-state polling sees them down.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(display, True, &supported);
    return display;
}

bool CompositorRunningOn(Display* display) {
    if (display == nullptr) return false;
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    Atom selection = XInternAtom(display, name.c_str(), False);
    return XGetSelectionOwner(display, selection) != 0;
}

bool RunEventFilters(ThreadContext& thread, XEvent& event) {
    // A filter may add or remove filters: iterate over a copy.
    auto filters = thread.filters;
    for (auto& [id, filter] : filters) {
        if (filter(event)) return true;
    }
    return false;
}

}  // namespace detail

bool CompositorRunning() { return detail::CompositorRunningOn(ThreadDisplay()); }

}  // namespace platform
