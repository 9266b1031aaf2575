#pragma once
// The notification-area icon of the game: an icon docked into the desktop's system tray,
// its right-click menu and double click, and balloons shown as desktop notifications.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/LauncherResources.h"
#include "engine/Singleton.h"

namespace platform {
class TrayIcon;
}
class TrayHostWindow;
class TrayMenu;

// Id of the icon and the callback message the icon's events arrive with at the target window.
inline constexpr int kTrayIconId = 113;
inline constexpr unsigned kTrayCallbackMessage = 32778;  // 0x800A

class CSystemTray : public Singleton<CSystemTray> {
  public:
    CSystemTray();
    ~CSystemTray();

    // Docks the icon (drawn from `icon` at the size the tray offers) with `tooltip`. Its
    // events go to `parent` as kTrayCallbackMessage (wParam the icon id, lParam the mouse
    // message). True when the icon is docked or will dock as soon as a tray appears.
    bool Create(const LauncherResources* launcherResources, TrayHostWindow* parent,
                const std::wstring& tooltip, const std::vector<IconImage>* icon);

    // A desktop notification: summary `title` (cut to 63 characters), body `text` (cut to
    // 255), information icon, 10 seconds. Callers test balloonSupported first. Safe on any
    // thread: each call builds its own message.
    void ShowBalloon(const std::wstring& text, const std::wstring& title);

    // The icon's events: 0 when not for this icon or there is no target window, else 1.
    // A right-button release shows `menu`, unless a menu is open already or the release was
    // posted before the last DropQueuedClicks; a double click sends its first item's command.
    long HandleNotification(unsigned long wParam, long lParam);
    // Main thread, once it was busy (a menu, a tray command): the right-clicks posted until
    // now open no menu.
    void DropQueuedClicks();
    // Called before the menu is shown.
    void PrepareMenu(TrayMenu* menu);

    const LauncherResources* launcherResources = nullptr;  // the launcher's resource table
    std::unique_ptr<platform::TrayIcon> ownWindow;         // the docked icon window
    TrayHostWindow* targetWindow = nullptr;                // receives the menu commands
    TrayMenu* menu = nullptr;                              // set by Application::StartTray
    bool enabled = false;                                  // a tray protocol is available
    bool hidden = true;                                    // not docked at the moment
    bool removed = true;                                   // deleted (or never made)
    bool addPending = false;                               // waiting for a tray to dock into
    bool balloonSupported = false;                         // a notification server is reachable
    int defaultItem = 0;
    bool defaultByPosition = true;
    std::wstring tooltip;

  private:
    bool trackingMenu_ = false;             // main thread: the menu's loop runs
    std::int64_t clicksDroppedBefore_ = 0;  // main thread: monotonic milliseconds
};
