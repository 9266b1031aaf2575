#pragma once
// The engine object. It lives in VnStart's frame on the main thread and owns the sound
// manager, the renderer, the interface and the character; keeps the character list and the
// selected character; knows the data folder; holds the desktop window, the fade and minimise
// state and the frame time. Its engine thread (EngineThread.h) runs one engine run per start.
//
// Threads: Init, ToggleThread, SwitchCharacter and Shutdown run on the main thread;
// ThreadStartup, Frame, the desktop window and DestroyWindow on the engine thread. Which
// fields the engine lock guards, and who else may touch the others, is said at each group.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "characters/MouseData.h"
#include "engine/CharacterInfo.h"
#include "engine/EngineLock.h"
#include "engine/Fades.h"
#include "engine/LauncherResources.h"
#include "engine/Singleton.h"
#include "engine/StartRecord.h"

class SoundManager;
class Renderer;
class GdiComponents;
class Character;
class EngineThread;
class DesktopWindow;
struct CataloguePlan;
namespace platform {
struct WindowHandleTag;
using WindowHandle = WindowHandleTag*;
class Menu;
}  // namespace platform

// Commands of the desktop window's popup menu.
enum DesktopMenuCommand : unsigned {
    kDesktopMenuMinimizeAll = 34000,
    kDesktopMenuExit = 34001,
    kDesktopMenuDefault = 34002,
    kDesktopMenuFirstPlaylist = 34003,  // + playlist index
};

// How long a stop waits for the engine run to end (tray "Min/Max All" and shutdown).
inline constexpr int kStopWaitMilliseconds = 2500;
// A switch waits longer before it is dropped: its new character needs the old run gone, and
// a slow machine (or a checked build) may take more than the fade-out's time to end it.
inline constexpr int kSwitchStopWaitMilliseconds = 10000;

// DesktopEngine carries the fade fields and flags of FadeState (fadeSpeed, windowAlpha,
// fadeProgress, fadeElapsed, exitRequest, restoring, fadingOut, minimisedKeepRunning, uiOnly,
// keepAlpha) as its own.
class DesktopEngine : public Singleton<DesktopEngine>, public FadeState {
  public:
    // instance: the launcher's resource table.
    explicit DesktopEngine(const LauncherResources* instance);
    // ReleaseAll, then ends the engine thread.
    ~DesktopEngine();
    DesktopEngine(const DesktopEngine&) = delete;
    DesktopEngine& operator=(const DesktopEngine&) = delete;

    // Main thread: intro, character select, sounds, render size, device, character, camera.
    // True when a character was made.
    bool Init(const VnParameters& params);

    // The selected character's folder: data folder + selected name + "/".
    std::string DataPathA() const;
    std::wstring DataPathW() const;

    // Tray commands (main thread).
    void ToggleThread();              // "Min/Max All": stop the running engine, else start it
    void SwitchCharacter(int index);  // character submenu
    // VnStart's shutdown: stop, then end the engine thread. False when the thread did not end:
    // it still uses this object and what it owns, so the caller ends the process without
    // destroying them (the catalogue files and the playlists are saved first when the thread
    // lets go of the lock).
    bool Shutdown();

    // Fade requests; the fades run in the frame.
    void RequestRestore();
    void RequestMinimize();
    // Sets quitRequest and wakes the main loop to act on it.
    void RequestQuit();
    void ToggleMinimize();  // "Min/Max UI"
    void Minimize(bool uiOnly);

    // First and last steps of an engine run (engine thread, under EngineLock). catalogue: the
    // character's packs, planned before the lock was taken (GdiComponents::PlanCatalogue).
    void ThreadStartup(const CataloguePlan& catalogue) REQUIRES(EngineLock());
    void DestroyWindow() REQUIRES(EngineLock());

    // Reads the character's "XML/Sounds.xml" into the sound manager (with the sound code).
    void LoadSoundsXml();

    // Writes the catalogue files and the character's playlists (they need no display).
    void SaveUserWork() REQUIRES(EngineLock());
    // Any thread whose X connection was lost, from the handler that then ends the process:
    // the user's files, under the engine lock if it can be had in time.
    static void SaveOnConnectionLoss();

    // Deletes the interface, the character, the renderer and the sound manager, in that order.
    void ReleaseAll();

    // The desktop window and the frame (engine thread).
    void CreateDesktopWindow();
    bool Frame() REQUIRES(EngineLock());      // false when the pacing gate skipped the pass
    bool PaceFrame() REQUIRES(EngineLock());  // the gate, the time steps and the fade step
    void FadeStep() REQUIRES(EngineLock());
    void ApplyWindowAlpha(platform::WindowHandle target) REQUIRES(EngineLock());
    // The screen changed its size: the view and the physics enclosure take the new one.
    void FollowScreenSize();
    // The popup menu at screen point (x, y); false when the point is outside the window.
    bool ShowContextMenu(platform::WindowHandle target, int x, int y) REQUIRES(EngineLock());

    // Owned, declared so that they go in the order ReleaseAll takes: the interface, the
    // character, the renderer, the sound manager. The pointers change on the main thread only
    // while no engine run exists (Init, SwitchCharacter once the run has ended, ReleaseAll),
    // the character's under the lock; what they point at is used under the lock. The renderer
    // is the exception: its device belongs to one thread at a time (the engine thread during a
    // run, BindToCurrentThread).
    std::unique_ptr<SoundManager> sound;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<Character> character;
    std::unique_ptr<GdiComponents> gdi;
    // Main thread: made at the first start, ended at shutdown, never while a run uses it; the
    // run reports its state through it (EngineThread has a lock of its own).
    std::unique_ptr<EngineThread> thread;
    // Set in the constructor and by Init before any run; read-only after.
    const LauncherResources* launcherResources = nullptr;  // the launcher's resource table
    std::vector<CharacterInfo> characterInfos;
    std::wstring dataFolderPath;  // executable folder + the start record's data folder
    bool physicsSkinning = false;
    // Main thread, while no run exists (Init, SwitchCharacter under the lock); so a run reads
    // it without the lock.
    std::string selectedName;
    // Engine thread only (the desktop window and the frame).
    platform::WindowHandle window = nullptr;    // the desktop window, during a run
    std::shared_ptr<platform::Menu> popupMenu;  // the desktop window's context menu
    float appliedAlpha = -1.0f;                 // the alpha last given to the window
    // Under the lock (and the fade fields of FadeState).
    double animationStep = 0.0;  // seconds, of the current frame
    // Written by the desktop window, read by the ragdoll's pre-step.
    MouseData mouse GUARDED_BY(EngineLock());
    bool running GUARDED_BY(EngineLock()) = false;  // an engine run has finished its start-up
    // Any thread, without the lock: the main loop ends the program.
    std::atomic<bool> quitRequest{false};

  private:
    void StartEngineThread();
    // Asks a running engine to fade out, ends the modal loops open in it and waits at most
    // timeoutMs for its run to end. True when no run is left.
    bool StopEngineThread(int timeoutMs);
    void MakeCharacter(const CharacterInfo& info);
    // Saves the user's work once the engine lock is free, giving up after kSaveLockWait.
    void SaveUserWorkWithinLockWait();

    std::unique_ptr<DesktopWindow> desktopWindow_;  // engine thread only, during a run
    bool threadAbandoned_ = false;                  // main thread: a run did not end at shutdown
};
