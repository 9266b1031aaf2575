#pragma once
// The calling thread's message queue.
//
// Every thread has its own queue (created on first use). X input for the thread's windows,
// messages posted from any thread, cross-thread sends and paints all come through it. Order:
// sent messages from other threads first (handled inside any pump call), then posted and
// input messages in arrival order, then WM_PAINT, and WM_QUIT once the rest is empty.
#include <memory>
#include <string>

#include "platform/window/Window.h"

namespace platform {

namespace detail {
struct ThreadQueue;
}

struct Message {
    WindowHandle window = nullptr;  // null for thread messages such as WM_QUIT
    unsigned message = WM_NULL;
    WParam wParam = 0;
    LParam lParam = 0;
};

// Takes at most one message (with removal); false when none is waiting.
bool PeekMessage(Message* message);
// Blocks until a message arrives; false when it is WM_QUIT (message still filled in).
bool GetMessage(Message* message);
// Waits up to timeoutMs (negative: forever) for something to take; true when something is.
bool WaitMessage(int timeoutMs);
// Lets any thread end a WaitMessage of the thread that made it, for a thread that waits on
// something besides its messages (a flag another thread sets). Harmless after that thread
// has ended; an empty one does nothing.
class QueueWake {
  public:
    void Wake() const;

  private:
    friend QueueWake CurrentQueueWake();
    std::shared_ptr<detail::ThreadQueue> queue_;
};
QueueWake CurrentQueueWake();
// Calls the window's procedure; thread messages and messages for dead windows return 0.
LResult DispatchMessage(const Message& message);

// Queues a message for the window's thread; callable from any thread. False when the
// window does not exist.
bool PostMessage(WindowHandle window, unsigned message, WParam wParam, LParam lParam);
// Queues WM_QUIT(exitCode) on the calling thread.
void PostQuitMessage(int exitCode);

// Same thread: calls the procedure at once. Another thread: waits for its answer; while
// waiting the caller still handles messages sent to its own thread (no deadlock between two
// senders). Never call it while holding a lock the target thread may need.
LResult SendMessage(WindowHandle window, unsigned message, WParam wParam, LParam lParam);
// As SendMessage, giving up after timeoutMs; false on timeout or when the window is gone.
bool SendMessageTimeout(WindowHandle window, unsigned message, WParam wParam, LParam lParam,
                        int timeoutMs, LResult* result);

// A process-wide message id for a name (the same name gives the same id, from 0xC000 up).
unsigned RegisterWindowMessage(const std::string& name);

// Makes the calling thread's queue a GLib source on the default main context, so that
// g_main_context_iteration (and every toolkit modal loop built on it) serves this thread's
// windows. Each dispatch handles one message; the source may recurse, so a handler that
// opens a modal loop keeps the windows served. WM_QUIT is left in the queue for PeekMessage.
bool AttachQueueToMainContext();
void DetachQueueFromMainContext();

// For the window layer's own modal loops (popup menus, message boxes): serves the calling
// thread once, waiting at most timeoutMs for something to do (extraFd, -1 for none, ends the
// wait too when it can be read). A thread whose queue is attached to the default main context
// gets one iteration of that context, so its other sources (the toolkit's, timers, whatever
// keeps its frames going) run as they do in a toolkit's modal dialog; any other thread gets
// one of its messages dispatched. False once WM_QUIT waits: it stays for the thread's own
// loop, and the modal loop should end.
// False also while modal loops are to end (EndModalLoops).
bool ServeThreadWhileModal(int extraFd, int timeoutMs);

// Any thread: the window layer's modal loops (popup menus, message boxes) of every thread end
// as cancelled within one wait of theirs, and any opened later ends at once, until
// AllowModalLoops. A run or the program that is to end is not held up by a box the user left.
void EndModalLoops();
void AllowModalLoops();
bool ModalLoopsEnding();

// Destroys the calling thread's windows and closes its X connection. Also done when the
// thread ends.
void ShutdownWindowThread();

}  // namespace platform
