// The catalogue's slow commands: a skin's or a collider set's extraction and an item's removal
// from its pack run on the catalogue worker without the engine lock, so that the character and
// the tray go on meanwhile; what they made is applied under the lock once they are done.
#include <glib.h>

#include <memory>
#include <vector>

#include "characters/AnimationSegment.h"
#include "characters/Character.h"
#include "characters/SegBehavior.h"
#include "engine/BuildSettings.h"
#include "engine/DebugLog.h"
#include "engine/EngineLock.h"
#include "engine/Renderer.h"
#include "engine/StringHelpers.h"
#include "interface/GdiComponents.h"
#include "interface/GdiTabbedList.h"
#include "interface/GdiWindow.h"
#include "interface/PackCache.h"
#include "interface/ZipArchive.h"
#include "manager/HelperWindow.h"
#include "platform/window/MessageBox.h"

namespace {

SegBehavior* PlayingBehavior() {
    Character* character = Character::instance;
    return character != nullptr ? character->behavior.get() : nullptr;
}

// A refusal that comes back from the worker waits for the user once the worker has handed its
// work over and the lock is free; it is owned by the in-game list, and dropped when the run has
// ended meanwhile.
int ShowRefusal(void* text) {
    platform::WindowHandle owner = nullptr;
    {
        EngineLockGuard hold(EngineLock());
        const GdiComponents* components = GdiComponents::instance;
        const GdiWindow* main = components != nullptr ? components->MainWindow() : nullptr;
        const GdiTabbedList* list = main != nullptr ? main->TabbedList() : nullptr;
        if (list == nullptr) return G_SOURCE_REMOVE;
        owner = list->Window();
    }
    platform::MessageBox(owner, static_cast<const char*>(text), "Zelmo", platform::MB_OK);
    return G_SOURCE_REMOVE;
}

// What one item's removal takes out of which pack, and the key its record is found again by
// once the pack is rewritten: a collider set's pack, a gear's pack and entry, an emo's pack,
// model entry and name.
struct PackRemoval {
    CategoryType type = kCategoryGear;
    std::wstring archive;
    std::wstring entry;  // the gear's texture or the emo's model; empty for a collider set
    std::wstring name;   // the emo's segment
    std::wstring Label(const std::wstring& what) const {
        static const wchar_t* const kinds[] = {L"Collider set", L"Skin", L"Emo"};
        std::wstring text = kinds[type] + what + archive;
        if (type == kCategoryGear) text += L": " + entry;
        if (type == kCategoryEmo) text += L": " + name;
        return text;
    }
};

// False for an index outside the list, an item of a default pack and the character's own
// animations: those are not removed.
bool DescribeRemoval(const GdiCatalogue& catalogue, CategoryType type, int index,
                     PackRemoval* removal) {
    removal->type = type;
    if (type == kCategoryCollider) {
        if (index < 0 || index >= static_cast<int>(catalogue.colliderSets.size()) ||
            catalogue.colliderSets[index].fromDefaultPack)
            return false;
        removal->archive = catalogue.colliderSets[index].archive;
        return true;
    }
    if (type == kCategoryGear) {
        if (index < 0 || index >= static_cast<int>(catalogue.gearRecords.size()) ||
            catalogue.gearRecords[index].fromDefaultPack)
            return false;
        removal->archive = catalogue.gearRecords[index].archive;
        removal->entry = catalogue.gearRecords[index].nameInArchive;
        return true;
    }
    const SegBehavior* behavior = PlayingBehavior();
    if (behavior == nullptr || index < 0 || index >= static_cast<int>(behavior->segments.size()))
        return false;
    const AnimationSegment& emo = *behavior->segments[index];
    if (emo.animationSet == 0 || emo.fromDefaultPack) return false;
    removal->archive = emo.clusterName;
    removal->entry = emo.modelFile;
    removal->name = emo.segmentName;
    return true;
}

// Erases the record of an item whose entries have left its pack, when it is still there.
void EraseRemoved(GdiCatalogue& catalogue, const PackRemoval& removal) {
    if (removal.type == kCategoryCollider) {
        GdiColliderSetRecord key;
        key.archive = removal.archive;
        catalogue.EraseColliderSet(catalogue.FindColliderSet(key));
        return;
    }
    if (removal.type == kCategoryGear) {
        GdiGearRecord key;
        key.archive = removal.archive;
        key.nameInArchive = removal.entry;
        catalogue.EraseGear(catalogue.FindGear(key));
        return;
    }
    SegBehavior* behavior = PlayingBehavior();
    for (std::size_t i = 0; behavior != nullptr && i < behavior->segments.size(); ++i) {
        const AnimationSegment& emo = *behavior->segments[i];
        if (emo.clusterName == removal.archive && emo.modelFile == removal.entry &&
            emo.segmentName == removal.name) {
            behavior->RemoveAnimation(static_cast<int>(i));
            return;
        }
    }
}

}  // namespace

void GdiComponents::SelectGearOffLock(int index) {
    const GdiGearRecord worn = catalogue.currentSkin;
    if (!catalogue.ChooseGear(index)) return;
    const unsigned choice = ++skinChoice_;
    MarkGearRow(index);
    const GdiGearRecord& record = catalogue.gearRecords[index];
    if (record.archive.empty()) {
        if (Renderer::instance != nullptr) Renderer::instance->LoadCharacterColorTexture(L"");
        return;
    }
    const std::wstring archive = record.archive;
    const std::wstring entry = record.nameInArchive;
    const std::wstring pack = catalogue.clustersFolder + archive;
    const std::string cache = WideToNarrow(catalogue.CacheFolder());
    CataloguePackWork work;
    // Extracted beside the worn skin's folder: the renderer reads the texture when it takes it.
    work.offLockStep = [pack, entry, cache](const std::atomic<bool>& stop) {
        ExtractSkinTexture(pack, entry, FreshCacheFolder(NarrowToWide(cache), "skin-next"), &stop);
    };
    work.taken = [this, choice, archive, entry, cache,
                  worn](const CataloguePackOutcome&) REQUIRES(EngineLock()) {
        if (choice != skinChoice_) {
            LogText(L"A skin chosen later is put on in place of " + archive + L": " + entry);
            return;
        }
        if (!catalogue.TakeSkinPicture(archive, NarrowToWide(cache + "skin-next/") + entry)) {
            catalogue.currentSkin = worn;
            MarkGearRow(catalogue.FindGear(worn));
            return;
        }
        const std::string folder = cache + "skin/";
        MoveCacheFolderIntoPlace(cache + "skin-next", folder);
        if (Renderer::instance != nullptr)
            Renderer::instance->LoadCharacterColorTexture(NarrowToWide(folder) + entry);
        LogText(L"Skin put on: " + archive + L": " + entry);
    };
    LogText(L"Skin being extracted: " + archive + L": " + entry);
    PackWorker().Add(std::move(work));
}

void GdiComponents::ActivateColliderSetOffLock(int index, std::function<void()> then) {
    if (index < 0 || index >= static_cast<int>(catalogue.colliderSets.size())) return;
    const std::wstring archive = catalogue.colliderSets[index].archive;
    const std::wstring pack = catalogue.clustersFolder + archive;
    const std::string cache = WideToNarrow(catalogue.CacheFolder());
    CataloguePackWork work;
    // Extracted beside the shown set's folder, whose files the shown colliders still use.
    work.offLockStep = [pack, cache](const std::atomic<bool>& stop) {
        ExtractZipEntries(pack, BuildSettings::kArchivePassword,
                          FreshCacheFolder(NarrowToWide(cache), "colliders-next"),
                          {L"info", L"Skins/"}, nullptr, &stop);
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
        MoveCacheFolderIntoPlace(cache + "colliders-next", folder);
        ShowColliderSet(now, NarrowToWide(folder));
        LogText(L"Collider set activated: " + archive);
        if (then) then();
    };
    LogText(L"Collider set being extracted: " + archive);
    PackWorker().Add(std::move(work));
}

void GdiComponents::RemoveItemsOffLock(CategoryType type, const std::vector<int>& indices,
                                       std::function<void(bool allRemoved)> done) {
    std::vector<PackRemoval> removals;
    for (const int index : indices) {
        PackRemoval removal;
        if (!DescribeRemoval(catalogue, type, index, &removal)) continue;
        LogText(removal.Label(L" being removed: "));
        removals.push_back(std::move(removal));
    }
    const bool anyRefused = removals.size() != indices.size();
    if (removals.empty()) {
        done(!anyRefused);
        return;
    }
    const std::wstring clusters = catalogue.clustersFolder;
    const std::wstring workFolder = catalogue.CacheFolder() + L"repack-worker/";
    // Written by the worker's thread before it hands the work back; one per removal.
    auto removed = std::make_shared<std::vector<char>>(removals.size(), 0);
    CataloguePackWork work;
    work.offLockStep = [removals, clusters, workFolder, removed](const std::atomic<bool>& stop) {
        for (std::size_t i = 0; i < removals.size() && !stop; ++i) {
            const PackRemoval& removal = removals[i];
            (*removed)[i] = RewritePackWithout(clusters + removal.archive, workFolder,
                                               removal.type == kCategoryCollider,
                                               WideToNarrow(removal.entry), &stop);
        }
    };
    work.taken = [this, removals, removed, anyRefused,
                  done = std::move(done)](const CataloguePackOutcome&) REQUIRES(EngineLock()) {
        bool all = !anyRefused;
        for (std::size_t i = 0; i < removals.size(); ++i) {
            const PackRemoval& removal = removals[i];
            if (!(*removed)[i]) {
                all = false;
                LogText(removal.Label(L" kept: "));
                continue;
            }
            EraseRemoved(catalogue, removal);
            LogText(removal.Label(L" removed: "));
        }
        done(all);
    };
    PackWorker().Add(std::move(work));
}

void GdiComponents::RemoveCatalogueRow(const std::string& tabKey, int id,
                                       platform::WindowHandle owner,
                                       std::function<void()> removed) {
    // A default item is refused at once; anything else that fails is the pack file's fault.
    const bool gear = tabKey == "clusters";
    if (!gear && tabKey != "colliders") return;
    const bool isDefault = gear ? id >= 0 && id < static_cast<int>(catalogue.gearRecords.size()) &&
                                      catalogue.gearRecords[id].fromDefaultPack
                                : id >= 0 && id < static_cast<int>(catalogue.colliderSets.size()) &&
                                      catalogue.colliderSets[id].fromDefaultPack;
    if (isDefault) {
        const char* refusal = gear ? "You can't remove default character skin."
                                   : "You can't remove default colliders.";
        LogText(refusal);
        // The catalogue is as it was; the box waits for the user without the engine lock.
        EngineLockReleased unlocked;
        platform::MessageBox(owner, refusal, "Zelmo", platform::MB_OK);
        return;
    }
    const int page = gear ? HelperWindow::kGearPage : HelperWindow::kCollidersPage;
    const char* failure = gear ? "The skin could not be removed: its pack could not be rewritten."
                               : "The colliders could not be removed: their pack could not be "
                                 "rewritten.";
    auto follow = [this, page, failure, removed](bool done) {
        if (!done) {
            LogText(failure);
            g_idle_add(ShowRefusal, const_cast<char*>(failure));
            return;
        }
        if (managementWindow_ != nullptr) managementWindow_->RefreshLists(page);
        removed();
    };
    RemoveItemsOffLock(gear ? kCategoryGear : kCategoryCollider, {id}, follow);
}

void GdiComponents::RunOffLock(std::function<void(const std::atomic<bool>& stop)> step,
                               std::function<void()> then) {
    CataloguePackWork work;
    work.offLockStep = std::move(step);
    work.taken = [then = std::move(then)](const CataloguePackOutcome&) { then(); };
    PackWorker().Add(std::move(work));
}
