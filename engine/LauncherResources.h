#pragma once
// The resources the launcher carries and the engine loads through it (in place of an
// instance handle): string 112, icon 101, menu 113 and accelerator table 112.
#include <cstdint>
#include <functional>
#include <vector>

struct IconImage {
    int size = 0;                       // square: size x size pixels
    std::vector<std::uint32_t> pixels;  // ARGB, straight alpha, row 0 at the top
};

struct MenuItemResource {
    const wchar_t* text;
    int commandId;
};

struct AcceleratorResource {
    bool alt;
    wchar_t character;  // a character code, not a virtual key
    int commandId;
};

struct LauncherResources {
    const wchar_t* trayHostClassName;        // string 112
    std::vector<IconImage> applicationIcon;  // icon 101: 16, 32, 48 and 64 pixels
    // Icon 101 drawn at any size, for the tray, which asks for a size of its own.
    std::function<IconImage(int size)> drawIcon;
    std::vector<MenuItemResource> trayMenu;         // menu 113, its one popup's items in order
    std::vector<AcceleratorResource> accelerators;  // accelerator table 112

    // The image of icon 101 closest to the wanted size (the next larger one, else the largest).
    const IconImage* IconForSize(int wanted) const;
};
