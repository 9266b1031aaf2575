#include "engine/VnStartMainLoop.h"

#include <chrono>
#include <thread>

#include "engine/DesktopEngine.h"
#include "engine/EngineLock.h"
#include "platform/window/Input.h"

namespace {

bool QuitRequested() {
    EngineLockGuard hold(EngineLock());
    return DesktopEngine::instance != nullptr && DesktopEngine::instance->quitRequest;
}

}  // namespace

bool TranslateAccelerator(const platform::Message& message,
                          const std::vector<AcceleratorResource>& accelerators) {
    // The window layer delivers typed characters as WM_CHAR itself; nothing to translate.
    if (message.message != platform::WM_CHAR || message.window == nullptr) return false;
    const bool altDown = (platform::GetKeyState(platform::VK_MENU) & 0x8000) != 0;
    for (const AcceleratorResource& entry : accelerators) {
        if (entry.alt == altDown && platform::WParam(entry.character) == message.wParam) {
            platform::SendMessage(message.window, platform::WM_COMMAND,
                                  platform::MakeWParam(unsigned(entry.commandId), 1), 0);
            return true;
        }
    }
    return false;
}

int RunMainLoop(const std::vector<AcceleratorResource>& accelerators) {
    platform::Message message;
    while (message.message != platform::WM_QUIT) {
        if (platform::PeekMessage(&message) && !TranslateAccelerator(message, accelerators)) {
            platform::DispatchMessage(message);
        }
        if (QuitRequested()) platform::PostQuitMessage(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(kMainLoopPassMilliseconds));
    }
    return int(message.wParam);
}
