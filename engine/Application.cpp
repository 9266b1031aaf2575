/*
 * Brings up the game's tray presence and takes it down again. StartTray goes from the render
 * device check through the host window and the icon to the menus, and stops at the first of the
 * early steps that fails. The tray icon posts its events to the host window, and SendTrayCommand
 * sends commands to that same window, so both need it to exist first. The icon and
 * Character::showBalloon hold plain pointers into this object, which the destructor clears.
 */
#include "engine/Application.h"

#include <cstdio>

#include "characters/Character.h"
#include "engine/DebugLog.h"
#include "engine/StringHelpers.h"
#include "engine/TrayHostMenu.h"
#include "engine/TrayHostWindow.h"
#include "platform/render/DeviceProbe.h"
#include "platform/window/MessageBox.h"
#include "platform/window/MessageLoop.h"

namespace {
constexpr wchar_t kCharacterMenuText[] = L"Select Glimmeron";
}

Application::Application(const LauncherResources* launcher, const VnParameters& startRecord)
    : launcherResources(launcher), params(startRecord) {}

Application::~Application() {
    // The callback captures `this`, so it goes before anything it uses.
    Character::showBalloon = nullptr;
    characterMenu.reset();
    trayMenu.reset();
    // The tray is a member and outlives this body, so it must not keep the address of the deleted
    // menu.
    tray.menu = nullptr;
    trayHostWindow.reset();
}

bool Application::StartTray() {
    std::string missing;
    if (!platform::ProbeRenderDevice(&missing)) {
        LogText(missing);
        platform::MessageBox(nullptr,
                             missing + "\nPlease install the graphics drivers to run this program.",
                             WideToNarrow(params.appName ? params.appName : L""), platform::MB_OK);
        return false;
    }
    // The icon takes the window's handle when it is created, so the window has to come first.
    CreateTrayHostWindow();
    if (!trayHostWindow) return false;
    const std::vector<IconImage>* icon =
        launcherResources != nullptr ? &launcherResources->applicationIcon : nullptr;
    if (!tray.Create(launcherResources, trayHostWindow.get(), params.title ? params.title : L"",
                     icon)) {
        return false;
    }

    trayMenu = std::make_unique<TrayMenu>();
    if (launcherResources != nullptr) {
        for (const MenuItemResource& item : launcherResources->trayMenu) {
            trayMenu->menu->AppendString(unsigned(item.commandId), WideToNarrow(item.text));
        }
    }
    characterMenu = std::make_unique<TrayMenu>();
    for (int i = 0; i < params.characterCount; ++i) {
        const wchar_t* name = params.characters[i].name;
        // The command carries the character's index: the third entry, index 2, gets 32778 + 2 =
        // 32780. A null name still gets its item, with empty text.
        characterMenu->menu->AppendString(unsigned(kTrayCommandFirstCharacter + i),
                                          WideToNarrow(name != nullptr ? name : L""));
    }
    trayMenu->menu->ReplaceWithSubmenu(kTrayCommandSelectCharacter,
                                       WideToNarrow(kCharacterMenuText), characterMenu->menu);
    // Until this is set, clicks on the icon open nothing, so it waits for the finished menu.
    tray.menu = trayMenu.get();
    // Playlists that name packs the user does not have are announced on the icon.
    Character::showBalloon = [this](const std::wstring& text, const std::wstring& title) {
        if (tray.balloonSupported) tray.ShowBalloon(text, title);
    };

    CheckInstalledMarker();
    return true;
}

void Application::CreateTrayHostWindow() {
    std::string className =
        launcherResources != nullptr && launcherResources->trayHostClassName != nullptr
            ? WideToNarrow(launcherResources->trayHostClassName)
            : "";
    trayHostWindow =
        TrayHostWindow::Create(className, WideToNarrow(params.appName ? params.appName : L""));
}

void Application::CheckInstalledMarker() {
    std::string marker = GetExeDirectoryA() + "settings";
    // Opened only to learn whether the marker exists. Removing it keeps the next start from
    // announcing the same pack, and that happens even when no balloon can be shown.
    std::FILE* file = std::fopen(marker.c_str(), "r");
    if (file == nullptr) return;
    std::fclose(file);
    std::remove(marker.c_str());
    if (tray.balloonSupported) tray.ShowBalloon(L"New Gear have been installed", L"Zelmo");
}

void Application::SendTrayCommand(int commandId) {
    // Without a host window the command is dropped silently.
    if (trayHostWindow) {
        platform::SendMessage(trayHostWindow->handle(), platform::WM_COMMAND,
                              platform::MakeWParam(unsigned(commandId), 0), 0);
    }
}
