#include "engine/DesktopEngine.h"

#include "engine/EngineLock.h"
#include "engine/EngineThread.h"
#include "engine/FramePacing.h"
#include "engine/StringHelpers.h"

DesktopEngine::DesktopEngine(const LauncherResources* instance) : launcherResources(instance) {}

DesktopEngine::~DesktopEngine() {}

std::string DesktopEngine::DataPathA() const {
    return WideToNarrow(dataFolderPath) + selectedName + "/";
}

std::wstring DesktopEngine::DataPathW() const {
    return dataFolderPath + NarrowToWide(selectedName) + L"/";
}

void DesktopEngine::RequestRestore() {
    EngineLockGuard hold(EngineLock());
    if (fadingOut) return;
    restoring = true;
    if (minimisedKeepRunning) keepAlpha = true;
}

void DesktopEngine::RequestMinimize() {
    EngineLockGuard hold(EngineLock());
    if (restoring) return;
    fadingOut = true;
    minimisedKeepRunning = true;
    keepAlpha = true;
    uiOnly = false;
}

void DesktopEngine::ToggleMinimize() {
    EngineLockGuard hold(EngineLock());
    if (!running) return;
    if (minimisedKeepRunning) {
        RequestRestore();
    } else {
        RequestMinimize();
    }
}

void DesktopEngine::FadeStep() { ::FadeStep(*this, animationStep); }

bool DesktopEngine::PaceFrame() {
    PacedStep paced = ::PaceFrame(ProcessPacingState(), ProcessFrameTimer());
    if (!paced.run) return false;
    animationStep = paced.animationStep;
    FadeStep();
    return true;
}
