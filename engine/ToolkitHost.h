#pragma once
// The widget toolkit on the engine thread. It is started once per process (a second start
// crashes it) with a plain application object and an activated event loop whose own run is
// never used: the engine thread serves it by iterating the default GLib main context, which
// also carries the engine thread's own windows. It is cleaned up once, on the same thread.
// The game starts it only when a window of it is first needed (the management window, a file
// dialog): until then its libraries cost next to nothing.
#include <functional>
#include <memory>

class wxTopLevelWindow;

namespace ToolkitHost {

// The engine thread, at its start: the thread that may start the toolkit later. afterStart
// runs right after that start.
void SetHostThread(std::function<void()> afterStart);

// The toolkit's own thread: starts it unless it is started; true when it is ready. On any
// other thread false, and nothing is started.
bool StartOnHostThread();

// Engine thread. Sends the toolkit's log to stderr and its asserts to the debug log (message
// boxes would hang an unattended run). True when the toolkit is ready; later calls return
// the first result.
bool Start();
bool IsStarted();

// Engine thread: one non-blocking iteration of the default main context; true when something
// was dispatched.
bool Pump();

// Engine thread: blocks until a source of the default main context is ready (the toolkit's
// connection and timers, this thread's window queue) or timeoutMs have passed, then
// dispatches what is ready.
void WaitForWork(int timeoutMs);

// Any thread: asks the engine thread to end the toolkit's modal dialogs (cancelled) and its
// popup menus, so that a run blocked in one can end.
void RequestEndModals();

// Engine thread: ends the toolkit's modal dialogs (cancelled) and popup menus now.
void EndModals();

// Engine thread, once at its end.
void CleanUp();

// Engine thread, never from inside the window's own event handling: the toolkit destroys the
// window its own way (what it still had queued for the window goes with it), and at once, not
// in its next idle time, which may come only in a later run, when what the window's end lets
// go of is no longer there.
void DestroyTopLevelWindow(wxTopLevelWindow* window);

struct TopLevelWindowDestroyer {
    void operator()(wxTopLevelWindow* window) const { DestroyTopLevelWindow(window); }
};
// An owned top-level window of the toolkit.
template <typename Window>
using TopLevelWindowPtr = std::unique_ptr<Window, TopLevelWindowDestroyer>;

}  // namespace ToolkitHost
