#include "engine/EngineThreadProc.h"

#include <algorithm>
#include <cmath>

#include "engine/DesktopEngine.h"
#include "engine/EngineLock.h"
#include "engine/EngineThread.h"
#include "engine/FramePacing.h"
#include "engine/SoundManager.h"
#include "engine/ToolkitHost.h"
#include "platform/crash/CrashHandler.h"
#include "platform/system/HeapTrim.h"
#include "platform/window/MessageLoop.h"
#include "platform/window/NativeX11.h"

namespace {

// Toolkit work served per idle pass, so that a busy toolkit cannot starve the frames.
constexpr int kToolkitDispatchesPerPass = 64;
// The shortest pause after a pass; messages and toolkit events end it early.
constexpr int kMinimumPauseMs = 4;

// Until the pacing gate opens again, so the thread sleeps through the passes it would skip.
int PauseMs() {
    const double due = SecondsUntilFrameDue(ProcessPacingState(), ProcessFrameTimer());
    return std::max(kMinimumPauseMs, int(std::ceil(due * 1000.0)));
}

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
    // The character, the interface and the sounds are loaded: what loading freed goes back.
    platform::ReleaseFreeHeap();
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
        ToolkitHost::WaitForWork(PauseMs());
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
