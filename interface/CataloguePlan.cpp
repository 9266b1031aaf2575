/*
 * Collects what a catalogue rebuild needs into one CataloguePlan. PlanCatalogue notes the state of
 * the packs, scans their gear and collider sets, plans the emos, and then extracts the one skin to
 * wear and, if asked, the first collider set. The scan has to come before the extractions, since
 * both choose from its records. The stop flag reaches the emo planning and the two extractions;
 * the steps before them do not look at it.
 */
#include "interface/CataloguePlan.h"

#include <filesystem>
#include <system_error>

#include "engine/BuildSettings.h"
#include "engine/DebugLog.h"
#include "engine/StringHelpers.h"
#include "interface/CatalogueFiles.h"
#include "interface/PackCache.h"
#include "interface/ShippedPacks.h"
#include "interface/ZipArchive.h"

namespace {

bool SameGear(const GdiGearRecord& a, const GdiGearRecord& b) {
    return a.archive == b.archive && a.nameInArchive == b.nameInArchive;
}

// The gear the rebuild puts on: the one worn (or named by the settings file) when the packs
// still hold it, else the first; null without any gear.
const GdiGearRecord* GearToWear(const std::vector<GdiGearRecord>& gear, GdiGearRecord worn,
                                const std::string& characterFolder) {
    // worn is a copy, so the settings file can fill it in without touching the caller's record.
    if (worn.archive.empty()) ReadSettingsSkin(SettingsFilePath(characterFolder), &worn);
    // The result points into the caller's vector and holds only as long as that is neither changed
    // nor destroyed.
    for (const GdiGearRecord& record : gear)
        if (SameGear(record, worn)) return &record;
    return gear.empty() ? nullptr : &gear.front();
}

}  // namespace

PackFolderState ReadPackFolderState(const std::wstring& clustersFolder) {
    namespace fs = std::filesystem;
    PackFolderState state;
    for (const std::string& path : ListPackFiles(clustersFolder)) {
        // With an error code these calls do not throw if a pack vanishes after the listing: the
        // time then stays 0 and the pack remains in the state.
        std::error_code error;
        PackFolderState::Pack pack{path, fs::file_size(path, error), 0};
        const auto changed = fs::last_write_time(path, error);
        if (!error) pack.changed = changed.time_since_epoch().count();
        state.packs.push_back(std::move(pack));
    }
    return state;
}

CataloguePlan PlanCatalogue(const std::wstring& clustersFolder, const std::wstring& cacheFolder,
                            const CatalogueInUse& inUse, const std::atomic<bool>* stop) {
    CataloguePlan plan;
    const std::string characterFolder = CharacterFolderOfClusters(WideToNarrow(clustersFolder));
    // Taken before the packs are read: one that changes during the scan then differs from this
    // state when the two are compared later.
    plan.packs = ReadPackFolderState(clustersFolder);
    plan.records = ScanPackRecords(NarrowToWide(characterFolder), cacheFolder);
    plan.emos = PlanEmoPacks(clustersFolder, cacheFolder, stop);
    if (const GdiGearRecord* gear = GearToWear(plan.records.gear, inUse.skin, characterFolder)) {
        LogText(L"Skin being extracted: " + gear->archive + L": " + gear->nameInArchive);
        ExtractSkinTexture(clustersFolder + gear->archive, gear->nameInArchive,
                           FreshCacheFolder(cacheFolder, "skin-next"), stop);
        plan.skin = {gear->archive, gear->nameInArchive};
    }
    if (inUse.placeColliderSet && !plan.records.colliderSets.empty()) {
        const std::wstring archive = plan.records.colliderSets.front().archive;
        ExtractZipEntries(clustersFolder + archive, BuildSettings::kArchivePassword,
                          FreshCacheFolder(cacheFolder, "colliders-next"), {L"info", L"Skins/"},
                          nullptr, stop);
        plan.colliderSet = {archive, L""};
    }
    return plan;
}
