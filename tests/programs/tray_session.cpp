// Runs the tray the way the game's start-up does, without the engine: an Application with a
// small resource table and three characters, its tray started, and a main loop of one message
// per 10 ms pass. It prints "icon <X window id>" once the tray is up and "command <id>" for
// every command that reaches the tray host window, and exits with the quit code.
#include <cstdio>
#include <thread>

#include "engine/Application.h"
#include "engine/DebugLog.h"
#include "engine/TrayHostWindow.h"
#include "platform/desktop/TrayIcon.h"
#include "platform/window/MessageLoop.h"

namespace {

IconImage SolidIcon(int size, std::uint32_t argb) {
    return {size, std::vector<std::uint32_t>(size_t(size) * size_t(size), argb)};
}

}  // namespace

int main() {
    OpenDebugLog();
    LauncherResources resources;
    resources.trayHostClassName = L"VN_Engine_Q3_2006";
    resources.applicationIcon = {SolidIcon(16, 0xFF2080FF), SolidIcon(32, 0xFF2080FF)};
    resources.trayMenu = {
        {L"Min/Max All", 32773}, {L"Min/Max UI", 32774},       {L"Sound", 32776},
        {L"ZelmoWorks", 57664},  {L"Select Glimmeron", 32775}, {L"Install Gear Pack", 32777},
        {L"Exit", 57665}};
    const CharacterParams characters[] = {
        {L"Pip", L"Pip/Model/Pip.x", nullptr, nullptr, 0, 0, 0, 0},
        {L"Bramble", L"Bramble/Model/Bramble.x", nullptr, nullptr, 0, 0, 0, 0},
        {L"Nova", L"Nova/Model/Nova.x", nullptr, nullptr, 0, 0, 0, 0},
    };
    VnParameters params{L"Glimmerons",    L"Glimmerons", L"Glimmerons!", L"Glimmerons/",
                        L"UI/Glimmeron/", false,         true,           3,
                        characters};

    Application application(&resources, params);
    if (!application.StartTray()) return 2;
    std::printf("icon %lu\n", application.tray.ownWindow->NativeWindow());
    std::fflush(stdout);

    platform::WindowHandle host = application.trayHostWindow->handle();
    int exitCode = 0;
    for (;;) {
        platform::Message message;
        if (platform::PeekMessage(&message)) {
            if (message.message == platform::WM_QUIT) {
                exitCode = int(message.wParam);
                break;
            }
            if (message.window == host && message.message == platform::WM_COMMAND) {
                std::printf("command %u\n", platform::LoWord(message.wParam));
                std::fflush(stdout);
            }
            platform::DispatchMessage(message);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    CloseDebugLog();
    return exitCode;
}
