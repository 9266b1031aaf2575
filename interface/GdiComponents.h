#pragma once
// The in-game interface object: owns the picture decoder, the intro, select and main
// interface windows and the collider picture windows; runs the start-up screens, the
// per-frame tick with the interface fades and the collision mode.
//
// Threads: construction, PlayIntro, RunCharacterSelect and destruction on the main thread;
// CreateUi, OnTick, ForwardMouseWheel, Shutdown and every action on the engine thread, inside
// the engine lock; an action that opens a menu or a message box lets go of the lock first.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "characters/ObstacleLink.h"
#include "engine/EngineLock.h"
#include "engine/Singleton.h"
#include "engine/ToolkitHost.h"
#include "interface/CatalogueWorker.h"
#include "interface/CollisionFade.h"
#include "interface/GdiCatalogue.h"

namespace platform {
struct WindowHandleTag;
using WindowHandle = WindowHandleTag*;
struct ImgDecoder;
}  // namespace platform
class GdiBase;
class GdiWindow;
class HelperWindow;
class Ragdoll;

// 0 off, 1 fading out, 2 fading in, 3 on.
enum CollisionMode : int {
    kCollisionOff = 0,
    kCollisionFadingOut = 1,
    kCollisionFadingIn = 2,
    kCollisionOn = 3,
};

class GdiComponents : public Singleton<GdiComponents> {
  public:
    // interfaceFolder: data folder + interface folder, ending in "/". Reads "Intro.xml" and
    // "Select.xml" into the intro (20021) and select (20022) windows.
    explicit GdiComponents(const std::string& interfaceFolder);
    ~GdiComponents();

    // Engine-thread run start: the main window from "Main.xml" and its "MainCollision.xml"
    // regions, then the catalogue is rebuilt from the plan (with no categories in memory, so
    // the files win).
    void CreateUi(const CataloguePlan& plan) REQUIRES(EngineLock());
    // Engine-thread run end: management, main and collider windows go; intro and select stay.
    void Shutdown();
    // The "showAmalgamizer" action: the management window (made, with the toolkit, when first
    // shown in a run) is shown in place of the main interface window; a shown one stays.
    void ToggleManagementWindow() REQUIRES(EngineLock());
    HelperWindow* ManagementWindow() const { return managementWindow_.get(); }
    // folder ends in "/". intro = false reads the main window, true the intro and select ones.
    void LoadScreens(const std::string& folder, bool intro);

    // Once per frame (engine thread, under the lock).
    void OnTick() REQUIRES(EngineLock());

    // Start-up screens (main thread). PlayIntro: logo sound, fade in 500 ms, hold 1500 ms,
    // fade out 500 ms. RunCharacterSelect blocks until the "character" element is released
    // with an enabled row selected and returns that row's text ("" without a character list).
    void PlayIntro();
    std::string RunCharacterSelect();
    void AddToCharacterList(const std::string& text, bool enabled);

    void SetCollisionMode(int requested);
    int GetCollisionMode() const { return collisionFade_.Mode(); }
    // One step of the collider fade by the frame's animation step; the first step of every
    // tick.
    void StepCollisionFade(float seconds);
    // The interface's share of the engine fade: alpha 0..255 for the main window (and the
    // colliders while they are on).
    void ApplyEngineFade(std::uint8_t alpha);
    // Forces a mode without the transition rules ("collisionObjectsToggle" on a non-toggle
    // element, "collisionObjectsOff").
    void ForceCollisionMode(int mode) { collisionFade_.Force(mode); }
    // Syncs the collider button's state with the mode (on exactly in modes 2 and 3).
    void SyncCollisionButton();
    // After a catalogue rebuild: the collider button is on exactly when the mode is not 0.
    void SyncCollisionButtonAfterRebuild();

    GdiBase* FindByHandle(platform::WindowHandle window) const;
    GdiBase* FindByAction(int code) const;
    // The element of the window answers the message; false when no element owns the window.
    bool ForwardMessage(platform::WindowHandle window, unsigned message, std::intptr_t param);
    // From the desktop window's WM_MOUSEWHEEL, parameters unchanged.
    void ForwardMouseWheel(std::uintptr_t wParam, std::intptr_t lParam);

    // Collider picture windows (owned, ticked and faded with the collision mode).
    void AddExtraElement(std::unique_ptr<GdiBase> element);
    void ClearExtraElements();
    std::size_t ExtraElementCount() const { return extraElements_.size(); }

    void ShowMainWindow();
    void DeleteWindows();
    // The "character" action: ignored while the character list has no enabled row selected.
    void SetCharacterChosen();
    bool CharacterChosen() const { return characterChosen_; }

    // Content catalogue of the current character.
    // PlanCatalogue: the run start's plan of the packs (CataloguePlan.h: records, emos, the
    // worn skin's extraction and, when the run before placed no collider set, the first set's),
    // made on the engine thread before it takes the lock (no window of the run exists yet, and
    // during a run the character folder does not change). RescanCatalogue (engine thread,
    // under the lock): keeps the categories in "Categories.xml" when there are any, fills the
    // lists and the "clusters"/"colliders" tab rows from the plan's records, applies the
    // planned emos, reads the names back, restores the skin of "Settings.xml" when none is
    // current and puts it on (else the first gear), and places the first collider set when
    // none is placed: the plan's extracted folders are moved into place; a skin or set the
    // plan did not extract is extracted on the catalogue worker. A plan made from packs that
    // have changed since is applied, and made again on the catalogue worker.
    CataloguePlan PlanCatalogue() const;
    void RescanCatalogue(const CataloguePlan& plan) REQUIRES(EngineLock());
    // A pack handed to the running game: installed and its emos read on the catalogue worker
    // (CatalogueWorker.h), then the catalogue is rebuilt here and work.taken is told. The
    // folders of the work are filled in.
    void TakePack(CataloguePackWork work);
    // Applies gear index (texture to the renderer, row marked in the "clusters" tab), its
    // extraction and its use at once, on the calling thread.
    void SelectGear(int index);
    // The same with the skin's extraction on the catalogue worker, without the engine lock:
    // the gear is the current one and its row is marked at once, its texture goes to the
    // renderer once extracted (under the lock) unless another skin was chosen meanwhile.
    void SelectGearOffLock(int index);
    // A double click on a row of the "clusters" (gear) or "colliders" tab.
    void UseCatalogueRow(const std::string& tabKey, int id);
    // The delete command of those tabs: removes the item from its pack on the catalogue worker
    // (the management window's page follows), then `removed` is called under the lock once the
    // record has gone. A refusal (a default item, or a pack that could not be rewritten, each
    // with its own text) is logged and shown in a message box owned by owner.
    void RemoveCatalogueRow(const std::string& tabKey, int id, platform::WindowHandle owner,
                            std::function<void()> removed);
    // Makes collider set index the active one: its pack is extracted into the cache folder's
    // fresh "colliders/" folder and its clusters replace the collider windows, at once on the
    // calling thread. Colliders that were on go at once and the new ones fade in; otherwise the
    // mode is left alone.
    void ActivateColliderSet(int index);
    // The same with the extraction on the catalogue worker, without the engine lock; the set
    // (found again by its pack) is shown once extracted, then `then` is called, under the
    // lock. Nothing is shown when the set has gone meanwhile.
    void ActivateColliderSetOffLock(int index, std::function<void()> then);
    // Loads "Cluster.xml" of folder (ending in "/") and remembers the folder.
    void ReloadColliders(const std::string& folder);
    // Runs step on the catalogue worker after the work queued before it, without the engine
    // lock (it may touch no object of the game), then `then` on the engine thread under the
    // lock. Neither follows once the run has ended.
    // The step is given the worker's stop flag, set when the run ends: a long step gives up at
    // its next entry or block of data.
    void RunOffLock(std::function<void(const std::atomic<bool>& stop)> step,
                    std::function<void()> then);
    // Removes the items of one kind (collider sets, gear or the current character's emos, by
    // index) from their packs: one piece of work on the catalogue worker rewrites their packs
    // in turn, without the engine lock, and the run's end stops it at its next block. Then,
    // under the lock, each removed item's record goes, found again by its key (a set by its
    // pack, a gear by its pack and entry, an emo by its pack, model and name; one gone
    // meanwhile is skipped), and `done` is told whether every item was removed. Default items
    // and the character's own animations are not removed.
    void RemoveItemsOffLock(CategoryType type, const std::vector<int>& indices,
                            std::function<void(bool allRemoved)> done);
    // Shows the set extracted into folder (index -1: only the mode is handled, as above).
    void ShowColliderSet(int index, const std::wstring& folder);
    // Replaces the collider windows with the clusters of folder + fileName.
    void LoadClusterXml(const std::string& folder, const std::string& fileName);
    // The ragdoll the collider obstacles join (null: pictures only). Changing it clears the
    // collider windows; a ragdoll that goes first takes its obstacles with it.
    void SetObstacleRagdoll(Ragdoll* ragdoll);
    // Before a character switch: writes both files, forgets categories and the skin.
    void SaveAll();
    // The character folder ("" before a character was chosen).
    std::string CharacterFolderA() const;
    // "Settings.xml", then "Categories.xml" into the character folder (none before a
    // character was chosen).
    void SaveCatalogueFiles();
    GdiCatalogue catalogue;

    // Null once the intro has played (main thread): it is not shown again.
    GdiWindow* IntroWindow() const { return introWindow_.get(); }
    void ReleaseIntroWindow();
    GdiWindow* SelectWindow() const { return selectWindow_.get(); }
    GdiWindow* MainWindow() const { return mainWindow_.get(); }
    const std::string& InterfaceFolder() const { return interfaceFolder_; }
    const std::string& MainInterfaceFolder() const { return mainInterfaceFolder_; }
    platform::ImgDecoder* Decoder() const { return decoder_; }

  private:
    // Engine thread: false when the toolkit cannot run here.
    bool MakeManagementWindow() REQUIRES(EngineLock());
    // The "clusters" or "colliders" tab row of a record that the catalogue renamed or erased.
    void FollowCatalogueRecord(CategoryType type, int index, bool erased);
    // The catalogue worker's outcome, on the engine thread under the lock.
    void FinishPackWork(CataloguePackOutcome& outcome) REQUIRES(EngineLock());
    // The "clusters" tab's row of gear index is marked.
    void MarkGearRow(int index);
    // The rebuild's skin: gear index is put on from the plan's "skin-next/" when the plan
    // extracted it, else through SelectGearOffLock.
    void PutOnPlannedSkin(int index, const PlannedExtraction& planned) REQUIRES(EngineLock());
    // The rebuild's collider set when none is placed: the first, from the plan's
    // "colliders-next/" when the plan extracted it, else through ActivateColliderSetOffLock.
    void PlacePlannedColliderSet(const PlannedExtraction& planned) REQUIRES(EngineLock());

    platform::ImgDecoder* decoder_ = nullptr;
    std::unique_ptr<GdiWindow> introWindow_;
    std::unique_ptr<GdiWindow> selectWindow_;
    std::unique_ptr<GdiWindow> mainWindow_;
    // Made on the engine thread by the first "Manage" of a run, hidden when the user closes it,
    // destroyed by the toolkit in Shutdown at the run's end.
    ToolkitHost::TopLevelWindowPtr<HelperWindow> managementWindow_;
    // Made by the first pack handed over or slow command in a run; ended by Shutdown.
    std::unique_ptr<CatalogueWorker> packWorker_;
    CatalogueWorker& PackWorker();
    std::vector<std::unique_ptr<GdiBase>> extraElements_;
    std::string interfaceFolder_;
    std::string mainInterfaceFolder_;
    CollisionFade collisionFade_;
    bool characterChosen_ = false;
    // Counts the skins chosen in this process: an extraction finished after a later choice is
    // not put on.
    unsigned skinChoice_ = 0;
    // The chosen character's ragdoll; empty once it has gone.
    RagdollRef obstacleRagdoll_;
};

// Blocking helpers of the start-up screens: they pump the calling thread's messages.
void WaitPumpingMessages();
void FadeInElement(GdiBase& element);
void FadeOutElement(GdiBase& element);
