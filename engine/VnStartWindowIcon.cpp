/*
 * Packs the images of the launcher's icon into one array and stores it as a property of the X
 * window, replacing an icon set before.
 */
#include "engine/VnStartWindowIcon.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <vector>

#include "platform/window/NativeX11.h"

bool SetApplicationIcon(platform::WindowHandle window, const LauncherResources* resources) {
    Display* display = platform::ThreadDisplay();
    const platform::XWindowId native = platform::NativeWindow(window);
    if (display == nullptr || native == 0 || resources == nullptr ||
        resources->applicationIcon.empty()) {
        return false;
    }
    // Width, height, then the rows of ARGB pixels, for each image; format 32 means longs.
    std::vector<long> data;
    for (const IconImage& image : resources->applicationIcon) {
        // One size serves as width and height, and a reader finds the next image by skipping width
        // times height values: size 16 must come with 256 pixels and takes 258 longs.
        data.push_back(image.size);
        data.push_back(image.size);
        for (std::uint32_t pixel : image.pixels) data.push_back(long(pixel));
    }
    XChangeProperty(display, native, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(data.data()),
                    int(data.size()));
    XFlush(display);
    return true;
}
