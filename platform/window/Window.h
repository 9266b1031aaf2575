#pragma once
// Windows: classes, creation, placement and the per-window message handler.
//
// Each thread that creates windows owns them: their messages are queued on that thread and
// their handler runs there (see MessageLoop.h). A thread's windows share one X connection,
// opened from $DISPLAY on first use. Handles stay unique for the life of the process, so a
// stale handle is safely rejected (IsWindow is false, calls do nothing and return false).
#include <string>

#include "platform/window/Messages.h"

namespace platform {

struct WindowHandleTag;
using WindowHandle = WindowHandleTag*;

using WindowProcedure = LResult (*)(WindowHandle window, unsigned message, WParam wParam,
                                    LParam lParam);

// Window classes are process-wide names.
struct WindowClass {
    std::string name;
    WindowProcedure procedure = nullptr;  // null: DefWindowProc only
    // A second press of the same button within the double-click time (500 ms) and distance
    // (4 pixels) arrives as WM_xBUTTONDBLCLK instead of WM_xBUTTONDOWN.
    bool doubleClicks = false;
};
// False (and a log line) when the name is empty or already registered.
bool RegisterWindowClass(const WindowClass& windowClass);
// False when the name is unknown or windows of the class still exist.
bool UnregisterWindowClass(const std::string& name);

enum class WindowKind {
    MessageOnly,  // no X window: receives posted and sent messages only
    Popup,        // borderless, override-redirect: no decoration, no taskbar entry
};

enum class LayeredKind {
    Opaque,     // opaque window, drawn by the owner through PresentPixels
    ColourKey,  // SetLayeredAttributes: key colour transparent, one alpha for the rest
    PerPixel,   // UpdateLayeredWindow: premultiplied picture times a constant alpha
};

struct WindowCreateParams {
    std::string className;  // must be registered; becomes WM_CLASS (name and class)
    std::string title;      // empty: the window has no WM_NAME
    WindowKind kind = WindowKind::Popup;
    LayeredKind layered = LayeredKind::Opaque;
    bool topmost = false;          // raised above the others when shown or placed
    WindowHandle owner = nullptr;  // raised with its owner; destroyed with it
    int x = 0, y = 0, width = 1, height = 1;
    void* userData = nullptr;  // read back with GetWindowUserData
};

// Creates the window hidden on the calling thread; sends WM_CREATE. Null on failure (unknown
// class, no X display for a window that needs one).
WindowHandle CreateWindow(const WindowCreateParams& params);
// Sends WM_DESTROY, destroys owned windows first, drops the window's queued messages.
// Only the owning thread may destroy a window.
bool DestroyWindow(WindowHandle window);
bool IsWindow(WindowHandle window);

// The default handling: WM_RBUTTONUP sends WM_CONTEXTMENU at the screen point, a key-up of
// VK_APPS sends WM_CONTEXTMENU with (-1, -1), WM_CLOSE destroys the window; others return 0.
LResult DefWindowProc(WindowHandle window, unsigned message, WParam wParam, LParam lParam);

void* GetWindowUserData(WindowHandle window);
void SetWindowUserData(WindowHandle window, void* data);
std::string GetWindowClassName(WindowHandle window);

bool ShowWindow(WindowHandle window, bool show);
bool IsWindowVisible(WindowHandle window);
// Moves and resizes; nothing reaches the X server when the rectangle did not change.
bool MoveWindow(WindowHandle window, int x, int y, int width, int height);
// SWP_* flags from Messages.h. topmost true raises the window above the others and keeps it
// there (unless SWP_NOZORDER); SWP_SHOWWINDOW / SWP_HIDEWINDOW show or hide it.
bool SetWindowPos(WindowHandle window, bool topmost, int x, int y, int width, int height,
                  unsigned flags);

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};
// Screen rectangle of the window / its client area in client coordinates (0, 0, w, h).
bool GetWindowRect(WindowHandle window, Rect* rect);
bool GetClientRect(WindowHandle window, Rect* rect);
bool ScreenToClient(WindowHandle window, int* x, int* y);
bool ClientToScreen(WindowHandle window, int* x, int* y);

// Queues one WM_PAINT for the window (merged with a pending one), delivered after every
// other queued message of its thread.
bool InvalidateWindow(WindowHandle window);

// Copies a top-down BGRA picture (rows of stride bytes) into the window at (0, 0). For a
// ColourKey window the key colour and the window's alpha apply (see LayeredWindow.h).
bool PresentPixels(WindowHandle window, const unsigned char* bgra, int width, int height,
                   int stride);
// As PresentPixels when the picture has the size of the previous one and differs from it only
// inside `changed` (picture pixels): only that part is composed and sent to the X server.
bool PresentPixelsPart(WindowHandle window, const unsigned char* bgra, int width, int height,
                       int stride, const Rect& changed);
// As PresentPixelsPart with the window moved to (x, y) (size, stacking and focus kept): the move
// and the picture reach the X server in one write, so no reader of the screen sees the new
// picture at the old place or the old one at the new.
bool PresentPixelsPartAt(WindowHandle window, int x, int y, const unsigned char* bgra, int width,
                         int height, int stride, const Rect& changed);

}  // namespace platform
