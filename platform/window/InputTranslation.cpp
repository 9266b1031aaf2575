// X input events of a thread's windows turned into window messages.
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>

#include "platform/window/Input.h"
#include "platform/window/WindowInternals.h"

namespace platform::detail {

namespace {

// Limits for two presses to count as a double click: milliseconds of server time, and screen
// pixels on each axis separately.
constexpr Time kDoubleClickMs = 500;
constexpr int kDoubleClickDistance = 4;

// Maps the X modifier state to the MK_ bits. X reports the state as it was just before the event,
// so TranslateButton has to add or remove the button that is changing.
unsigned KeyFlags(unsigned state) {
    unsigned flags = 0;
    if (state & Button1Mask) flags |= MK_LBUTTON;
    if (state & Button2Mask) flags |= MK_MBUTTON;
    if (state & Button3Mask) flags |= MK_RBUTTON;
    if (state & ShiftMask) flags |= MK_SHIFT;
    if (state & ControlMask) flags |= MK_CONTROL;
    return flags;
}

unsigned ButtonFlag(unsigned button) {
    switch (button) {
        case Button1:
            return MK_LBUTTON;
        case Button2:
            return MK_MBUTTON;
        case Button3:
            return MK_RBUTTON;
        default:
            return 0;
    }
}

// WM_xBUTTONDOWN for the button; UP is +1, DBLCLK +2.
unsigned DownMessage(unsigned button) {
    switch (button) {
        case Button1:
            return WM_LBUTTONDOWN;
        case Button2:
            return WM_MBUTTONDOWN;
        default:
            return WM_RBUTTONDOWN;
    }
}

void TranslateButton(ThreadContext& thread, WindowHandle window, const XButtonEvent& event) {
    auto record = FindRecord(window);
    if (!record) return;
    const bool press = event.type == ButtonPress;
    // X reports each wheel step as a press and release of button 4 (up) or 5 (down). The press
    // alone makes the message, or each step would count twice.
    if (event.button == Button4 || event.button == Button5) {
        if (!press) return;
        const int delta = event.button == Button4 ? WHEEL_DELTA : -WHEEL_DELTA;
        // The wheel message carries screen coordinates, unlike the button and motion messages,
        // which carry client ones. The signed delta is cut to 16 bits to fit the high word.
        QueueOwn(thread, {window, WM_MOUSEWHEEL,
                          MakeWParam(KeyFlags(event.state), static_cast<unsigned>(delta) & 0xFFFF),
                          MakeLParam(event.x_root, event.y_root)});
        return;
    }
    // Higher buttons must stop here, since DownMessage would report them as the right button.
    if (event.button > Button3) return;
    unsigned flags = KeyFlags(event.state);
    // A left press with nothing held arrives with state 0 and gets MK_LBUTTON; its release arrives
    // with Button1Mask set and loses it again.
    flags = press ? (flags | ButtonFlag(event.button)) : (flags & ~ButtonFlag(event.button));
    unsigned message = DownMessage(event.button) + (press ? 0 : 1);
    if (press) {
        // Every condition must hold: same button, same window, close in time and place. Presses at
        // 1000 and 1400 ms that lie 3 pixels apart make a double click; at 1000 and 1600 ms they
        // are two single ones.
        const bool isDouble = record->doubleClicks && thread.lastButton == event.button &&
                              thread.lastPressWindow == window &&
                              event.time - thread.lastPressTime <= kDoubleClickMs &&
                              std::abs(event.x_root - thread.lastPressX) <= kDoubleClickDistance &&
                              std::abs(event.y_root - thread.lastPressY) <= kDoubleClickDistance;
        if (isDouble) {
            message = DownMessage(event.button) + 2;
            // No X button has the number 0, so the next press cannot match and is stored as a
            // first one.
            thread.lastButton = 0;  // a third press starts over
        } else {
            thread.lastButton = event.button;
            thread.lastPressTime = event.time;
            thread.lastPressX = event.x_root;
            thread.lastPressY = event.y_root;
            thread.lastPressWindow = window;
        }
        // A click activates the window: keys go to it from now on.
        if (GetFocus() != window) SetFocus(window);
    }
    QueueOwn(thread, {window, message, flags, MakeLParam(event.x, event.y)});
}

void TranslateKey(ThreadContext& thread, WindowHandle window, XKeyEvent& event) {
    // Index 0 is the symbol without modifiers, so a key gives the same virtual key on press and
    // release even when Shift changed in between.
    const unsigned virtualKey = VirtualKeyFromKeysym(XLookupKeysym(&event, 0));
    if (virtualKey == 0) return;
    auto& down = thread.keysDown;
    const LParam scan = static_cast<LParam>(event.keycode & 0xFF) << 16;
    if (event.type == KeyPress) {
        const bool repeat = std::find(down.begin(), down.end(), virtualKey) != down.end();
        if (!repeat) down.push_back(virtualKey);
        // Bits 0 to 15 hold the count 1, bits 16 to 23 the keycode, bit 30 says the key was
        // already down and bit 31 marks a release. Keycode 38 gives 0x00260001 at first,
        // 0x40260001 on repeat and 0xC0260001 on release.
        QueueOwn(thread, {window, WM_KEYDOWN, virtualKey, 1 | scan | (repeat ? (1L << 30) : 0)});
    } else {
        std::erase(down, virtualKey);
        QueueOwn(thread, {window, WM_KEYUP, virtualKey,
                          static_cast<LParam>(1 | scan | (1L << 30) | (1UL << 31))});
    }
}

}  // namespace

void TranslateXEvent(ThreadContext& thread, XEvent& event) {
    WindowHandle window = FindByXWindow(event.xany.window);
    if (window == nullptr) return;
    switch (event.type) {
        case ButtonPress:
        case ButtonRelease:
            TranslateButton(thread, window, event.xbutton);
            break;
        case MotionNotify: {
            // Only the latest position of a burst of motion matters.
            while (
                XCheckTypedWindowEvent(thread.display, event.xany.window, MotionNotify, &event)) {
            }
            QueueOwn(thread, {window, WM_MOUSEMOVE, KeyFlags(event.xmotion.state),
                              MakeLParam(event.xmotion.x, event.xmotion.y)});
            break;
        }
        case KeyPress:
        case KeyRelease:
            TranslateKey(thread, window, event.xkey);
            break;
        case FocusIn:
            // NotifyPointer events only tell that the pointer is inside while the focus follows
            // it; the window itself has not gained or lost the focus.
            if (event.xfocus.detail != NotifyPointer) QueueOwn(thread, {window, WM_SETFOCUS, 0, 0});
            break;
        case FocusOut:
            if (event.xfocus.detail != NotifyPointer) {
                // Keys released after the focus has left are not reported to this window. If they
                // stayed in the list, their next press would pass for a repeat.
                thread.keysDown.clear();
                QueueOwn(thread, {window, WM_KILLFOCUS, 0, 0});
            }
            break;
        case Expose:
            // count tells how many Expose events of the same series still follow, so one repaint
            // is requested at the last of them.
            if (event.xexpose.count == 0) {
                auto record = FindRecord(window);
                // Windows showing a presented picture repaint from their background pixmap.
                if (record && record->lastPixels.empty()) InvalidateWindow(window);
            }
            break;
        default:
            break;
    }
}

}  // namespace platform::detail
