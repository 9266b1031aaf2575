#pragma once
// The desktop window: one layered, topmost, borderless window of class
// platform::kDesktopWindowClass (the file hand-over finds the running game's window by it)
// on the engine thread that shows the character. White is its colour key and the whole
// window shares one alpha; its input shape covers only the character's pixels, so the
// desktop around the character stays clickable. It is the receiving end of the file
// hand-over from a second start of the program, and it hears of changes of the screen's size.
#include <memory>

#include "engine/RendererDesktopWindow.h"
#include "platform/window/Messages.h"
#include "platform/window/Window.h"

class DesktopWindow {
  public:
    // Registers the class and creates the window at (-400, -400) with the given size, hidden,
    // with alpha 0. Use Create; a failed class registration gives no window.
    static std::unique_ptr<DesktopWindow> Create(int width, int height);
    // Destroys the window and unregisters the class.
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    platform::WindowHandle Handle() const { return window_; }
    // The window as the renderer sizes, moves and paints it.
    RendererWindow* ForRenderer() { return rendererWindow_.get(); }

  private:
    DesktopWindow() = default;
    // Takes install-file requests sent to this window and hands the validated path to the
    // window procedure as WM_COPYDATA.
    void ListenForInstallFileRequests();

    platform::WindowHandle window_ = nullptr;
    std::unique_ptr<RendererDesktopWindow> rendererWindow_;
    int filterId_ = -1;
    int screenWatchId_ = -1;
};

// The desktop window's procedure (engine thread; every message is handled under EngineLock,
// which the character's menu lets go of while it is open).
platform::LResult DesktopWindowProc(platform::WindowHandle window, unsigned message,
                                    platform::WParam wParam, platform::LParam lParam);
