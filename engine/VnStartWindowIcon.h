#pragma once
// The launcher's icon 101 as the icon of a window: every image of it goes into the window's
// _NET_WM_ICON, so the desktop picks the size it shows.
#include "engine/LauncherResources.h"
#include "platform/window/Window.h"

// On the thread that owns the window; false when the window has no X window or the table no
// icon.
bool SetApplicationIcon(platform::WindowHandle window, const LauncherResources* resources);
