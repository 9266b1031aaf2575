// The interface's side of the content catalogue: the in-game "clusters" and "colliders" tabs,
// the skin handed to the renderer and the catalogue files of the character folder.
#include <filesystem>
#include <system_error>

#include "characters/Character.h"
#include "characters/SegBehavior.h"
#include "engine/Application.h"
#include "engine/BuildSettings.h"
#include "engine/DebugLog.h"
#include "engine/DesktopEngine.h"
#include "engine/EngineLock.h"
#include "engine/Renderer.h"
#include "engine/StringHelpers.h"
#include "interface/CatalogueFiles.h"
#include "interface/ClusterFile.h"
#include "interface/EmoPack.h"
#include "interface/GdiComponents.h"
#include "interface/GdiObstacle.h"
#include "interface/GdiTabbedList.h"
#include "interface/GdiWindow.h"
#include "interface/PackBudget.h"
#include "interface/PackCache.h"
#include "interface/PackInstall.h"
#include "interface/ZipArchive.h"
#include "manager/HelperWindow.h"

namespace {

// Scroll position and selection go back to their start with the rows, since both would otherwise
// point into a list that no longer exists. A null tab is accepted because the main window or the
// tab may not be there.
void ClearTab(GdiTab* tab) {
    if (tab == nullptr) return;
    tab->view.Clear();
    tab->view.firstVisible = 0;
    tab->view.selected = -1;
}

// The id is the record's index in the catalogue's vector, not the row's position in the view.
// UseCatalogueRow and FollowCatalogueRecord rely on this, so rows have to be rebuilt or renumbered
// whenever those indices shift.
void AddRow(GdiTab* tab, const std::wstring& name, int id, std::uint64_t date) {
    if (tab == nullptr) return;
    GdiListItem row;
    row.text = WideToNarrow(name);
    row.id = id;
    row.date = date;
    tab->view.rows.push_back(row);
}

Character* CurrentCharacter() {
    const DesktopEngine* engine = Singleton<DesktopEngine>::instance;
    return engine ? engine->character.get() : nullptr;
}

SegBehavior* CurrentBehavior() {
    Character* character = CurrentCharacter();
    return character ? character->behavior.get() : nullptr;
}

}  // namespace

// An empty result means that no character is selected, and callers have to test for it before use.
// They append file names directly, so the path has to end in a separator.
std::string GdiComponents::CharacterFolderA() const {
    const DesktopEngine* engine = Singleton<DesktopEngine>::instance;
    if (engine == nullptr || engine->selectedName.empty()) return "";
    return engine->DataPathA();
}

CataloguePlan GdiComponents::PlanCatalogue() const {
    const std::string folder = CharacterFolderA();
    if (folder.empty()) return {};
    // The set of the run before is shown again from its folder where that still holds one.
    std::error_code error;
    // The error_code overload keeps a missing or unreadable folder from throwing; it simply counts
    // as no set kept.
    const bool setKept =
        !catalogue.colliderFolder.empty() &&
        std::filesystem::is_regular_file(catalogue.colliderFolder + "Cluster.xml", error);
    const CatalogueInUse inUse{catalogue.currentSkin, !setKept};
    return ::PlanCatalogue(NarrowToWide(folder) + L"Clusters/", catalogue.CacheFolder(), inUse);
}

// Work with an empty packPath installs nothing and only asks for a new plan, which is how
// RescanCatalogue uses it. With no character selected the work is dropped, and its taken callback
// is not called.
void GdiComponents::TakePack(CataloguePackWork work) {
    const std::string folder = CharacterFolderA();
    if (folder.empty()) {
        if (!work.packPath.empty())
            LogText(L"No character is playing: the pack is not installed: " + work.packPath);
        return;
    }
    // The folders and the skin in use are copied into the work here, so a skin chosen later can
    // differ from the planned one. PutOnPlannedSkin checks for that when the plan comes back.
    work.installFolders = GamePackInstallFolders(Application::instance);
    work.clustersFolder = NarrowToWide(folder) + L"Clusters/";
    work.cacheFolder = catalogue.CacheFolder();
    work.inUse = {catalogue.currentSkin, !catalogue.collidersLoaded};
    PackWorker().Add(std::move(work));
}

// The worker is created on first use. Its callback captures this, so the worker must not deliver
// outcomes after this object is gone.
CatalogueWorker& GdiComponents::PackWorker() {
    if (!packWorker_) {
        packWorker_ = std::make_unique<CatalogueWorker>(
            [this](CataloguePackOutcome& outcome)
                REQUIRES(EngineLock()) { FinishPackWork(outcome); });
    }
    return *packWorker_;
}

void GdiComponents::FinishPackWork(CataloguePackOutcome& outcome) {
    // The plan is applied only after an installation that succeeded or a plain request for a plan.
    // A failed installation, or work that carries an offLockStep, leaves the catalogue as it is.
    const bool planned =
        !outcome.work.offLockStep && (outcome.installed || outcome.work.packPath.empty());
    if (planned) RescanCatalogue(outcome.catalogue);
    // The callback runs last, so after an applied plan it already sees the rebuilt catalogue. It
    // is called for failures too and has to read the outcome.
    if (outcome.work.taken) outcome.work.taken(outcome);
}

// Rebuilds the catalogue and both tabs from a finished plan, then puts on the skin and places the
// collider set. The order matters: user data is saved before the records are replaced and loaded
// after, and memory is counted for emo packs, then skin, then collider set.
void GdiComponents::RescanCatalogue(const CataloguePlan& plan) {
    const std::string folder = CharacterFolderA();
    if (folder.empty()) return;
    // Category assignments live in the records about to be replaced, so they go to disk now and
    // are read back below. An empty category list means that nothing has been loaded yet, and
    // saving it would overwrite the character's file with nothing.
    if (!catalogue.categories.empty())
        SaveCategoriesXml(catalogue, CurrentBehavior(), folder + kCategoriesFileName);

    GdiTabbedList* list = mainWindow_ ? mainWindow_->TabbedList() : nullptr;
    GdiTab* gearTab = list ? list->FindTab("clusters") : nullptr;
    GdiTab* colliderTab = list ? list->FindTab("colliders") : nullptr;
    if (list != nullptr && list->Slider() != nullptr) list->Slider()->SetValue(0.0f);
    ClearTab(gearTab);
    ClearTab(colliderTab);

    catalogue.UsePackRecords(NarrowToWide(folder), plan.records);
    for (std::size_t i = 0; i < catalogue.gearRecords.size(); ++i) {
        const GdiGearRecord& gear = catalogue.gearRecords[i];
        AddRow(gearTab, gear.name, static_cast<int>(i), gear.packDate);
    }
    for (std::size_t i = 0; i < catalogue.colliderSets.size(); ++i) {
        const GdiColliderSetRecord& set = catalogue.colliderSets[i];
        AddRow(colliderTab, set.name, static_cast<int>(i), set.packDate);
    }

    Character* character = CurrentCharacter();
    // Set before the skin and the collider set are handled, because the budgets of both count on
    // top of this figure.
    catalogue.emoPackMemory = plan.emos.memoryBytes;
    if (character != nullptr) {
        ApplyEmoPacks(*character, plan.emos);
        if (character->playlists.empty()) character->LoadPlaylists();
    }
    // Reads into both the new records and the behaviour, so it has to follow UsePackRecords and
    // ApplyEmoPacks.
    LoadCategoriesXml(catalogue, CurrentBehavior(), folder + kCategoriesFileName);
    // SaveAll leaves this archive empty, so the stored settings are read again after it. A skin
    // already chosen in this run is not replaced by the stored one.
    if (catalogue.currentSkin.archive.empty())
        LoadSettingsXml(catalogue, character, SettingsFilePath(folder));
    // A skin whose pack is gone gives -1 and falls back to record 0. With no gear at all,
    // PutOnPlannedSkin rejects index 0 and nothing changes.
    const int current = catalogue.FindGear(catalogue.currentSkin);
    PutOnPlannedSkin(current >= 0 ? current : 0, plan.skin);
    if (!catalogue.collidersLoaded) PlacePlannedColliderSet(plan.colliderSet);
    SyncCollisionButtonAfterRebuild();
    if (list != nullptr) list->SetDirty();
    if (managementWindow_ != nullptr) {
        managementWindow_->RefreshLists(HelperWindow::kAllContentLists);
        managementWindow_->RefreshPlaylists();
    } else if (SegBehavior* behavior = CurrentBehavior(); behavior != nullptr) {
        // Without a window this run has shown no "Shuffle play" pressed: playlists go in order.
        behavior->shuffle = false;
    }
    // A pack changed while the plan was made (installed by another start, an item removed
    // meanwhile): it is made again, and the catalogue follows once more. Asked for last: the
    // worker may start on it at once, and it extracts into the folders just moved into place.
    if (ReadPackFolderState(NarrowToWide(folder) + L"Clusters/") != plan.packs)
        TakePack(CataloguePackWork{});
}

// Puts on the skin that the plan already extracted into "skin-next", which avoids extracting on
// this thread. It does so only if pack and entry both match the record; otherwise the skin takes
// the worker's route.
void GdiComponents::PutOnPlannedSkin(int index, const PlannedExtraction& planned) {
    if (index < 0 || index >= static_cast<int>(catalogue.gearRecords.size())) return;
    const GdiGearRecord& record = catalogue.gearRecords[index];
    if (planned.archive != record.archive || planned.entry != record.nameInArchive) {
        // Another skin than the plan's is worn now: it is extracted on the worker.
        SelectGearOffLock(index);
        return;
    }
    // ChooseGear changes currentSkin before the budget is known, so the former skin is kept for
    // restoring if the texture is too large.
    const GdiGearRecord worn = catalogue.currentSkin;
    if (!catalogue.ChooseGear(index)) return;
    const std::string cache = catalogue.CacheFolderA();
    // The texture is measured while still in "skin-next", so a refused one never replaces the
    // "skin" folder in use. For an entry "Skins/a.png" the path checked is
    // "skin-next/Skins/a.png", and after the move the renderer loads "skin/Skins/a.png".
    if (!catalogue.TakeSkinPicture(record.archive,
                                   NarrowToWide(cache + "skin-next/") + record.nameInArchive)) {
        catalogue.currentSkin = worn;
        return;
    }
    MoveCacheFolderIntoPlace(cache + "skin-next", cache + "skin/");
    // An extraction of a skin chosen before is not put on over this one.
    ++skinChoice_;
    if (Renderer::instance != nullptr)
        Renderer::instance->LoadCharacterColorTexture(NarrowToWide(cache + "skin/") +
                                                      record.nameInArchive);
    MarkGearRow(index);
    LogText(L"Skin put on: " + record.archive + L": " + record.nameInArchive);
}

// Shows the first collider set from the folder the plan filled. Comparing the archive is enough,
// since a set is identified by its pack alone.
void GdiComponents::PlacePlannedColliderSet(const PlannedExtraction& planned) {
    if (catalogue.colliderSets.empty()) {
        ShowColliderSet(-1, L"");
        return;
    }
    if (planned.archive != catalogue.colliderSets.front().archive) {
        // The plan placed none (the set of the run before was to show again) or another one.
        ActivateColliderSetOffLock(0, nullptr);
        return;
    }
    const std::string cache = catalogue.CacheFolderA();
    MoveCacheFolderIntoPlace(cache + "colliders-next", cache + "colliders/");
    ShowColliderSet(0, NarrowToWide(cache + "colliders/"));
}

// Extracts and loads the texture on the calling thread, unlike SelectGearOffLock. A refused skin
// leaves the renderer, the marked row and skinChoice_ untouched.
void GdiComponents::SelectGear(int index) {
    std::wstring texture;
    if (!catalogue.SelectGear(index, &texture)) return;
    ++skinChoice_;
    if (Renderer::instance != nullptr) Renderer::instance->LoadCharacterColorTexture(texture);
    MarkGearRow(index);
}

void GdiComponents::MarkGearRow(int index) {
    GdiTabbedList* list = mainWindow_ ? mainWindow_->TabbedList() : nullptr;
    if (list == nullptr) return;
    if (GdiTab* tab = list->FindTab("clusters")) list->MarkListItems(*tab, index);
    list->SetDirty();
}

void GdiComponents::SaveCatalogueFiles() {
    const std::string folder = CharacterFolderA();
    if (folder.empty()) return;
    SaveSettingsXml(catalogue, CurrentCharacter(), folder + kSettingsFileName);
    SaveCategoriesXml(catalogue, CurrentBehavior(), folder + kCategoriesFileName);
}

// The fields are cleared only after saving, because the files are written from them. Empty
// categories and an empty skin archive make the next RescanCatalogue skip its save and load the
// settings. The clearing happens even when no character is selected and nothing was written.
void GdiComponents::SaveAll() {
    SaveCatalogueFiles();
    catalogue.categories.clear();
    catalogue.currentSkin.archive.clear();
    catalogue.colliderFolder.clear();
}

void GdiComponents::UseCatalogueRow(const std::string& tabKey, int id) {
    if (tabKey == "clusters") SelectGearOffLock(id);
    if (tabKey == "colliders") ActivateColliderSetOffLock(id, nullptr);
}

void GdiComponents::FollowCatalogueRecord(CategoryType type, int index, bool erased) {
    GdiTabbedList* list = mainWindow_ ? mainWindow_->TabbedList() : nullptr;
    GdiTab* tab = list ? list->FindTab(type == kCategoryGear ? "clusters" : "colliders") : nullptr;
    if (tab == nullptr) return;
    // After an erasure the index is the former one: the vector now holds the next record there, or
    // ends before it. Only a rename may therefore read the name from the catalogue.
    if (erased) {
        tab->view.EraseRecord(index);
    } else {
        const std::wstring& name = type == kCategoryGear ? catalogue.gearRecords[index].name
                                                         : catalogue.colliderSets[index].name;
        for (GdiListItem& row : tab->view.rows)
            if (row.id == index) row.text = WideToNarrow(name);
    }
    list->SetDirty();
}

// Extracts on the calling thread into a fresh "colliders" folder and shows the set from there. An
// index outside the list loads nothing and goes through ShowColliderSet with -1.
void GdiComponents::ActivateColliderSet(int index) {
    if (index < 0 || index >= static_cast<int>(catalogue.colliderSets.size())) {
        ShowColliderSet(-1, L"");
        return;
    }
    const std::wstring folder = FreshCacheFolder(catalogue.CacheFolder(), "colliders");
    ExtractZipEntries(catalogue.clustersFolder + catalogue.colliderSets[index].archive,
                      BuildSettings::kArchivePassword, folder, {L"info", L"Skins/"});
    ShowColliderSet(index, folder);
}

// Swaps the set with collisions off. If they were on, the mode goes from on to off, the set is
// loaded, and then it fades in again. A negative index runs the same steps without reloading, so
// the present obstacles stay.
void GdiComponents::ShowColliderSet(int index, const std::wstring& folder) {
    const int before = GetCollisionMode();
    if (before == kCollisionOn) ForceCollisionMode(kCollisionOff);
    if (before != kCollisionOff) SyncCollisionButton();
    if (index >= 0) {
        ReloadColliders(WideToNarrow(folder));
        if (GdiTabbedList* list = mainWindow_ ? mainWindow_->TabbedList() : nullptr) {
            if (GdiTab* tab = list->FindTab("colliders")) list->MarkListItems(*tab, index);
            list->SetDirty();
        }
    }
    if (before == kCollisionOn) {
        // Fading in starts only if the mode is still off, so a mode set during the reload is kept.
        if (GetCollisionMode() == kCollisionOff) ForceCollisionMode(kCollisionFadingIn);
        SyncCollisionButton();
    }
}

void GdiComponents::ReloadColliders(const std::string& folder) {
    // Every obstacle goes with the rebuilt world; the main window's comes back first.
    if (Character::instance != nullptr) Character::instance->ResetRagdoll();
    if (mainWindow_ && !mainInterfaceFolder_.empty())
        mainWindow_->LoadCollisionXml(mainInterfaceFolder_ + "MainCollision.xml",
                                      obstacleRagdoll_.Get());
    // Recorded before loading, so it names the folder last tried even when its file could not be
    // read. PlanCatalogue checks for "Cluster.xml" there itself.
    catalogue.colliderFolder = folder;
    LoadClusterXml(folder, "Cluster.xml");
}

void GdiComponents::LoadClusterXml(const std::string& folder, const std::string& fileName) {
    ClearExtraElements();
    const Renderer* renderer = Renderer::instance;
    // Half of each size goes to ReadClusterFile: a 1920 by 1080 screen gives 960 and 540. Without
    // a renderer both are 0.
    const unsigned width = renderer ? static_cast<unsigned>(renderer->screenWidth) : 0u;
    const unsigned height = renderer ? static_cast<unsigned>(renderer->screenHeight) : 0u;
    // The set's pictures and sounds count on top of the emo packs and the skin.
    catalogue.colliderMemory = 0;
    const std::uint64_t held = catalogue.emoPackMemory + catalogue.skinMemory;
    // The total starts at what is already held, and that part is subtracted again afterwards. With
    // 300 MB held and 340 MB after reading, colliderMemory becomes 40 MB.
    CharacterPackTotal total(held);
    std::vector<ClusterSpec> clusters;
    const bool read = ReadClusterFile(folder, fileName, static_cast<int>(width / 2),
                                      static_cast<int>(height / 2), &clusters, &total);
    catalogue.colliderMemory = total.MemoryBytes() - held;
    // The old obstacles are already gone here, and collidersLoaded keeps its former value. If it
    // was false, the next rescan tries to place a set again.
    if (!read) return;
    for (const ClusterSpec& cluster : clusters) {
        AddExtraElement(GdiObstacle::Create(decoder_, cluster.picturePath, cluster.x, cluster.y,
                                            cluster.regions, cluster.soundPaths,
                                            obstacleRagdoll_.Get()));
    }
    catalogue.collidersLoaded = true;
}

void GdiComponents::SetObstacleRagdoll(Ragdoll* ragdoll) {
    if (ragdoll == obstacleRagdoll_.Get()) return;
    // The extra obstacles were created with the former ragdoll, so they are removed before the
    // reference changes. They are not created again here; that takes another LoadClusterXml.
    ClearExtraElements();
    obstacleRagdoll_ = RagdollRef(ragdoll);
    if (mainWindow_) mainWindow_->SetObstacleRagdoll(ragdoll);
}
