#pragma once
// Screen geometry.
#include "platform/window/Window.h"

namespace platform {

struct ScreenSize {
    int width = 0, height = 0;
};
// The size of the primary output (XRandR); the whole X screen when there is none.
ScreenSize PrimaryScreenSize();
// The desktop's work area (_NET_WORKAREA of the current desktop); the primary screen's
// rectangle when the property is absent.
Rect WorkArea();

// From now on every change of the screen's size (a new resolution) reaches `window` as
// WM_DISPLAYCHANGE, posted to it on the calling thread, which must own the window. Returns an
// id for StopWatchingScreenSize; -1 when the display has no size changes to report.
int WatchScreenSize(WindowHandle window);
void StopWatchingScreenSize(int id);

}  // namespace platform
