#pragma once
// Shared state of the window layer (not for use outside platform/window).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <glib.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/window/MessageLoop.h"
#include "platform/window/PicturePacking.h"
#include "platform/window/SharedPicture.h"
#include "platform/window/Window.h"

namespace platform::detail {

// A message sent from another thread, answered by the window's thread.
struct SendRequest {
    Message message;
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    bool abandoned = false;  // the sender gave up; skip it if not started
    LResult result = 0;
};

// The part of a thread's queue that other threads touch.
struct ThreadQueue {
    std::mutex mutex;
    std::deque<Message> posted;
    std::deque<std::shared_ptr<SendRequest>> sends;
    std::deque<WindowHandle> paintPending;  // one entry per invalidated window
    int wakeFd = -1;  // eventfd, readable while something was queued from outside
    std::thread::id owner;

    ThreadQueue();
    ~ThreadQueue();
    void Wake();
    void DrainWake();
};

struct WindowRecord;

// The calling thread's window state; only its own thread touches it.
struct ThreadContext {
    std::shared_ptr<ThreadQueue> queue = std::make_shared<ThreadQueue>();
    Display* display = nullptr;
    bool displayTried = false;
    bool quitPending = false;
    int quitCode = 0;
    std::vector<std::pair<int, std::function<bool(XEvent&)>>> filters;
    int nextFilterId = 1;
    WindowHandle capture = nullptr;
    GSource* source = nullptr;
    // Double-click detection.
    unsigned lastButton = 0;
    Time lastPressTime = 0;
    int lastPressX = 0, lastPressY = 0;
    WindowHandle lastPressWindow = nullptr;
    // Keys currently down, for the repeat bit of WM_KEYDOWN.
    std::vector<unsigned> keysDown;

    ~ThreadContext();
    // The connection, opened on first use (null when no display can be opened).
    Display* EnsureDisplay();
};

ThreadContext& CurrentThread();
// True when the calling thread already has a context (does not create one).
bool HasCurrentThread();
// Destroys the calling thread's windows and its context.
void ResetCurrentThread();

struct WindowRecord {
    WindowHandle handle = nullptr;
    std::string className;
    WindowProcedure procedure = nullptr;
    bool doubleClicks = false;
    std::shared_ptr<ThreadQueue> queue;
    std::thread::id ownerThread;
    WindowKind kind = WindowKind::Popup;
    LayeredKind layered = LayeredKind::Opaque;
    bool topmost = false;
    WindowHandle owner = nullptr;
    void* userData = nullptr;
    bool destroying = false;

    // X side (null / 0 for message-only windows).
    Display* display = nullptr;
    ::Window xwindow = 0;
    Visual* visual = nullptr;
    int depth = 0;
    Colormap colormap = 0;
    bool argb = false;  // 32-bit visual shown by a compositor

    // Guarded by the registry mutex: read from any thread.
    Rect rect;
    bool visible = false;

    // Content: a pixmap kept as the window background so exposure needs no repaint, and the
    // picture composed into it in the visual's layout with its shown pixels (1 per pixel),
    // kept so that a present can send only the part that changed.
    Pixmap content = 0;
    GC contentGc = nullptr;
    int contentWidth = 0, contentHeight = 0;
    SharedPicture composed;
    std::vector<std::uint8_t> shown;
    std::vector<std::uint8_t> shownRow;
    // Pictures kept in the server to be shown again (StoredPictures.h), and the part of the
    // content where one was shown since lastPixels were last composed into it (empty: none).
    struct StoredPicture {
        Pixmap pixmap = 0;  // the pieces, packed (PicturePacking.h)
        Rect box;
        std::vector<PackedPiece> pieces;
        std::vector<XRectangle> shownRuns;  // window pixels
    };
    std::unordered_map<std::uint64_t, StoredPicture> storedPictures;
    Rect storedShownBox;
    // The last picture presented, for re-applying colour key and alpha.
    std::vector<std::uint8_t> lastPixels;
    int lastWidth = 0, lastHeight = 0;
    std::uint32_t colourKey = 0xFFFFFF;
    std::uint8_t layeredAlpha = 255;
    bool hasKeyAttributes = false;
    // Which pixels take input (row-major, width x height of the rect); empty: all of them.
    std::vector<std::uint8_t> inputMask;
    int maskWidth = 0, maskHeight = 0;
};

// Process-wide registry of classes and windows.
struct Registry {
    std::mutex mutex;
    std::unordered_map<std::string, WindowClass> classes;
    std::unordered_map<WindowHandle, std::shared_ptr<WindowRecord>> windows;
    std::unordered_map<::Window, WindowHandle> byXWindow;
    std::uintptr_t nextHandle = 0x100;
};
Registry& GetRegistry();

std::shared_ptr<WindowRecord> FindRecord(WindowHandle window);
WindowHandle FindByXWindow(::Window xwindow);
// Windows owned by the calling thread, in creation order.
std::vector<std::shared_ptr<WindowRecord>> ThreadWindows();

// Turns one X event of the calling thread's connection into queued messages.
void TranslateXEvent(ThreadContext& thread, XEvent& event);
// Runs the calling thread's event filters; true when one consumed the event.
bool RunEventFilters(ThreadContext& thread, XEvent& event);
// Reads every pending X event of the calling thread into its queue.
void PumpXEvents(ThreadContext& thread);
// Handles the messages other threads sent to this thread.
void HandleIncomingSends(ThreadContext& thread);
// Appends a message to the calling thread's own queue (input, internal posts).
void QueueOwn(ThreadContext& thread, const Message& message);

// SetWindowPos; without flush the move waits in the connection's buffer, so that content the
// caller sends next reaches the server in the same write and no reader of the screen sees the
// old picture at the new place.
bool PlaceWindow(WindowHandle window, bool topmost, int x, int y, int width, int height,
                 unsigned flags, bool flush);

// X window helpers shared by the window, layered and menu code.
void ApplyWindowContent(WindowRecord& record);
// As ApplyWindowContent when only `part` (window pixels) of lastPixels changed since the
// previous call: composes and sends that part alone (everything when whole is set or the size
// changed) and reshapes the window only when its shown pixels changed.
void ApplyWindowContentPart(WindowRecord& record, Rect part, bool whole);
// The shown pixels (1) of `box` in a mask maskWidth wide, as one rectangle per run within a row.
std::vector<XRectangle> ShownRuns(const std::vector<std::uint8_t>& mask, int maskWidth,
                                  const Rect& box);
// Frees the content pixmap and the kept pictures, before the window goes.
void ReleaseWindowContent(WindowRecord& record);
// Where a kept picture was shown since the last compose, reads the content back into
// lastPixels (the key colour where nothing shows) and returns that part; empty otherwise.
Rect TakeBackShownPicture(WindowRecord& record);
void DropStoredPictures(WindowRecord& record);
void RestackOwned(WindowRecord& record);
bool CompositorRunningOn(Display* display);

// True when the server reported an error on the connection for a request numbered `serial`
// or later (call after XSync). Errors on our connections are logged and otherwise ignored.
bool XErrorSince(Display* display, unsigned long serial);

// Virtual-key translation.
unsigned VirtualKeyFromKeysym(KeySym keysym);
KeySym KeysymFromVirtualKey(unsigned virtualKey);

// Registered at process start: the X connections of the window layer.
void RegisterOwnDisplay(Display* display);
void UnregisterOwnDisplay(Display* display);
// Opens a connection with XInitThreads done first and our error handler in place.
Display* OpenOwnDisplay();

}  // namespace platform::detail
