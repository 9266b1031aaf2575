#include "engine/EngineThreadProc.h"

#include <chrono>
#include <thread>

#include "engine/DesktopEngine.h"
#include "engine/EngineLock.h"
#include "engine/EngineThread.h"
#include "engine/SoundManager.h"
#include "engine/ToolkitHost.h"
#include "platform/crash/CrashHandler.h"
#include "platform/window/MessageLoop.h"
#include "platform/window/NativeX11.h"

namespace {

// Toolkit work served per idle pass, so that a busy toolkit cannot starve the frames.
constexpr int kToolkitDispatchesPerPass = 64;

}  // namespace

void EngineThreadStart() {
    platform::PrepareThreadForCrashReports();
    ToolkitHost::Start();
    platform::InstallXErrorHandler();
    platform::AttachQueueToMainContext();
}

unsigned EngineThreadProc(void*) {
    DesktopEngine* engine = DesktopEngine::instance;
    {
        EngineLockGuard hold(EngineLock());
        engine->restoring = true;
        engine->ThreadStartup();
        if (engine->sound) engine->sound->PlayIntro();
    }
    for (;;) {
        platform::Message message;
        if (platform::PeekMessage(&message)) {
            if (message.message == platform::WM_QUIT) break;
            platform::DispatchMessage(message);
            continue;
        }
        for (int i = 0; i < kToolkitDispatchesPerPass && ToolkitHost::Pump(); ++i) {
        }
        {
            EngineLockGuard hold(EngineLock());
            if (engine->exitRequest) break;
            engine->Frame();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    engine->thread->MarkStopping();
    {
        EngineLockGuard hold(EngineLock());
        engine->exitRequest = false;
        engine->DestroyWindow();
    }
    return 0;
}

void EngineThreadEnd() {
    platform::DetachQueueFromMainContext();
    platform::ShutdownWindowThread();
    ToolkitHost::CleanUp();
}
