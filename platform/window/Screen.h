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

}  // namespace platform
