/*
 * Creates, places, shows and destroys windows and puts pictures into them. A call finds the
 * WindowRecord by handle, updates it and, when the record has an X window, sends the matching X
 * requests. CreateWindow ties a window to the calling thread, and only that thread can destroy it,
 * while placing and showing also work from other threads. For that reason rect and visible are
 * accessed under the registry mutex. The mutex is released before X requests and window handlers
 * run, because handlers may call back into functions that lock it again.
 */
#include "platform/window/Window.h"

#include <X11/Xatom.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/system/LogSink.h"
#include "platform/window/Input.h"
#include "platform/window/MessageLoop.h"
#include "platform/window/WindowInternals.h"

namespace platform {

namespace {

using detail::FindRecord;
using detail::WindowRecord;

bool OnOwnerThread(const WindowRecord& record) {
    return record.ownerThread == std::this_thread::get_id();
}

// Other clients (input injection, another process looking the window up) may act as soon as
// the call returns, so the owner thread waits until the server has applied the requests. From
// another thread a flush suffices: a round trip there would read the owner's events into a
// queue the owner is not watching.
void Commit(const WindowRecord& record) {
    if (OnOwnerThread(record)) {
        XSync(record.display, False);
    } else {
        XFlush(record.display);
    }
}

// X refuses windows of size 0; such a window is kept 1 x 1 and cut away by its shape.
unsigned XSide(int side) { return static_cast<unsigned>(std::max(side, 1)); }

void SetStringProperty(Display* display, ::Window window, const char* name,
                       const std::string& value) {
    Atom property = XInternAtom(display, name, False);
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    // Format 8 makes the length a count of bytes, so the UTF-8 text goes out without its
    // terminating null.
    XChangeProperty(display, window, property, utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(value.data()),
                    static_cast<int>(value.size()));
}

// Fills in the X side of the record and leaves the window unmapped. On failure the record may
// already hold a colormap, which the caller has to free.
bool CreateXWindow(WindowRecord& record, const WindowCreateParams& params) {
    Display* display = detail::CurrentThread().EnsureDisplay();
    if (display == nullptr) return false;
    const int screen = DefaultScreen(display);
    const ::Window root = RootWindow(display, screen);
    XSetWindowAttributes attributes{};
    unsigned long mask = CWEventMask | CWOverrideRedirect | CWBackPixel | CWBorderPixel;
    // The window manager leaves such a window alone, so its place and stacking are decided by the
    // requests sent from here.
    attributes.override_redirect = True;
    // Has to be set explicitly: when the window's depth differs from its parent's, the default
    // border is copied from the parent and the server rejects the creation with BadMatch. The same
    // holds for the colormap of the 32-bit visual below.
    attributes.border_pixel = 0;
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            KeyPressMask | KeyReleaseMask | FocusChangeMask | StructureNotifyMask |
                            PropertyChangeMask;  // for protocols spoken through filters
    record.visual = DefaultVisual(display, screen);
    record.depth = DefaultDepth(display, screen);
    attributes.background_pixel = WhitePixel(display, screen);
    XVisualInfo argbInfo{};
    // A 32-bit visual is of use only while a compositor blends its alpha. Without one, a layered
    // window keeps the default visual and hides pixels through its bounding shape.
    if (params.layered != LayeredKind::Opaque && detail::CompositorRunningOn(display) &&
        XMatchVisualInfo(display, screen, 32, TrueColor, &argbInfo)) {
        record.argb = true;
        record.visual = argbInfo.visual;
        record.depth = 32;
        record.colormap = XCreateColormap(display, root, record.visual, AllocNone);
        attributes.colormap = record.colormap;
        attributes.background_pixel = 0;  // fully transparent until the first picture
        mask |= CWColormap;
    }
    record.display = display;
    record.xwindow =
        XCreateWindow(display, root, params.x, params.y, XSide(params.width), XSide(params.height),
                      0, record.depth, InputOutput, record.visual, mask, &attributes);
    if (record.xwindow == 0) return false;
    XClassHint hint{};
    hint.res_name = const_cast<char*>(params.className.c_str());
    hint.res_class = const_cast<char*>(params.className.c_str());
    XSetClassHint(display, record.xwindow, &hint);
    if (!params.title.empty()) {
        // XStoreName writes WM_NAME as plain STRING text, which cannot carry all of UTF-8, so the
        // title is also stored as a UTF8_STRING property.
        XStoreName(display, record.xwindow, params.title.c_str());
        SetStringProperty(display, record.xwindow, "_NET_WM_NAME", params.title);
    }
    if (params.layered != LayeredKind::Opaque) {
        // Nothing is shown or clickable until the first picture arrives.
        XShapeCombineRectangles(display, record.xwindow, ShapeInput, 0, 0, nullptr, 0, ShapeSet,
                                Unsorted);
        // An empty input shape only lets clicks through. Without an alpha channel the white
        // background would still show once the window is mapped, so the bounding shape is emptied
        // too.
        if (!record.argb) {
            XShapeCombineRectangles(display, record.xwindow, ShapeBounding, 0, 0, nullptr, 0,
                                    ShapeSet, Unsorted);
        }
        record.maskWidth = 0;
        record.maskHeight = 0;
        record.inputMask.clear();
    }
    return true;
}

// Change notifications are sent on the window's own thread and posted from other threads,
// so that moving another thread's window never waits for that thread.
void Notify(const WindowRecord& record, unsigned message, WParam wParam, LParam lParam) {
    if (OnOwnerThread(record)) {
        SendMessage(record.handle, message, wParam, lParam);
    } else {
        PostMessage(record.handle, message, wParam, lParam);
    }
}

// Sends only what changed, the move before the size. Going from (10, 10, 110, 60) to (30, 10, 150,
// 60) gives WM_MOVE with 30, 10 and then WM_SIZE with 120, 50; an unchanged rectangle gives
// nothing.
void NotifyMove(const WindowRecord& record, const Rect& before, const Rect& after) {
    if (before.left != after.left || before.top != after.top) {
        Notify(record, WM_MOVE, 0, MakeLParam(after.left, after.top));
    }
    if (before.Width() != after.Width() || before.Height() != after.Height()) {
        Notify(record, WM_SIZE, 0, MakeLParam(after.Width(), after.Height()));
    }
}

}  // namespace

// The record is filled in completely before it enters the registry, so no other thread can find a
// half-built window. The handler runs last, when the handle can already be looked up.
WindowHandle CreateWindow(const WindowCreateParams& params) {
    detail::Registry& registry = detail::GetRegistry();
    auto record = std::make_shared<WindowRecord>();
    {
        std::lock_guard lock(registry.mutex);
        auto it = registry.classes.find(params.className);
        if (it == registry.classes.end()) {
            platform::Log("CreateWindow: unknown window class " + params.className);
            return nullptr;
        }
        record->procedure = it->second.procedure;
        record->doubleClicks = it->second.doubleClicks;
    }
    if (params.owner != nullptr && !IsWindow(params.owner)) return nullptr;
    detail::ThreadContext& thread = detail::CurrentThread();
    record->className = params.className;
    record->queue = thread.queue;
    record->ownerThread = std::this_thread::get_id();
    record->kind = params.kind;
    record->layered = params.kind == WindowKind::MessageOnly ? LayeredKind::Opaque : params.layered;
    record->topmost = params.topmost;
    record->owner = params.owner;
    record->userData = params.userData;
    // A negative size counts as 0, so the rectangle is never inverted. A width of -5 at x = 20
    // gives left 20 and right 20, while the X window is still 1 pixel wide.
    record->rect = {params.x, params.y, params.x + std::max(params.width, 0),
                    params.y + std::max(params.height, 0)};
    if (params.kind != WindowKind::MessageOnly && !CreateXWindow(*record, params)) {
        platform::Log("CreateWindow: no X window for class " + params.className);
        // The colormap is made before the window, so it can exist although the window does not.
        // The record has no handle yet, so DestroyWindow could not free it later.
        if (record->colormap) XFreeColormap(record->display, record->colormap);
        return nullptr;
    }
    {
        std::lock_guard lock(registry.mutex);
        record->handle = reinterpret_cast<WindowHandle>(registry.nextHandle);
        // Handles run 0x100, 0x104, 0x108 and so on, and are not reused, so a stale one cannot
        // come to mean a newer window.
        registry.nextHandle += 4;
        registry.windows.emplace(record->handle, record);
        if (record->xwindow) registry.byXWindow.emplace(record->xwindow, record->handle);
    }
    // The server has processed the creation before the handler and the caller go on.
    if (record->display) XSync(record->display, False);
    if (record->procedure) record->procedure(record->handle, WM_CREATE, 0, 0);
    // The handler may have destroyed the window during WM_CREATE; the caller then gets null
    // instead of a dead handle. The local shared pointer keeps the record readable here.
    return IsWindow(record->handle) ? record->handle : nullptr;
}

bool IsWindow(WindowHandle window) {
    auto record = FindRecord(window);
    return record && !record->destroying;
}

// Works in a fixed order: mark, owned windows, handler, queued messages, registry, X resources.
// The handler can therefore still look up its record, while the local shared pointer keeps that
// record alive after the registry lets go of it.
bool DestroyWindow(WindowHandle window) {
    auto record = FindRecord(window);
    if (!record || record->destroying || !OnOwnerThread(*record)) return false;
    // Set before anything else, so that a second DestroyWindow from the handler or an owned window
    // returns false instead of recursing.
    record->destroying = true;
    // The loop walks a copy, because each nested call erases from the registry. Nested calls also
    // take the windows owned by the owned ones.
    for (const auto& other : detail::ThreadWindows()) {
        if (other->owner == window) DestroyWindow(other->handle);
    }
    detail::ThreadContext& thread = detail::CurrentThread();
    if (thread.capture == window) ReleaseCapture();
    if (record->procedure) record->procedure(window, WM_DESTROY, 0, 0);
    {
        // Done after WM_DESTROY, so messages the handler posted to its own window are dropped as
        // well.
        std::lock_guard lock(record->queue->mutex);
        std::erase_if(record->queue->posted,
                      [window](const Message& m) { return m.window == window; });
        std::erase(record->queue->paintPending, window);
    }
    if (thread.lastPressWindow == window) thread.lastPressWindow = nullptr;
    detail::Registry& registry = detail::GetRegistry();
    {
        std::lock_guard lock(registry.mutex);
        // Both maps are cleared under one lock and before the X window goes, so no lookup leads to
        // a window that is already gone from the server.
        registry.windows.erase(window);
        if (record->xwindow) registry.byXWindow.erase(record->xwindow);
    }
    if (record->xwindow) {
        detail::ReleaseWindowContent(*record);
        XDestroyWindow(record->display, record->xwindow);
        // Freed after the window that uses it.
        if (record->colormap) XFreeColormap(record->display, record->colormap);
        Commit(*record);
    }
    return true;
}

LResult DefWindowProc(WindowHandle window, unsigned message, WParam wParam, LParam lParam) {
    switch (message) {
        case WM_RBUTTONUP: {
            int x = XFromLParam(lParam), y = YFromLParam(lParam);
            // The button message carries client coordinates and the context menu wants screen
            // ones. With the window at (200, 100), a release at (15, 20) is sent on as (215, 120).
            ClientToScreen(window, &x, &y);
            SendMessage(window, WM_CONTEXTMENU, reinterpret_cast<WParam>(window), MakeLParam(x, y));
            return 0;
        }
        case WM_KEYUP:
            if (wParam == VK_APPS) {
                SendMessage(window, WM_CONTEXTMENU, reinterpret_cast<WParam>(window),
                            MakeLParam(-1, -1));
            }
            return 0;
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        default:
            return 0;
    }
}

void* GetWindowUserData(WindowHandle window) {
    auto record = FindRecord(window);
    return record ? record->userData : nullptr;
}

void SetWindowUserData(WindowHandle window, void* data) {
    if (auto record = FindRecord(window)) record->userData = data;
}

std::string GetWindowClassName(WindowHandle window) {
    auto record = FindRecord(window);
    return record ? record->className : std::string();
}

bool ShowWindow(WindowHandle window, bool show) {
    auto record = FindRecord(window);
    if (!record || record->destroying) return false;
    bool changed;
    {
        std::lock_guard lock(detail::GetRegistry().mutex);
        // Only a real change is notified below, but the X requests go out either way, so showing a
        // window that is already visible still raises it.
        changed = record->visible != show;
        record->visible = show;
    }
    if (record->xwindow) {
        if (show) {
            XMapRaised(record->display, record->xwindow);
            // Raising the window puts it above the windows it owns, so their stacking has to be
            // restored.
            detail::RestackOwned(*record);
        } else {
            XUnmapWindow(record->display, record->xwindow);
        }
        Commit(*record);
    }
    if (changed) Notify(*record, WM_SHOWWINDOW, show ? 1 : 0, 0);
    return true;
}

bool IsWindowVisible(WindowHandle window) {
    auto record = FindRecord(window);
    if (!record) return false;
    std::lock_guard lock(detail::GetRegistry().mutex);
    return record->visible;
}

bool MoveWindow(WindowHandle window, int x, int y, int width, int height) {
    // With SWP_NOZORDER the topmost argument is not looked at, so false has no effect on stacking.
    return SetWindowPos(window, false, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

bool SetWindowPos(WindowHandle window, bool topmost, int x, int y, int width, int height,
                  unsigned flags) {
    return detail::PlaceWindow(window, topmost, x, y, width, height, flags, true);
}

namespace detail {

// Works out the new rectangle and stores it under the lock, then sends the X requests. Other
// threads read the new rectangle at once, even while the move still waits in the connection's
// buffer. With SWP_NOSIZE, moving (10, 20, 110, 70) to x = 30, y = 40 gives (30, 40, 130, 90).
bool PlaceWindow(WindowHandle window, bool topmost, int x, int y, int width, int height,
                 unsigned flags, bool flush) {
    auto record = FindRecord(window);
    if (!record || record->destroying) return false;
    Rect before, after;
    {
        std::lock_guard lock(detail::GetRegistry().mutex);
        before = record->rect;
        after = before;
        if (!(flags & SWP_NOMOVE)) {
            after.left = x;
            after.top = y;
        }
        const int newWidth = (flags & SWP_NOSIZE) ? before.Width() : std::max(width, 0);
        const int newHeight = (flags & SWP_NOSIZE) ? before.Height() : std::max(height, 0);
        after.right = after.left + newWidth;
        after.bottom = after.top + newHeight;
        record->rect = after;
    }
    const bool moved = after.left != before.left || after.top != before.top;
    const bool resized = after.Width() != before.Width() || after.Height() != before.Height();
    if (record->xwindow) {
        if (moved || resized) {
            XMoveResizeWindow(record->display, record->xwindow, after.left, after.top,
                              XSide(after.Width()), XSide(after.Height()));
        }
        // The kept picture is applied again for the new size; before the first present there is
        // none to apply.
        if (resized && !record->lastPixels.empty()) detail::ApplyWindowContent(*record);
        if (!(flags & SWP_NOZORDER)) {
            // Passing false leaves the flag as it was.
            if (topmost) record->topmost = true;
            // A topmost placement raises the window even with SWP_NOACTIVATE; any other placement
            // raises it only without that flag.
            if (topmost || !(flags & SWP_NOACTIVATE)) {
                XRaiseWindow(record->display, record->xwindow);
                detail::RestackOwned(*record);
            }
        }
        if (flush) XFlush(record->display);
    }
    // Message-only windows are notified too, since their rectangle is kept in the same way.
    NotifyMove(*record, before, after);
    // Showing comes after the move, so the window does not appear at its old place first.
    if (flags & SWP_SHOWWINDOW) ShowWindow(window, true);
    if (flags & SWP_HIDEWINDOW) ShowWindow(window, false);
    return true;
}

}  // namespace detail

bool GetWindowRect(WindowHandle window, Rect* rect) {
    auto record = FindRecord(window);
    if (!record || rect == nullptr) return false;
    // Copying under the lock keeps the four edges from one placement together while another thread
    // moves the window.
    std::lock_guard lock(detail::GetRegistry().mutex);
    *rect = record->rect;
    return true;
}

bool GetClientRect(WindowHandle window, Rect* rect) {
    Rect windowRect;
    // The X window is created with border width 0, so the client area is as large as the window
    // itself.
    if (rect == nullptr || !GetWindowRect(window, &windowRect)) return false;
    *rect = {0, 0, windowRect.Width(), windowRect.Height()};
    return true;
}

bool ScreenToClient(WindowHandle window, int* x, int* y) {
    Rect rect;
    if (!GetWindowRect(window, &rect)) return false;
    // Either pointer may be null when only one coordinate is wanted.
    if (x) *x -= rect.left;
    if (y) *y -= rect.top;
    return true;
}

bool ClientToScreen(WindowHandle window, int* x, int* y) {
    Rect rect;
    if (!GetWindowRect(window, &rect)) return false;
    if (x) *x += rect.left;
    if (y) *y += rect.top;
    return true;
}

bool InvalidateWindow(WindowHandle window) {
    auto record = FindRecord(window);
    if (!record || record->destroying) return false;
    {
        std::lock_guard lock(record->queue->mutex);
        auto& pending = record->queue->paintPending;
        // Keeps one entry per window, so repeated calls before the paint lead to a single
        // WM_PAINT. The search and the insertion share one lock, or two threads could both add the
        // window.
        if (std::find(pending.begin(), pending.end(), window) == pending.end())
            pending.push_back(window);
    }
    // The caller may be on another thread while the owner sleeps waiting for events.
    record->queue->Wake();
    return true;
}

bool PresentPixels(WindowHandle window, const unsigned char* bgra, int width, int height,
                   int stride) {
    return PresentPixelsPart(window, bgra, width, height, stride, {0, 0, width, height});
}

namespace {

// The shared path of the present functions: copies the changed part into lastPixels, moves the
// window if asked, then composes that part and flushes once. bgra must hold the whole picture, not
// just the changed part, because more than `changed` may be copied.
bool PresentPart(WindowHandle window, const std::optional<std::pair<int, int>>& moveTo,
                 const unsigned char* bgra, int width, int height, int stride,
                 const Rect& changed) {
    auto record = FindRecord(window);
    if (!record || record->destroying || bgra == nullptr || width < 0 || height < 0 ||
        stride < width * 4) {
        return false;
    }
    // PerPixel windows get their picture through UpdateLayeredWindow instead.
    if (record->layered == LayeredKind::PerPixel) return false;
    // Where a kept picture shows, the new picture replaces it too.
    const Rect takenBack = std::exchange(record->storedShownBox, Rect{});
    // A partial copy is valid only on top of a complete earlier picture of the same size.
    // Otherwise part stays the whole picture.
    const bool sameSize = record->lastWidth == width && record->lastHeight == height &&
                          record->lastPixels.size() == static_cast<size_t>(width) * height * 4;
    Rect part{0, 0, width, height};
    if (sameSize) {
        // The far edges are clamped to at least the near ones, so the part can be empty but never
        // inverted. In a picture 100 wide, 90 to 140 becomes 90 to 100, and 120 to 130 becomes the
        // empty 100 to 100.
        part.left = std::clamp(changed.left, 0, width);
        part.right = std::clamp(changed.right, part.left, width);
        part.top = std::clamp(changed.top, 0, height);
        part.bottom = std::clamp(changed.bottom, part.top, height);
        if (takenBack.Width() > 0 && takenBack.Height() > 0) {
            // Grows the part to the box around both areas: a change at 10 to 20 and a kept picture
            // at 40 to 60 give 10 to 60. The pixels in between are copied as well, which does no
            // harm as bgra holds them.
            part.left = std::min(part.left, std::clamp(takenBack.left, 0, width));
            part.top = std::min(part.top, std::clamp(takenBack.top, 0, height));
            part.right = std::max(part.right, std::clamp(takenBack.right, 0, width));
            part.bottom = std::max(part.bottom, std::clamp(takenBack.bottom, 0, height));
        }
    } else {
        record->lastWidth = width;
        record->lastHeight = height;
        record->lastPixels.resize(static_cast<size_t>(width) * height * 4);
    }
    for (int y = part.top; y < part.bottom; ++y) {
        const size_t offset = static_cast<size_t>(part.left) * 4;
        // Source rows lie stride bytes apart, kept rows are packed at width * 4. For width 100,
        // stride 512, row 2 and left 10, the copy goes from byte 1064 to byte 840.
        std::memcpy(record->lastPixels.data() + static_cast<size_t>(y) * width * 4 + offset,
                    bgra + static_cast<size_t>(y) * stride + offset,
                    static_cast<size_t>(part.Width()) * 4);
    }
    if (moveTo) {
        // The size arguments are ignored because of SWP_NOSIZE. Leaving out the flush keeps the
        // move in the buffer until the XFlush below sends it together with the picture.
        detail::PlaceWindow(window, false, moveTo->first, moveTo->second, 0, 0,
                            SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE, false);
    }
    if (record->xwindow) {
        detail::ApplyWindowContentPart(*record, part, !sameSize);
        XFlush(record->display);
    }
    return true;
}

}  // namespace

bool PresentPixelsPart(WindowHandle window, const unsigned char* bgra, int width, int height,
                       int stride, const Rect& changed) {
    return PresentPart(window, std::nullopt, bgra, width, height, stride, changed);
}

bool PresentPixelsPartAt(WindowHandle window, int x, int y, const unsigned char* bgra, int width,
                         int height, int stride, const Rect& changed) {
    return PresentPart(window, std::pair{x, y}, bgra, width, height, stride, changed);
}

}  // namespace platform
