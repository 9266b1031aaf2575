#pragma once
// The small text window shown next to the tray icon while the pointer rests on it.
#include <X11/Xlib.h>

#include <string>

namespace platform {

class TrayTooltip {
  public:
    TrayTooltip(Display* display, const std::string& text);
    ~TrayTooltip();
    TrayTooltip(const TrayTooltip&) = delete;
    TrayTooltip& operator=(const TrayTooltip&) = delete;

    // Near the pointer at (rootX, rootY), kept on the screen.
    void Show(int rootX, int rootY);
    void Hide();
    void Paint();
    Window window() const { return window_; }

  private:
    Display* display_;
    std::string text_;
    Window window_ = None;
    int width_ = 1;
    int height_ = 1;
    bool shown_ = false;
};

}  // namespace platform
