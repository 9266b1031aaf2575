#pragma once
// Pictures a colour-key window has shown, kept in the X server so that the window can show
// them again without composing or sending a pixel: a looping animation is drawn once and then
// replayed. Only a window shown through a compositor at full alpha keeps pictures; the kept
// ones go with the window, with a change of its size and with DropStoredPicture.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/window/Window.h"

namespace platform {

// Keeps what the window shows now under `key`. `box` (window pixels) holds every shown pixel;
// the rest of the window is transparent. Only the parts of the box that show something are
// kept; `fits` is asked whether the bytes the server would hold for them may be spent. False,
// keeping nothing, when the window cannot keep pictures or `fits` says no.
bool StoreShownPicture(WindowHandle window, std::uint64_t key, const Rect& box,
                       const std::function<bool(std::size_t bytes)>& fits);

// Shows the picture kept under `key`: `clear`, which must hold every pixel the window shows
// now, becomes transparent and the kept picture takes its box. The next PresentPixelsPart sends the
// kept box again from its own picture, as well as its changes. False, showing nothing new, when
// nothing is kept under the key or the window's alpha is no longer full.
bool ShowStoredPicture(WindowHandle window, std::uint64_t key, const Rect& clear);

void DropStoredPicture(WindowHandle window, std::uint64_t key);

}  // namespace platform
