#pragma once
// Interface tests: a private X server with a compositor, picture fixtures, reading pixels
// back from windows and driving the pointer and keyboard with xdotool.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/XvfbSession.h"

typedef struct _XDisplay Display;

// Xvfb (1024 x 768) plus xcompmgr; DISPLAY points at it for this process.
class CompositedDisplay {
  public:
    CompositedDisplay();
    ~CompositedDisplay();
    bool ok() const { return ok_; }
    const std::string& name() const { return xvfb_.display(); }
    // A connection of the test's own, for reading pixels and window positions.
    Display* display() const { return display_; }

  private:
    XvfbSession xvfb_{{"-screen", "0", "1024x768x24"}};
    std::unique_ptr<ChildProcess> compositor_;
    Display* display_ = nullptr;
    bool ok_ = false;
};

// A unique folder for fixtures, removed with the object; path ends with "/".
class FixtureFolder {
  public:
    FixtureFolder();
    ~FixtureFolder();
    const std::string& path() const { return path_; }
    void Write(const std::string& name, const std::string& text) const;
    // A PNG of one colour 0xAARRGGBB (straight alpha).
    void Png(const std::string& name, int width, int height, std::uint32_t argb) const;
    // "Main.xml" of a main window with the "clusters" and "colliders" tabs, its pictures and
    // "rock.png", a 20x20 collider picture.
    void CatalogueInterface() const;

  private:
    std::string path_;
};

// 0xAARRGGBB of a window pixel as the window holds it (premultiplied).
std::uint32_t WindowPixel(Display* display, unsigned long window, int x, int y);
// Every pixel of the window's rectangle, row by row.
std::vector<std::uint32_t> WindowPixels(Display* display, unsigned long window, int x, int y,
                                        int width, int height);
// Screen position of a window's top-left corner.
void WindowOrigin(Display* display, unsigned long window, int* x, int* y);

// Runs xdotool with the arguments on the display; true when it exited with 0.
bool Xdotool(const std::string& display, const std::vector<std::string>& args);
