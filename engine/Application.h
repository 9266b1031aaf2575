#pragma once
// The start-up object of one VnStart call: the launcher's resources, a copy of the start
// record, the tray icon, the hidden tray host window and the tray menu with its character
// submenu. Lives in VnStart's frame on the main thread.
#include <memory>

#include "engine/CSystemTray.h"
#include "engine/LauncherResources.h"
#include "engine/Singleton.h"
#include "engine/StartRecord.h"

class TrayHostWindow;
class TrayMenu;

// Commands of the tray host window (menu 113 of the launcher and the character submenu).
enum TrayCommand : int {
    kTrayCommandMinMaxAll = 32773,
    kTrayCommandMinMaxUi = 32774,
    kTrayCommandSelectCharacter = 32775,  // replaced by the character submenu
    kTrayCommandSound = 32776,
    kTrayCommandInstallGearPack = 32777,
    kTrayCommandFirstCharacter = 32778,  // + index in the character table
    kTrayCommandMakerWebPage = 57664,
    kTrayCommandExit = 57665,
};

class Application : public Singleton<Application> {
  public:
    // Copies the record (the strings it points to stay the launcher's).
    Application(const LauncherResources* launcherResources, const VnParameters& params);
    // Destroys the character menu, the tray menu, the tray host window, then the icon.
    ~Application();

    // Checks the render device, makes the tray host window, docks the icon, builds the tray
    // menu with one item per character and announces an installed pack. False (after a
    // message box naming what is missing) when the render device cannot be made. A missing
    // tray does not fail: the icon docks as soon as one appears.
    bool StartTray();
    void CreateTrayHostWindow();
    // Deletes the installed-pack marker ("settings" in the executable's folder) and shows
    // "New Gear have been installed" when it was there.
    void CheckInstalledMarker();
    // Runs a tray command synchronously on the main thread, as choosing it in the tray menu
    // does (VnStart sends kTrayCommandMinMaxAll to start the engine thread).
    void SendTrayCommand(int commandId);

    const LauncherResources* launcherResources;  // the launcher's resource table
    std::unique_ptr<TrayHostWindow> trayHostWindow;
    CSystemTray tray;
    std::unique_ptr<TrayMenu> trayMenu;
    std::unique_ptr<TrayMenu> characterMenu;
    VnParameters params;
};
