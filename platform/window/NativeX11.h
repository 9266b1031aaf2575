#pragma once
// The X11 side of the window layer, for code that speaks X protocols of its own (tray icon
// embedding, the file hand-over between processes).
#include <functional>

#include "platform/window/Window.h"

typedef struct _XDisplay Display;
typedef union _XEvent XEvent;

namespace platform {

using XWindowId = unsigned long;

// The calling thread's connection (opened on first use); null when no display is available.
Display* ThreadDisplay();
// The X window of one of this thread's windows; 0 for message-only windows.
XWindowId NativeWindow(WindowHandle window);

// Called for every X event of the calling thread's connection before the window layer looks
// at it; return true to consume the event. Events for windows that are not ours reach only
// the filters. Returns an id for RemoveXEventFilter. Our windows already select exposure,
// button, motion, key, focus, structure and property events (ClientMessages always arrive):
// do not call XSelectInput on them, it would replace that mask.
int AddXEventFilter(std::function<bool(XEvent& event)> filter);
void RemoveXEventFilter(int id);

// A top-level window on the display (any process) whose WM_CLASS class is className and
// that has no title (no WM_NAME or an empty one); 0 when none.
XWindowId FindTopLevelWindow(Display* display, const char* className);

// Installs the process-wide X error handler: errors on our connections (a window gone while
// we talk to it) are logged and ignored; other errors go to the handler that was installed
// before (the toolkit's). Call at start-up and again after the toolkit started.
// Also installs the handler of a lost connection (the X server went away, on any of the
// process's connections): it logs, calls the hook given to SetConnectionLostHook and ends the
// process with kConnectionLostExitStatus. It never returns to Xlib, whose own handler would
// end the process through its exit handlers while other threads still draw.
void InstallXErrorHandler();

inline constexpr int kConnectionLostExitStatus = 3;
// The hook saves what needs no display; it runs on the thread that met the loss, inside Xlib
// (its own connection unusable), perhaps on several threads at once.
void SetConnectionLostHook(void (*hook)());

}  // namespace platform
