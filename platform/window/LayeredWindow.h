#pragma once
// Layered windows: windows whose pixels are partly transparent to the eye and to the mouse.
//
// With a compositing manager (an owner of _NET_WM_CM_S<screen> when the window is created)
// the window uses a 32-bit ARGB visual and shows real partial transparency. Without one the
// window is cut with an XShape bounding mask (alpha below 128 is cut, the rest is opaque).
// In both cases the input shape covers only visible pixels, so clicks on transparent
// pixels reach whatever lies below.
#include <cstdint>

#include "platform/graphics/Surface.h"
#include "platform/window/Window.h"

namespace platform {

// For a LayeredKind::ColourKey window: pixels equal to colourKey (0x00RRGGBB, e.g. 0xFFFFFF
// for white) are fully transparent; every other pixel is shown with the one alpha (0 makes
// the whole window invisible and click-through). Applies to what PresentPixels shows, now
// and later.
bool SetLayeredAttributes(WindowHandle window, std::uint32_t colourKey, std::uint8_t alpha);

// For a LayeredKind::PerPixel window: moves the window to (x, y), gives it the size width x
// height and shows that rectangle of source taken at (sourceX, sourceY). source holds
// premultiplied BGRA; every pixel is further multiplied by constantAlpha / 255.
bool UpdateLayeredWindow(WindowHandle window, int x, int y, int width, int height,
                         const Surface& source, int sourceX, int sourceY,
                         std::uint8_t constantAlpha);

// True when a compositing manager runs on the calling thread's display.
bool CompositorRunning();

}  // namespace platform
