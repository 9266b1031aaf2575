/*
 * Keeps what the X server shows at the moment of the call: the root window's pixels as a picture,
 * and the window tree as xwininfo prints it. The two are taken one after the other and
 * independently, so one can fail and the other still be written.
 */
#include "tools/soak/SoakEvidence.h"

#include <X11/Xutil.h>

#include <fstream>

#include "tests/support/NotificationDaemon.h"

namespace {

// The composited screen as a binary PPM.
bool WriteScreen(Display* display, const std::string& path) {
    const int width = DisplayWidth(display, 0), height = DisplayHeight(display, 0);
    XImage* image = XGetImage(display, DefaultRootWindow(display), 0, 0, unsigned(width),
                              unsigned(height), AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    std::string bytes = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    bytes.reserve(bytes.size() + size_t(width) * size_t(height) * 3);
    for (int y = 0; y < height; ++y) {
        // PPM wants red, green and blue as one byte each, without padding: the pixel 0x00FF8040
        // becomes FF 80 40.
        for (int x = 0; x < width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            bytes.push_back(char((pixel >> 16) & 0xFF));
            bytes.push_back(char((pixel >> 8) & 0xFF));
            bytes.push_back(char(pixel & 0xFF));
        }
    }
    XDestroyImage(image);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
    return bool(file);
}

}  // namespace

std::vector<std::string> SaveScreenEvidence(GameDesktop& desktop, const std::string& report) {
    std::vector<std::string> written;
    if (desktop.display_ == nullptr || !desktop.xvfb_) return written;
    // The endings are added to the whole report name: "run.txt" gives "run.txt.screen.ppm".
    const std::string screen = report + ".screen.ppm";
    if (WriteScreen(desktop.display_, screen)) written.push_back(screen);
    // Starts as a failure, so the tree is kept only once a status of 0 was reported.
    int status = -1;
    const std::string tree = RunAndCapture({"xwininfo", "-root", "-tree"},
                                           {"DISPLAY=" + desktop.xvfb_->display()}, &status);
    if (status == 0) {
        const std::string windows = report + ".windows.txt";
        std::ofstream(windows, std::ios::binary | std::ios::trunc) << tree;
        written.push_back(windows);
    }
    return written;
}
