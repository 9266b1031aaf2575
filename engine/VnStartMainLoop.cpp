#include "engine/VnStartMainLoop.h"

#include <mutex>

#include "engine/DesktopEngine.h"
#include "platform/window/Input.h"

namespace {

std::mutex mainLoopWakeMutex;
platform::QueueWake mainLoopWake;  // the running main loop's queue, empty outside it

// Without the engine lock: a handler of the engine thread may hold it for a while.
bool QuitRequested() {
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

void WakeMainLoop() {
    std::lock_guard lock(mainLoopWakeMutex);
    mainLoopWake.Wake();
}

int RunMainLoop(const std::vector<AcceleratorResource>& accelerators) {
    {
        std::lock_guard lock(mainLoopWakeMutex);
        mainLoopWake = platform::CurrentQueueWake();
    }
    platform::Message message;
    while (message.message != platform::WM_QUIT) {
        if (platform::PeekMessage(&message) && !TranslateAccelerator(message, accelerators)) {
            platform::DispatchMessage(message);
        }
        if (QuitRequested()) platform::PostQuitMessage(0);
        if (message.message != platform::WM_QUIT) {
            platform::WaitMessage(kMainLoopLongestWaitMilliseconds);
        }
    }
    std::lock_guard lock(mainLoopWakeMutex);
    mainLoopWake = {};
    return int(message.wParam);
}
