#pragma once
// Pointer, keyboard focus and key state.
#include "platform/window/Window.h"

namespace platform {

// Made while a press on the window is handled: its mouse input (client coordinates relative
// to it) keeps coming to it until every button is up, also outside it. Once the server has
// seen the buttons go up, input goes where the pointer is, even before the release is
// handled. Returns the previous capture window of this thread.
WindowHandle SetCapture(WindowHandle window);
bool ReleaseCapture();
WindowHandle GetCapture();
// Whether a button release for this thread's windows has come and waits to be handled.
bool ButtonReleaseWaiting();

// Keyboard focus: key messages go to the focused window of this process.
WindowHandle SetFocus(WindowHandle window);
WindowHandle GetFocus();
// The window holding the X input focus when it is one of ours, else null.
WindowHandle GetForegroundWindow();
bool SetForegroundWindow(WindowHandle window);

bool GetCursorPos(int* x, int* y);
// The topmost visible window of this process under the screen point (input shape honoured),
// null when none.
WindowHandle WindowFromPoint(int x, int y);

// Current state of a virtual key, read from the server: high bit (0x8000) set while the key
// is down. Held keys stay down through auto-repeat.
short GetKeyState(unsigned virtualKey);

}  // namespace platform
