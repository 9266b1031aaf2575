// The "Assemblix" button: starts the separate authoring tool where its installer recorded it,
// or tells the user where to get it.
#include <sys/stat.h>

#include <string>

#include "engine/BuildSettings.h"
#include "engine/CSystemTray.h"
#include "engine/EngineLock.h"
#include "engine/RegistryRead.h"
#include "engine/ShellOpen.h"
#include "engine/StringHelpers.h"
#include "manager/HelperWindow.h"
#include "manager/ManagerDialogs.h"

// Treats the recorded location as a hint: the program is started, and the method ends there, only
// when the registry value can be read and stat finds the file. If either fails, both routes lead
// to the same advice text.
void HelperWindow::OnLaunchAuthoringTool(wxCommandEvent&) {
    std::wstring location;
    if (ReadRegistryString(L"Software\\ZelmoWorks\\Assemblix", L"Location", location)) {
        const std::wstring program = location + L"/Packforge.exe";
        struct stat status {};
        if (stat(WideToNarrow(program).c_str(), &status) == 0) {
            ShellOpen(program);
            return;
        }
    }
    const std::wstring advice = std::wstring(L"Get the Assemblix at ") +
                                BuildSettings::kMakerWebAddress +
                                L".\nCreate your own Gear, Animations and Collider Packs.";
    {
        // The lock covers the tray balloon and ends with this block, so the notice below opens
        // without it.
        EngineLockGuard lock(EngineLock());
        CSystemTray* tray = CSystemTray::instance;
        if (tray != nullptr && tray->balloonSupported) tray->ShowBalloon(advice, L"Zelmo");
    }
    ShowNotice(this, advice);
}
