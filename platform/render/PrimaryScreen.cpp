/*
 * Asks the X server for the size of the primary monitor and for the height left below the work
 * area. Both functions open their own connection and close it before returning, so no state passes
 * between them. The size starts as that of the whole X screen and is replaced only when each RandR
 * step down to the CRTC succeeds.
 */
#include "platform/render/PrimaryScreen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace platform {

bool PrimaryScreenSize(int* width, int* height) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const Window root = DefaultRootWindow(display);
    int w = DisplayWidth(display, DefaultScreen(display));
    int h = DisplayHeight(display, DefaultScreen(display));
    // With several monitors the primary output's area is the screen the game lives on.
    int eventBase = 0, errorBase = 0;
    if (XRRQueryExtension(display, &eventBase, &errorBase)) {
        if (XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root)) {
            const RROutput primary = XRRGetOutputPrimary(display, root);
            if (primary) {
                if (XRROutputInfo* output = XRRGetOutputInfo(display, resources, primary)) {
                    // An output that shows nothing has no CRTC, and then the size of the whole X
                    // screen stands.
                    if (output->crtc) {
                        if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, output->crtc)) {
                            if (crtc->width > 0 && crtc->height > 0) {
                                w = static_cast<int>(crtc->width);
                                h = static_cast<int>(crtc->height);
                            }
                            XRRFreeCrtcInfo(crtc);
                        }
                    }
                    XRRFreeOutputInfo(output);
                }
            }
            XRRFreeScreenResources(resources);
        }
    }
    XCloseDisplay(display);
    *width = w;
    *height = h;
    return true;
}

int BottomPanelHeight() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 0;
    const Window root = DefaultRootWindow(display);
    const int screenHeight = DisplayHeight(display, DefaultScreen(display));
    // With True the atom is only looked up, not made: None means that no client has named it, and
    // the result stays 0.
    const Atom workArea = XInternAtom(display, "_NET_WORKAREA", True);
    int result = 0;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (workArea != None &&
        XGetWindowProperty(display, root, workArea, 0, 4, False, XA_CARDINAL, &type, &format,
                           &count, &remaining, &data) == Success &&
        data && format == 32 && count >= 4) {
        // Format 32 properties come as longs: x, y, width, height of the first desktop.
        const long* area = reinterpret_cast<const long*>(data);
        // With a screen 1080 high and a work area at y 0 of height 1040, bottom is 1040 and the
        // result 40.
        const long bottom = area[1] + area[3];
        if (bottom > 0 && bottom < screenHeight) result = static_cast<int>(screenHeight - bottom);
    }
    // The server may return data that fails the tests above, so it is freed outside them.
    if (data) XFree(data);
    XCloseDisplay(display);
    return result;
}

}  // namespace platform
