#pragma once
// Size in pixels of the primary screen of the X display named by $DISPLAY.
namespace platform {

// False (outputs untouched) when no display can be opened.
bool PrimaryScreenSize(int* width, int* height);

// Height of the band at the bottom of the screen that docked panels (a taskbar) keep for
// themselves, from the desktop's work area; 0 when there is none or it cannot be read.
int BottomPanelHeight();

}  // namespace platform
