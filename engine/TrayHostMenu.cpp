#include "engine/TrayHostMenu.h"

#include "engine/Application.h"
#include "engine/DesktopEngine.h"
#include "engine/EngineLock.h"
#include "engine/SoundManager.h"

void MarkTrayMenu(platform::Menu& menu) {
    EngineLockGuard hold(EngineLock());
    DesktopEngine* engine = DesktopEngine::instance;
    SoundManager* sound = SoundManager::instance;
    bool running = engine != nullptr && engine->running;
    // Checked while the character is on the screen: after the interface's "Hide" the engine
    // still runs, but nothing shows.
    menu.SetChecked(kTrayCommandMinMaxAll, running && !HiddenWhileRunning(*engine));
    menu.SetChecked(kTrayCommandSound, sound != nullptr && !sound->IsMuted());
    menu.SetChecked(kTrayCommandMinMaxUi, running && engine->minimisedKeepRunning);
    menu.SetGrayed(kTrayCommandMinMaxUi, !running);
}
