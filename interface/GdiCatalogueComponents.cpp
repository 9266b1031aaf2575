// The interface's side of the content catalogue: the in-game "clusters" and "colliders" tabs,
// the skin handed to the renderer and the catalogue files of the character folder.
#include <sys/stat.h>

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
#include "platform/window/MessageBox.h"

namespace {

void ClearTab(GdiTab* tab) {
    if (tab == nullptr) return;
    tab->view.Clear();
    tab->view.firstVisible = 0;
    tab->view.selected = -1;
}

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

bool FileExists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::string GdiComponents::CharacterFolderA() const {
    const DesktopEngine* engine = Singleton<DesktopEngine>::instance;
    if (engine == nullptr || engine->selectedName.empty()) return "";
    return engine->DataPathA();
}

CataloguePlan GdiComponents::PlanCatalogue() const {
    const std::string folder = CharacterFolderA();
    if (folder.empty()) return {};
    return ::PlanCatalogue(NarrowToWide(folder) + L"Clusters/", catalogue.CacheFolder());
}

void GdiComponents::TakePack(CataloguePackWork work) {
    const std::string folder = CharacterFolderA();
    if (folder.empty()) {
        if (!work.packPath.empty())
            LogText(L"No character is playing: the pack is not installed: " + work.packPath);
        return;
    }
    work.installFolders = GamePackInstallFolders(Application::instance);
    work.clustersFolder = NarrowToWide(folder) + L"Clusters/";
    work.cacheFolder = catalogue.CacheFolder();
    PackWorker().Add(std::move(work));
}

CatalogueWorker& GdiComponents::PackWorker() {
    if (!packWorker_) {
        packWorker_ = std::make_unique<CatalogueWorker>(
            [this](CataloguePackOutcome& outcome)
                REQUIRES(EngineLock()) { FinishPackWork(outcome); });
    }
    return *packWorker_;
}

void GdiComponents::FinishPackWork(CataloguePackOutcome& outcome) {
    const bool planned =
        !outcome.work.offLockStep && (outcome.installed || outcome.work.packPath.empty());
    if (planned) RescanCatalogue(outcome.catalogue);
    if (outcome.work.taken) outcome.work.taken(outcome);
}

void GdiComponents::RescanCatalogue(const CataloguePlan& plan) {
    const std::string folder = CharacterFolderA();
    if (folder.empty()) return;
    // A pack changed while the emos were planned (installed by another start, an item removed
    // meanwhile): they are read again, and the catalogue follows once more.
    if (ReadPackFolderState(NarrowToWide(folder) + L"Clusters/") != plan.packs)
        TakePack(CataloguePackWork{});
    if (!catalogue.categories.empty())
        SaveCategoriesXml(catalogue, CurrentBehavior(), folder + kCategoriesFileName);

    GdiTabbedList* list = mainWindow_ ? mainWindow_->TabbedList() : nullptr;
    GdiTab* gearTab = list ? list->FindTab("clusters") : nullptr;
    GdiTab* colliderTab = list ? list->FindTab("colliders") : nullptr;
    if (list != nullptr && list->Slider() != nullptr) list->Slider()->SetValue(0.0f);
    ClearTab(gearTab);
    ClearTab(colliderTab);

    catalogue.ScanPacks(NarrowToWide(folder));
    for (std::size_t i = 0; i < catalogue.gearRecords.size(); ++i) {
        const GdiGearRecord& gear = catalogue.gearRecords[i];
        AddRow(gearTab, gear.name, static_cast<int>(i), gear.packDate);
    }
    for (std::size_t i = 0; i < catalogue.colliderSets.size(); ++i) {
        const GdiColliderSetRecord& set = catalogue.colliderSets[i];
        AddRow(colliderTab, set.name, static_cast<int>(i), set.packDate);
    }

    Character* character = CurrentCharacter();
    catalogue.emoPackMemory = plan.emos.memoryBytes;
    if (character != nullptr) {
        ApplyEmoPacks(*character, plan.emos);
        if (character->playlists.empty()) character->LoadPlaylists();
    }
    LoadCategoriesXml(catalogue, CurrentBehavior(), folder + kCategoriesFileName);
    if (catalogue.currentSkin.archive.empty()) {
        // Files written by other tools may carry the lower-case name.
        const std::string settings = folder + kSettingsFileName;
        LoadSettingsXml(catalogue, character,
                        FileExists(settings) ? settings : folder + "settings.xml");
    }
    const int current = catalogue.FindGear(catalogue.currentSkin);
    SelectGear(current >= 0 ? current : 0);
    if (!catalogue.collidersLoaded) ActivateColliderSet(0);
    SyncCollisionButtonAfterRebuild();
    if (list != nullptr) list->SetDirty();
    if (managementWindow_ != nullptr) {
        managementWindow_->RefreshLists(HelperWindow::kAllContentLists);
        managementWindow_->RefreshPlaylists();
    } else if (SegBehavior* behavior = CurrentBehavior(); behavior != nullptr) {
        // Without a window this run has shown no "Shuffle play" pressed: playlists go in order.
        behavior->shuffle = false;
    }
}

void GdiComponents::SelectGear(int index) {
    std::wstring texture;
    if (!catalogue.SelectGear(index, &texture)) return;
    if (Renderer::instance != nullptr) Renderer::instance->LoadCharacterColorTexture(texture);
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

void GdiComponents::SaveAll() {
    SaveCatalogueFiles();
    catalogue.categories.clear();
    catalogue.currentSkin.archive.clear();
    catalogue.colliderFolder.clear();
}

void GdiComponents::UseCatalogueRow(const std::string& tabKey, int id) {
    if (tabKey == "clusters") SelectGear(id);
    if (tabKey == "colliders") ActivateColliderSetOffLock(id, nullptr);
}

bool GdiComponents::RemoveCatalogueRow(const std::string& tabKey, int id,
                                       platform::WindowHandle owner) {
    // A default item is refused; anything else that fails is the pack file's fault.
    const char* refusal = nullptr;
    if (tabKey == "clusters") {
        const bool isDefault = id >= 0 && id < static_cast<int>(catalogue.gearRecords.size()) &&
                               catalogue.gearRecords[id].fromDefaultPack;
        if (!isDefault && catalogue.RemoveGear(id, true)) {
            if (managementWindow_ != nullptr)
                managementWindow_->RefreshLists(HelperWindow::kGearPage);
            return true;
        }
        refusal = isDefault ? "You can't remove default character skin."
                            : "The skin could not be removed: its pack could not be rewritten.";
    } else if (tabKey == "colliders") {
        const bool isDefault = id >= 0 && id < static_cast<int>(catalogue.colliderSets.size()) &&
                               catalogue.colliderSets[id].fromDefaultPack;
        if (!isDefault && catalogue.RemoveColliderSet(id, true)) {
            if (managementWindow_ != nullptr)
                managementWindow_->RefreshLists(HelperWindow::kCollidersPage);
            return true;
        }
        refusal = isDefault ? "You can't remove default colliders."
                            : "The colliders could not be removed: their pack could not be "
                              "rewritten.";
    } else {
        return false;
    }
    LogText(refusal);
    // The catalogue is as it was; the box waits for the user without the engine lock.
    EngineLockReleased unlocked;
    platform::MessageBox(owner, refusal, "Zelmo", platform::MB_OK);
    return false;
}

void GdiComponents::FollowCatalogueRecord(CategoryType type, int index, bool erased) {
    GdiTabbedList* list = mainWindow_ ? mainWindow_->TabbedList() : nullptr;
    GdiTab* tab = list ? list->FindTab(type == kCategoryGear ? "clusters" : "colliders") : nullptr;
    if (tab == nullptr) return;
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

void GdiComponents::ActivateColliderSetOffLock(int index, std::function<void()> then) {
    if (index < 0 || index >= static_cast<int>(catalogue.colliderSets.size())) return;
    const std::wstring archive = catalogue.colliderSets[index].archive;
    const std::wstring pack = catalogue.clustersFolder + archive;
    const std::string cache = WideToNarrow(catalogue.CacheFolder());
    CataloguePackWork work;
    // Extracted beside the shown set's folder, whose files the shown colliders still use.
    work.offLockStep = [pack, cache] {
        ExtractZipEntries(pack, BuildSettings::kArchivePassword,
                          FreshCacheFolder(NarrowToWide(cache), "colliders-next"),
                          {L"info", L"Skins/"});
    };
    work.taken = [this, archive, cache, then](const CataloguePackOutcome&) REQUIRES(EngineLock()) {
        GdiColliderSetRecord key;
        key.archive = archive;
        const int now = catalogue.FindColliderSet(key);
        if (now < 0) {
            LogText(L"The collider set went while it was extracted: " + archive);
            return;
        }
        const std::string folder = cache + "colliders/";
        std::error_code error;
        std::filesystem::remove_all(folder, error);
        std::filesystem::rename(cache + "colliders-next", folder, error);
        if (error)
            LogText("The extracted collider set was not moved into place: " + error.message());
        ShowColliderSet(now, NarrowToWide(folder));
        LogText(L"Collider set activated: " + archive);
        if (then) then();
    };
    LogText(L"Collider set being extracted: " + archive);
    PackWorker().Add(std::move(work));
}

void GdiComponents::RemoveColliderSetOffLock(int index, std::function<void(bool removed)> done) {
    if (index < 0 || index >= static_cast<int>(catalogue.colliderSets.size()) ||
        catalogue.colliderSets[index].fromDefaultPack) {
        done(false);
        return;
    }
    const std::wstring archive = catalogue.colliderSets[index].archive;
    const std::wstring pack = catalogue.clustersFolder + archive;
    const std::wstring workFolder = catalogue.CacheFolder() + L"repack-worker/";
    // Written by the worker's thread before it hands the work back.
    auto removed = std::make_shared<bool>(false);
    CataloguePackWork work;
    work.offLockStep = [pack, workFolder, removed] {
        *removed = RewritePackWithout(pack, workFolder, true, "");
    };
    work.taken = [this, archive, removed,
                  done](const CataloguePackOutcome&) REQUIRES(EngineLock()) {
        GdiColliderSetRecord key;
        key.archive = archive;
        if (*removed) catalogue.EraseColliderSet(catalogue.FindColliderSet(key));
        LogText((*removed ? L"Collider set removed: " : L"Collider set kept: ") + archive);
        done(*removed);
    };
    LogText(L"Collider set being removed: " + archive);
    PackWorker().Add(std::move(work));
}

void GdiComponents::RunOffLock(std::function<void()> step, std::function<void()> then) {
    CataloguePackWork work;
    work.offLockStep = std::move(step);
    work.taken = [then = std::move(then)](const CataloguePackOutcome&) { then(); };
    PackWorker().Add(std::move(work));
}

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
    catalogue.colliderFolder = folder;
    LoadClusterXml(folder, "Cluster.xml");
}

void GdiComponents::LoadClusterXml(const std::string& folder, const std::string& fileName) {
    ClearExtraElements();
    const Renderer* renderer = Renderer::instance;
    const unsigned width = renderer ? static_cast<unsigned>(renderer->screenWidth) : 0u;
    const unsigned height = renderer ? static_cast<unsigned>(renderer->screenHeight) : 0u;
    // The set's pictures and sounds count on top of the emo packs and the skin.
    catalogue.colliderMemory = 0;
    const std::uint64_t held = catalogue.emoPackMemory + catalogue.skinMemory;
    CharacterPackTotal total(held);
    std::vector<ClusterSpec> clusters;
    const bool read = ReadClusterFile(folder, fileName, static_cast<int>(width / 2),
                                      static_cast<int>(height / 2), &clusters, &total);
    catalogue.colliderMemory = total.MemoryBytes() - held;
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
    ClearExtraElements();
    obstacleRagdoll_ = RagdollRef(ragdoll);
    if (mainWindow_) mainWindow_->SetObstacleRagdoll(ragdoll);
}
