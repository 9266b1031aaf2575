#pragma once
// The widget toolkit on the engine thread. It is started once per process (a second start
// crashes it) with a plain application object and an activated event loop whose own run is
// never used: the engine thread serves it by iterating the default GLib main context, which
// also carries the engine thread's own windows. It is cleaned up once, on the same thread.
namespace ToolkitHost {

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

// Any thread: asks the engine thread to end the toolkit's modal dialogs (cancelled), so that
// a run blocked in one can end.
void RequestEndModals();

// Engine thread: ends the toolkit's modal dialogs now (cancelled).
void EndModals();

// Engine thread, once at its end.
void CleanUp();

}  // namespace ToolkitHost
