#pragma once
// An icon docked into the desktop's system tray with the XEmbed tray protocol. It keeps its
// own X connection and a thread that serves it: the icon is drawn at the size the tray
// gives, docks as soon as a tray appears and again whenever the tray is restarted, and
// reports the mouse to a handler (called on the icon's thread).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct TrayIconImage {
    int size = 0;                       // square
    std::vector<std::uint32_t> pixels;  // ARGB, straight alpha, top row first
};

enum class TrayMouseEvent {
    LeftButtonDown,
    LeftButtonUp,
    LeftButtonDoubleClick,  // the second press of a double click, in place of its press
    RightButtonDown,
    RightButtonUp,
};

// Draws the icon at exactly size x size pixels.
using TrayIconPainter = std::function<TrayIconImage(int size)>;

// rootX, rootY: the pointer on the screen.
using TrayMouseHandler = std::function<void(TrayMouseEvent event, int rootX, int rootY)>;

class TrayIcon {
  public:
    // Connects to `displayName` (empty: $DISPLAY), makes the icon window and starts docking.
    // Null when the display cannot be opened. With a painter the icon is drawn at the size
    // the tray gives it (once per size, on the icon's thread); otherwise the nearest of the
    // images is scaled.
    static std::unique_ptr<TrayIcon> Create(const std::string& displayName,
                                            std::vector<TrayIconImage> images,
                                            const std::string& tooltip, TrayMouseHandler handler,
                                            TrayIconPainter painter = {});
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    bool Docked() const;
    // True when a tray owned the selection at the last look (docked or docking).
    bool TrayPresent() const;
    // The icon's X window id.
    unsigned long NativeWindow() const;

    struct State;

  private:
    explicit TrayIcon(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace platform
