/*
 * Answers questions about pointer, focus and keys by asking the X server, and keeps only the
 * capture window itself, as a field of the calling thread's context. SetCapture and ReleaseCapture
 * change that field and tell the old holder with WM_CAPTURECHANGED; they make no grab on the
 * server. GetFocus narrows GetForegroundWindow to windows owned by the calling thread, and
 * SetFocus returns that earlier focus. Most queries take their connection from EnsureDisplay and
 * give null, false or 0 when there is none.
 */
#include "platform/window/Input.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "platform/window/MessageLoop.h"
#include "platform/window/WindowInternals.h"

namespace platform {

namespace {

bool OwnedHere(const std::shared_ptr<detail::WindowRecord>& record) {
    return record && !record->destroying && record->ownerThread == std::this_thread::get_id();
}

// Whether the window's input shape covers the client point.
bool TakesInputAt(const detail::WindowRecord& record, int x, int y) {
    // ApplyShownPixels replaces the mask under this same lock, so the size and the bytes read here
    // belong together.
    std::lock_guard lock(detail::GetRegistry().mutex);
    if (record.maskWidth > 0) {
        // Rows follow each other without padding: in a mask 100 wide, point (5, 2) reads byte 205.
        // The point must not be negative, which WindowFromPoint ensures by testing the window's
        // rectangle first.
        return x < record.maskWidth && y < record.maskHeight &&
               record.inputMask[static_cast<size_t>(y) * record.maskWidth + x] != 0;
    }
    // A layered window with no picture yet is not there.
    return record.layered == LayeredKind::Opaque || !record.lastPixels.empty();
}

}  // namespace

// The input of a press goes to its window until every button is up: the server's own grab
// of the press carries it, and ends at the release as the server sees it. A pointer grab of
// ours would last until the release is handled, and a busy thread would take the user's next
// press away from where it lands.
WindowHandle SetCapture(WindowHandle window) {
    auto record = detail::FindRecord(window);
    detail::ThreadContext& thread = detail::CurrentThread();
    const WindowHandle previous = thread.capture;
    // A window that is gone, being destroyed or owned by another thread leaves the capture as it
    // was.
    if (!OwnedHere(record)) return previous;
    // The field changes before the message goes out, so a handler that calls GetCapture already
    // sees the new window.
    thread.capture = window;
    if (previous != nullptr && previous != window) SendMessage(previous, WM_CAPTURECHANGED, 0, 0);
    return previous;
}

bool ReleaseCapture() {
    detail::ThreadContext& thread = detail::CurrentThread();
    const WindowHandle previous = thread.capture;
    if (previous == nullptr) return true;
    // Cleared before the message, so a handler that calls ReleaseCapture again finds nothing to
    // release and does not recurse.
    thread.capture = nullptr;
    SendMessage(previous, WM_CAPTURECHANGED, 0, 0);
    return true;
}

WindowHandle GetCapture() { return detail::CurrentThread().capture; }

bool ButtonReleaseWaiting() {
    Display* display = detail::CurrentThread().display;
    if (display == nullptr) return false;
    // The test looks at every waiting event and takes none.
    bool waiting = false;
    XEvent event;
    XCheckIfEvent(
        display, &event,
        [](Display*, XEvent* queued, XPointer found) -> Bool {
            if (queued->type == ButtonRelease) *reinterpret_cast<bool*>(found) = true;
            // False leaves the event in the queue and lets the search run on; the answer travels
            // through found instead.
            return False;
        },
        reinterpret_cast<XPointer>(&waiting));
    return waiting;
}

WindowHandle GetForegroundWindow() {
    Display* display = detail::CurrentThread().EnsureDisplay();
    if (display == nullptr) return nullptr;
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    // None is 0 and PointerRoot is 1, and neither is a window, so only larger ids are looked up.
    return focus > PointerRoot ? detail::FindByXWindow(focus) : nullptr;
}

WindowHandle GetFocus() {
    WindowHandle focus = GetForegroundWindow();
    return OwnedHere(detail::FindRecord(focus)) ? focus : nullptr;
}

WindowHandle SetFocus(WindowHandle window) {
    const WindowHandle previous = GetFocus();
    auto record = detail::FindRecord(window);
    // The X server answers XSetInputFocus with a BadMatch error when the window is not viewable,
    // hence the visibility test.
    if (!record || record->destroying || record->xwindow == 0 || !IsWindowVisible(window)) {
        return previous;
    }
    XSetInputFocus(record->display, record->xwindow, RevertToPointerRoot, CurrentTime);
    XFlush(record->display);
    return previous;
}

bool SetForegroundWindow(WindowHandle window) {
    // The result tells only whether the window exists; SetFocus leaves the focus alone for a
    // hidden one.
    if (!IsWindow(window)) return false;
    SetFocus(window);
    return true;
}

bool GetCursorPos(int* x, int* y) {
    Display* display = detail::CurrentThread().EnsureDisplay();
    if (display == nullptr) return false;
    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned mask = 0;
    // XQueryPointer also returns False when the pointer is on another screen than the given root
    // window.
    if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &windowX,
                       &windowY, &mask)) {
        return false;
    }
    if (x) *x = rootX;
    if (y) *y = rootY;
    return true;
}

WindowHandle WindowFromPoint(int x, int y) {
    Display* display = detail::CurrentThread().EnsureDisplay();
    if (display == nullptr) return nullptr;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        return nullptr;
    }
    WindowHandle found = nullptr;
    // Children come bottom to top: search from the top.
    for (unsigned i = count; i-- > 0 && found == nullptr;) {
        auto record = detail::FindRecord(detail::FindByXWindow(children[i]));
        if (!record || record->destroying) continue;
        Rect rect;
        GetWindowRect(record->handle, &rect);
        // The right and bottom edges lie outside: a window from 100 to 200 covers x 100 to 199.
        if (!IsWindowVisible(record->handle) || x < rect.left || y < rect.top || x >= rect.right ||
            y >= rect.bottom) {
            continue;
        }
        // A miss in the input shape leaves found null, so the search goes on to the window below.
        if (TakesInputAt(*record, x - rect.left, y - rect.top)) found = record->handle;
    }
    if (children) XFree(children);
    return found;
}

short GetKeyState(unsigned virtualKey) {
    Display* display = detail::CurrentThread().EnsureDisplay();
    if (display == nullptr) return 0;
    constexpr short kDown = static_cast<short>(0x8000);
    if (virtualKey == VK_LBUTTON || virtualKey == VK_RBUTTON || virtualKey == VK_MBUTTON) {
        ::Window root = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rx, &ry, &wx, &wy,
                      &mask);
        // X numbers the middle button 2 and the right button 3.
        const unsigned bit = virtualKey == VK_LBUTTON   ? Button1Mask
                             : virtualKey == VK_RBUTTON ? Button3Mask
                                                        : Button2Mask;
        return (mask & bit) ? kDown : 0;
    }
    char keys[32] = {};
    XQueryKeymap(display, keys);
    auto isDown = [&](KeySym keysym) {
        const KeyCode code = XKeysymToKeycode(display, keysym);
        // The key map has one bit per keycode: keycode 38 is bit 6 of byte 4. Code 0 means that no
        // key carries the symbol.
        return code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0;
    };
    // Either key of a pair (left and right Shift, an arrow and the keypad's arrow) counts.
    const KeySym main = detail::KeysymFromVirtualKey(virtualKey);
    if (main != NoSymbol && isDown(main)) return kDown;
    // KeysymFromVirtualKey names only the first key of a pair, so the second one is tried here.
    switch (virtualKey) {
        case VK_SHIFT:
            return isDown(XK_Shift_R) ? kDown : 0;
        case VK_CONTROL:
            return isDown(XK_Control_R) ? kDown : 0;
        case VK_MENU:
            return isDown(XK_Alt_R) ? kDown : 0;
        case VK_LEFT:
            return isDown(XK_KP_Left) ? kDown : 0;
        case VK_RIGHT:
            return isDown(XK_KP_Right) ? kDown : 0;
        case VK_UP:
            return isDown(XK_KP_Up) ? kDown : 0;
        case VK_DOWN:
            return isDown(XK_KP_Down) ? kDown : 0;
        default:
            return 0;
    }
}

}  // namespace platform
