/*
 * Gives interface tests a composited X display of their own, a temporary folder of picture and XML
 * fixtures, and helpers that read pixels back and send input through xdotool. A test checks ok()
 * on the display before using it, writes its fixtures, drives the program and then compares window
 * pixels. The pixel readers work over an Xlib connection, while xdotool runs as a separate process
 * that finds the server through DISPLAY.
 */
#include "tests/support/InterfaceTestSupport.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

// Each early return leaves ok_ false, so ok() covers the server, the connection and the compositor
// together.
CompositedDisplay::CompositedDisplay() {
    if (!xvfb_.ok()) return;
    setenv("DISPLAY", xvfb_.display().c_str(), 1);
    display_ = XOpenDisplay(xvfb_.display().c_str());
    if (display_ == nullptr) return;
    compositor_ = std::make_unique<ChildProcess>(std::vector<std::string>{"xcompmgr"},
                                                 std::vector<std::string>{"DISPLAY=" + name()});
    // A compositing manager owns this selection for screen 0 while it runs, so an owner shows that
    // xcompmgr has taken over. The loop below asks up to 500 times, 10 ms apart, about 5 seconds
    // in all.
    const Atom selection = XInternAtom(display_, "_NET_WM_CM_S0", False);
    for (int i = 0; i < 500; ++i) {
        if (XGetSelectionOwner(display_, selection) != None) {
            ok_ = true;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The compositor and the connection go before the server they use: xvfb_ is declared first, so it
// is destroyed last, after this body.
CompositedDisplay::~CompositedDisplay() {
    compositor_.reset();
    if (display_ != nullptr) XCloseDisplay(display_);
}

FixtureFolder::FixtureFolder() {
    // The process id keeps parallel test programs apart, the counter keeps folders within one
    // process apart.
    static std::atomic<int> counter{0};
    path_ = (std::filesystem::temp_directory_path() /
             ("glim_gui_" + std::to_string(getpid()) + "_" + std::to_string(counter++)))
                .string() +
            "/";
    std::filesystem::create_directories(path_);
}

FixtureFolder::~FixtureFolder() {
    // With an error code remove_all reports a failure there instead of throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void FixtureFolder::Write(const std::string& name, const std::string& text) const {
    std::ofstream(path_ + name) << text;
}

void FixtureFolder::CatalogueInterface() const {
    Png("main.png", 400, 300, 0xFF808080);
    Png("tab.png", 200, 120, 0xFF3050A0);
    Png("rock.png", 20, 20, 0xFF404040);
    Write("Main.xml", R"(<window image="main.png" x="100" y="100">
        <element type="tabbedlist" x="20" y="20" images="tab.png|tab.png"
          tabs="0,0,60,20|60,0,60,20" action="clusters|colliders" listx="10" listy="30"
          listwidth="180" listheight="64"/></window>)");
}

void FixtureFolder::Png(const std::string& name, int width, int height, std::uint32_t argb) const {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    // SOURCE stores the colour with its alpha as given instead of blending it over the surface.
    // For 0x80FF0000 the call below gets red 1.0 and alpha 128/255, about 0.5.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                          (argb & 0xFF) / 255.0, (argb >> 24) / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_write_to_png(surface, (path_ + name).c_str());
    cairo_surface_destroy(surface);
}

// The pixel at (column, row) of the rectangle is at index row * width + column. The result is
// empty when the window is not viewable or the rectangle leaves it; the bounds are checked first
// because XGetImage answers such a rectangle with an X error.
std::vector<std::uint32_t> WindowPixels(Display* display, unsigned long window, int x, int y,
                                        int width, int height) {
    std::vector<std::uint32_t> pixels;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable ||
        x < 0 || y < 0 || x + width > attributes.width || y + height > attributes.height)
        return pixels;
    XImage* image = XGetImage(display, window, x, y, width, height, AllPlanes, ZPixmap);
    if (image == nullptr) return pixels;
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            std::uint32_t value = static_cast<std::uint32_t>(XGetPixel(image, column, row));
            // Only a 32-bit window holds alpha; others are made opaque, so 0x00808080 reads as
            // 0xFF808080.
            if (image->depth != 32) value |= 0xFF000000u;
            pixels.push_back(value);
        }
    }
    XDestroyImage(image);
    return pixels;
}

// 0 stands for a failed read as well as for a fully transparent pixel.
std::uint32_t WindowPixel(Display* display, unsigned long window, int x, int y) {
    const auto pixels = WindowPixels(display, window, x, y, 1, 1);
    return pixels.empty() ? 0 : pixels[0];
}

void WindowOrigin(Display* display, unsigned long window, int* x, int* y) {
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, x, y, &child);
}

bool Xdotool(const std::string& display, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess process(argv, {"DISPLAY=" + display});
    return process.Wait(20000) == 0;
}
