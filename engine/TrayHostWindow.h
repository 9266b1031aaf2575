#pragma once
// The hidden window that receives the tray icon's events and carries out the tray commands on
// the main thread. It has no X window of its own: nothing of it is ever shown.
#include <memory>
#include <string>

#include "platform/window/Window.h"

// Posted to the tray host window by the engine thread once the pack dialog chose a file;
// lParam owns a heap std::string with the path.
inline constexpr unsigned kTrayInstallPathChosen = platform::WM_APP + 1;

class TrayHostWindow {
  public:
    // Registers the class `className` and makes the window titled `title`. Null (and a log
    // line) when either fails.
    static std::unique_ptr<TrayHostWindow> Create(const std::string& className,
                                                  const std::string& title);
    // Destroys the window (which posts the quit message) and unregisters the class.
    ~TrayHostWindow();
    TrayHostWindow(const TrayHostWindow&) = delete;
    TrayHostWindow& operator=(const TrayHostWindow&) = delete;

    platform::WindowHandle handle() const { return handle_; }

  private:
    TrayHostWindow(platform::WindowHandle handle, std::string className)
        : handle_(handle), className_(std::move(className)) {}

    platform::WindowHandle handle_;
    std::string className_;
};

platform::LResult TrayHostWndProc(platform::WindowHandle window, unsigned message,
                                  platform::WParam wParam, platform::LParam lParam);
