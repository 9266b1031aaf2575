#include "engine/DesktopEngine.h"

#include <chrono>
#include <thread>

#include "characters/Character.h"
#include "characters/SegBehavior.h"
#include "engine/DebugLog.h"
#include "engine/DesktopWindow.h"
#include "engine/EngineLock.h"
#include "engine/EngineThread.h"
#include "engine/EngineThreadProc.h"
#include "engine/FramePacing.h"
#include "engine/Renderer.h"
#include "engine/SoundManager.h"
#include "engine/SoundsXml.h"
#include "engine/StringHelpers.h"
#include "engine/ToolkitHost.h"
#include "engine/VnStartMainLoop.h"
#include "interface/GdiComponents.h"
#include "interface/GdiWindow.h"
#include "platform/window/Menu.h"
#include "platform/window/MessageLoop.h"

namespace {

using std::chrono::milliseconds;

// A shutdown whose run did not end in time closes the toolkit's modal dialogs and waits this
// much longer before it leaves the engine's objects to the engine thread.
constexpr milliseconds kShutdownGraceAfterModals{10000};
constexpr milliseconds kThreadEndWait{10000};
// How long the files of an abandoned run wait for the engine lock.
constexpr milliseconds kSaveLockWait{2000};
constexpr milliseconds kSaveLockRetry{10};

}  // namespace

DesktopEngine::DesktopEngine(const LauncherResources* instance) : launcherResources(instance) {}

DesktopEngine::~DesktopEngine() {
    // Normally VnStart has shut the engine thread down already.
    Shutdown();
    ReleaseAll();
    // An engine thread that never ended keeps using this object and the engine's objects:
    // they are let go, not destroyed.
    if (threadAbandoned_) {
        static_cast<void>(thread.release());
        static_cast<void>(gdi.release());
        static_cast<void>(character.release());
        static_cast<void>(renderer.release());
        static_cast<void>(sound.release());
    }
}

bool DesktopEngine::Init(const VnParameters& params) {
    dataFolderPath = GetExeDirectoryW() + (params.dataFolder ? params.dataFolder : L"");
    characterInfos = MakeCharacterInfos(params, dataFolderPath);
    physicsSkinning = params.physicsSkinning;
    sound = std::make_unique<SoundManager>();
    renderer = std::make_unique<Renderer>();
    std::string interfaceFolder =
        WideToNarrow(dataFolderPath) + (params.uiFolder ? WideToNarrow(params.uiFolder) : "");
    gdi = std::make_unique<GdiComponents>(interfaceFolder);
    for (const CharacterInfo& info : characterInfos) {
        gdi->AddToCharacterList(info.name, !info.modelPath.empty());
    }

    {
        EngineLockGuard hold(EngineLock());
        sound->Init();
        sound->SetMasterVolume(0);
        sound->SetMuted(false);
    }
    gdi->PlayIntro();
    // Played once per process: its pictures and window go.
    gdi->ReleaseIntroWindow();
    std::string chosen = gdi->RunCharacterSelect();

    for (const CharacterInfo& info : characterInfos) {
        if (info.name != chosen) continue;
        selectedName = info.name;
        LoadSoundsXml();
        renderer->SetRenderScale(info.size);
        if (!renderer->InitDirect3D()) LogText("No render device: the character is not drawn");
        MakeCharacter(info);
        renderer->ReleaseFromCurrentThread();
        break;
    }
    if (!character) LogText("The chosen character is not in the character table: " + chosen);

    {
        EngineLockGuard hold(EngineLock());
        sound->Release();
    }
    return character != nullptr;
}

void DesktopEngine::MakeCharacter(const CharacterInfo& info) {
    auto made = std::make_unique<Character>(info.modelPath, info.animationXml, info.ragdollXml,
                                            info.yawDegrees, info.marginX, info.marginY);
    EngineLockGuard hold(EngineLock());
    character = std::move(made);
    // Collider windows stand in the new character's physics world.
    if (gdi) gdi->SetObstacleRagdoll(character->ragdoll.get());
    renderer->UpdateView();
    renderer->LoadCharacterColorTexture(L"");
}

std::string DesktopEngine::DataPathA() const {
    return WideToNarrow(dataFolderPath) + selectedName + "/";
}

std::wstring DesktopEngine::DataPathW() const {
    return dataFolderPath + NarrowToWide(selectedName) + L"/";
}

void DesktopEngine::LoadSoundsXml() {
    EngineLockGuard hold(EngineLock());
    if (sound) ReadSoundsXml(*sound, DataPathA());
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

void DesktopEngine::RequestQuit() {
    quitRequest = true;
    // A menu or box open on the main thread (the tray's) would keep its loop from seeing it.
    platform::EndModalLoops();
    WakeMainLoop();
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

void DesktopEngine::Minimize(bool uiOnlyRequested) {
    EngineLockGuard hold(EngineLock());
    if (restoring) return;
    if (sound) sound->PlayOutro();
    fadingOut = true;
    minimisedKeepRunning = false;
    keepAlpha = false;
    if (uiOnlyRequested) uiOnly = true;
}

void DesktopEngine::ToggleThread() {
    // Each "Min/Max All" asks for the opposite of what the one before it asked for, and the
    // last one wins: one that comes while the run still fades out (the wait of the one before
    // may end first on a slow machine) brings the character back instead of stopping again.
    bool stop;
    {
        EngineLockGuard hold(EngineLock());
        // Hidden by the interface's "Hide": the click brings everything back, as the unchecked
        // mark promised.
        if (running && HiddenWhileRunning(*this)) {
            LogText("Min/Max All: everything hidden by Hide shows again");
            fadingOut = false;
            RequestRestore();
            return;
        }
        if (running && fadingOut && !minimisedKeepRunning && !exitRequest) {
            LogText("Min/Max All while the character fades out: it shows again");
            fadingOut = false;
            RequestRestore();
            // The stop is withdrawn: the run's menus and boxes may open again.
            if (!quitRequest) platform::AllowModalLoops();
            return;
        }
        // A run whose fade-out has ended is leaving: this one starts the next run after it.
        stop = running && !exitRequest;
    }
    RunState state = thread ? thread->State() : RunState::Stopped;
    if (stop || state == RunState::Starting) {
        // A run still starting stops once its start-up is over.
        LogText(stop ? "Min/Max All: the character fades out and the engine stops"
                     : "Min/Max All while the engine is starting: it stops once started");
        StopEngineThread(kStopWaitMilliseconds);
        return;
    }
    // A run tearing down ends shortly; the new one starts after it.
    if (state != RunState::Stopped && !thread->WaitRunEnded(milliseconds(kStopWaitMilliseconds))) {
        LogText("Min/Max All while the engine is still stopping: ignored");
        return;
    }
    LogText("Min/Max All: the engine starts");
    StartEngineThread();
}

void DesktopEngine::StartEngineThread() {
    if (!thread) {
        thread = std::make_unique<EngineThread>(EngineThread::Procedures{
            [] { EngineThreadStart(); },
            [] { EngineThreadProc(nullptr); },
            [] { EngineThreadEnd(); },
        });
    }
    // A stop asked while no run was left (a quit, a switch after "Min/Max All") left the
    // modal loops ended: the new run's may open.
    platform::AllowModalLoops();
    thread->StartRun();
}

bool DesktopEngine::StopEngineThread(int timeoutMs) {
    if (!thread) return true;
    thread->WaitWhileStarting();
    // A run behind a box, a menu or a dialog the user left open would not come round to its
    // end: they close as cancelled (the run's frames end the toolkit's), and new ones close
    // at once until the run has ended.
    if (thread->State() != RunState::Stopped) platform::EndModalLoops();
    {
        EngineLockGuard hold(EngineLock());
        if (running) {
            uiOnly = false;
            minimisedKeepRunning = false;
            keepAlpha = false;
            restoring = false;
            fadingOut = true;
            if (sound) sound->PlayOutro();
        }
    }
    // Never wait while holding the lock: the engine thread needs it to fade out.
    return thread->WaitRunEnded(milliseconds(timeoutMs));
}

void DesktopEngine::SwitchCharacter(int index) {
    if (!StopEngineThread(kSwitchStopWaitMilliseconds)) {
        // The tray must answer again: the run ends on its own, and "Min/Max All" starts the
        // same character afterwards.
        LogText("The engine run did not end in time; the character switch is dropped");
        return;
    }
    if (index < 0) {
        std::string chosen = gdi ? gdi->RunCharacterSelect() : std::string();
        for (size_t i = 0; i < characterInfos.size(); ++i) {
            if (characterInfos[i].name == chosen) {
                index = int(i);
                break;
            }
        }
    }
    if (index >= 0 && size_t(index) < characterInfos.size() &&
        characterInfos[size_t(index)].name != selectedName) {
        const CharacterInfo& info = characterInfos[size_t(index)];
        // The catalogue files belong to the character folder being left.
        if (gdi) gdi->SaveAll();
        renderer->BindToCurrentThread();
        {
            EngineLockGuard hold(EngineLock());
            if (gdi) gdi->SetObstacleRagdoll(nullptr);
            character.reset();
            selectedName = info.name;
        }
        LoadSoundsXml();
        renderer->SetRenderScale(info.size);
        MakeCharacter(info);
        renderer->ReleaseFromCurrentThread();
    }
    {
        EngineLockGuard hold(EngineLock());
        if (!character) exitRequest = true;
    }
    StartEngineThread();
}

bool DesktopEngine::Shutdown() {
    if (threadAbandoned_) return false;
    if (!thread) return true;
    bool ended = StopEngineThread(kStopWaitMilliseconds);
    if (!ended) {
        // Frames stop while a modal dialog is open; close them so that the fade-out can run.
        LogText("The engine did not stop in time; closing its dialogs");
        ToolkitHost::RequestEndModals();
        ended = thread->WaitRunEnded(kShutdownGraceAfterModals);
    }
    if (!ended || !thread->Terminate(kThreadEndWait)) {
        LogText("The engine thread did not end; its objects are left to it");
        threadAbandoned_ = true;
        SaveUserWorkWithinLockWait();
        return false;
    }
    thread.reset();
    return true;
}

void DesktopEngine::SaveUserWorkWithinLockWait() {
    // An abandoned engine thread, or one stuck in Xlib when the X server went away, may hold
    // the lock for good: then nothing is written. Tried now and then (this is the last thing the
    // process does): a timed lock is not seen by the thread checker.
    const auto giveUp = std::chrono::steady_clock::now() + kSaveLockWait;
    while (!EngineLock().try_lock()) {
        if (std::chrono::steady_clock::now() >= giveUp) {
            LogText("The engine lock stayed taken: the user's files were not saved");
            return;
        }
        std::this_thread::sleep_for(kSaveLockRetry);
    }
    SaveUserWork();
    EngineLock().unlock();
}

void DesktopEngine::SaveUserWork() {
    if (gdi) gdi->SaveCatalogueFiles();
    if (character) character->SavePlaylists();
}

void DesktopEngine::SaveOnConnectionLoss() {
    DesktopEngine* engine = instance;
    if (engine == nullptr) return;
    // The connection's loss comes to every thread inside Xlib, perhaps one that holds the
    // lock: that one saves. Another waits for the lock only so long, since a holder that is
    // stuck in Xlib never lets go.
    if (EngineLock().HoldsOfThisThread() > 0) {
        EngineLock().lock();
        engine->SaveUserWork();
        EngineLock().unlock();
        return;
    }
    engine->SaveUserWorkWithinLockWait();
}

void DesktopEngine::ReleaseAll() {
    // What a still-running engine thread may use is not destroyed under it.
    if (threadAbandoned_) return;
    if (renderer) renderer->BindToCurrentThread();
    gdi.reset();
    character.reset();
    renderer.reset();
    if (sound) sound->Release();
    sound.reset();
}

void DesktopEngine::ThreadStartup(const CataloguePlan& catalogue) {
    if (!window) CreateDesktopWindow();
    if (window && sound) sound->Init();
    if (renderer) {
        renderer->BindToCurrentThread();
        renderer->SetWindow(desktopWindow_ ? desktopWindow_->ForRenderer() : nullptr);
    }
    if (gdi) gdi->CreateUi(catalogue);
    LoadSoundsXml();
    if (character && character->behavior) character->behavior->LoadAnimationSounds();
    {
        // The device and the windows settle; the tray and the other thread need not wait.
        EngineLockReleased unlocked;
        std::this_thread::sleep_for(milliseconds(50));
    }
    running = true;
    thread->MarkRunning();
}

void DesktopEngine::DestroyWindow() {
    // Whatever ends the run, what the user did in it is on disk.
    SaveUserWork();
    if (gdi) gdi->Shutdown();
    popupMenu.reset();
    platform::AllowModalLoops();
    if (renderer) {
        renderer->SetWindow(nullptr);
        renderer->ReleaseFromCurrentThread();
    }
    desktopWindow_.reset();
    window = nullptr;
    if (sound) sound->Release();
    running = false;
    EngineLockReleased unlocked;
    std::this_thread::sleep_for(milliseconds(50));
}
