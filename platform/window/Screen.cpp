/*
 * Reads screen geometry from the X server and turns RandR size changes into window messages. The
 * size queries degrade step by step, so a missing extension or property gives a coarser rectangle
 * instead of an error, and WorkArea takes its fallback from PrimaryScreenSize. WatchScreenSize
 * installs an event filter, and the id it returns is what StopWatchingScreenSize needs to remove
 * it.
 */
#include "platform/window/Screen.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <vector>

#include "platform/window/MessageLoop.h"
#include "platform/window/NativeX11.h"

namespace platform {

// Each step replaces `size` with a better answer, so an early return hands out the best one so
// far. Without a connection it is 0 x 0.
ScreenSize PrimaryScreenSize() {
    Display* display = ThreadDisplay();
    if (display == nullptr) return {};
    const ::Window root = DefaultRootWindow(display);
    // Asked of the server: the connection's own screen size stays the one it opened with
    // until it reads the size change's event, which only the engine thread's does.
    ScreenSize size{DisplayWidth(display, DefaultScreen(display)),
                    DisplayHeight(display, DefaultScreen(display))};
    ::Window rootOfRoot = 0;
    int rootX = 0, rootY = 0;
    unsigned rootWidth = 0, rootHeight = 0, border = 0, depth = 0;
    if (XGetGeometry(display, root, &rootOfRoot, &rootX, &rootY, &rootWidth, &rootHeight, &border,
                     &depth) &&
        rootWidth > 0 && rootHeight > 0)
        size = {static_cast<int>(rootWidth), static_cast<int>(rootHeight)};
    int eventBase = 0, errorBase = 0;
    if (!XRRQueryExtension(display, &eventBase, &errorBase)) return size;
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
    if (resources == nullptr) return size;
    RROutput primary = XRRGetOutputPrimary(display, root);
    // Without a primary output, the first output that shows something stands in for it.
    for (int i = 0; i < resources->noutput; ++i) {
        // If the primary output is set but drives no CRTC, the loop ends without a match and the
        // root size stays; the other outputs are not tried.
        if (primary != 0 && resources->outputs[i] != primary) continue;
        XRROutputInfo* output = XRRGetOutputInfo(display, resources, resources->outputs[i]);
        bool found = false;
        if (output != nullptr && output->crtc != 0) {
            if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, output->crtc)) {
                // An output is never larger than the screen it shows.
                if (crtc->width > 0 && crtc->height > 0) {
                    // A 3840 x 1080 root spanning two monitors with a 1920 x 1080 CRTC gives 1920
                    // x 1080.
                    size = {std::min(size.width, static_cast<int>(crtc->width)),
                            std::min(size.height, static_cast<int>(crtc->height))};
                    found = true;
                }
                XRRFreeCrtcInfo(crtc);
            }
        }
        if (output) XRRFreeOutputInfo(output);
        if (found) break;
    }
    XRRFreeScreenResources(resources);
    return size;
}

Rect WorkArea() {
    const ScreenSize screen = PrimaryScreenSize();
    Rect area{0, 0, screen.width, screen.height};
    Display* display = ThreadDisplay();
    if (display == nullptr) return area;
    const ::Window root = DefaultRootWindow(display);
    // Xlib delivers format 32 data as an array of C longs, even where a long has 64 bits, hence
    // the cast. An absent property comes back with type None and fails the type check.
    auto readCardinals = [&](const char* name, std::vector<long>* values) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const bool ok =
            XGetWindowProperty(display, root, XInternAtom(display, name, False), 0, 1024, False,
                               XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
            type == XA_CARDINAL && format == 32;
        if (ok)
            values->assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
        if (data) XFree(data);
        return ok;
    };
    std::vector<long> workArea, desktop;
    if (!readCardinals("_NET_WORKAREA", &workArea) || workArea.size() < 4) return area;
    size_t index = 0;
    // Each desktop has four values. Desktop 1 needs (1 + 1) * 4 = 8 of them; if the property holds
    // only 4, the index stays at the first desktop.
    if (readCardinals("_NET_CURRENT_DESKTOP", &desktop) && !desktop.empty() &&
        (static_cast<size_t>(desktop[0]) + 1) * 4 <= workArea.size()) {
        index = static_cast<size_t>(desktop[0]) * 4;
    }
    const long x = workArea[index], y = workArea[index + 1];
    // The property gives position and size, while Rect holds edges: 0, 27, 1920, 1053 becomes 0,
    // 27, 1920, 1080.
    return {static_cast<int>(x), static_cast<int>(y), static_cast<int>(x + workArea[index + 2]),
            static_cast<int>(y + workArea[index + 3])};
}

int WatchScreenSize(WindowHandle window) {
    Display* display = ThreadDisplay();
    int eventBase = 0, errorBase = 0;
    if (display == nullptr || !XRRQueryExtension(display, &eventBase, &errorBase)) return -1;
    XRRSelectInput(display, DefaultRootWindow(display), RRScreenChangeNotifyMask);
    return AddXEventFilter([window, eventBase](XEvent& event) {
        // The server assigns extension event numbers at run time, so the type is only known
        // relative to the captured base.
        if (event.type != eventBase + RRScreenChangeNotify) return false;
        // Xlib's own idea of the screen's size follows only through this call.
        XRRUpdateConfiguration(&event);
        const auto& change = reinterpret_cast<const XRRScreenChangeNotifyEvent&>(event);
        // This is the size of the whole X screen, which with several outputs can differ from
        // PrimaryScreenSize.
        PostMessage(window, WM_DISPLAYCHANGE, 0, MakeLParam(change.width, change.height));
        return true;
    });
}

void StopWatchingScreenSize(int id) {
    // The -1 of a failed WatchScreenSize may be passed here. Only the filter goes; the event
    // selection on the root window stays.
    if (id >= 0) RemoveXEventFilter(id);
}

}  // namespace platform
