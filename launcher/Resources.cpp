#include "launcher/Resources.h"

#include "engine/Application.h"
#include "launcher/ApplicationIcon.h"

LauncherResources MakeLauncherResources() {
    LauncherResources resources;
    // String 112: the class name of the engine's hidden tray host window.
    resources.trayHostClassName = L"VN_Engine_Q3_2006";
    // Icon 101; also the window icon of the desktop window and the management window.
    for (int size : {16, 32, 48, 64})
        resources.applicationIcon.push_back(DrawApplicationIcon(size));
    resources.drawIcon = DrawApplicationIcon;
    // Menu 113: the tray popup, no check marks, no grey items, no separator.
    resources.trayMenu = {
        {L"Min/Max All", kTrayCommandMinMaxAll},
        {L"Min/Max UI", kTrayCommandMinMaxUi},
        {L"Sound", kTrayCommandSound},
        {L"ZelmoWorks", kTrayCommandMakerWebPage},
        {L"Select Glimmeron", kTrayCommandSelectCharacter},
        {L"Install Gear Pack", kTrayCommandInstallGearPack},
        {L"Exit", kTrayCommandExit},
    };
    // Accelerator table 112: Alt+"?" and Alt+"/" give command 120. No window handles command
    // 120, so the keys have no visible effect.
    resources.accelerators = {{true, L'?', 120}, {true, L'/', 120}};
    return resources;
}
