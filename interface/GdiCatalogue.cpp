/*
 * Builds the lists of skins and collider sets from the pack files in a character's "Clusters/"
 * folder and edits those packs. ScanPackRecords reads the packs into plain records without
 * touching a catalogue, and UsePackRecords puts them in place. The gear and collider methods
 * address records by index, so an index is good only until the next scan or erasure. Removing an
 * item rewrites its pack through RewritePackWithout first and drops the record only when that
 * worked. Selecting a skin unpacks its texture into the cache and counts its memory together with
 * that of the emo pack and the collider.
 */
#include "interface/GdiCatalogue.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>

#include "characters/SegBehavior.h"
#include "engine/BuildSettings.h"
#include "engine/DebugLog.h"
#include "engine/StringHelpers.h"
#include "engine/XmlFile.h"
#include "interface/PackBudget.h"
#include "interface/PackCache.h"
#include "interface/ShippedPacks.h"
#include "interface/ZipArchive.h"
#include "interface/ZipArchiveEntryPath.h"

namespace fs = std::filesystem;

namespace {

const char* Password() { return BuildSettings::kArchivePassword; }

bool HasZcpExtension(const fs::path& path) {
    std::string extension = path.extension().string();
    // The cast keeps tolower within its valid range for bytes above 127. Thanks to the lower case,
    // ".ZCP" is accepted too.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".zcp";
}

// Only the last extension goes: "red.v2.dds" becomes "red.v2".
std::wstring CutAtLastDot(const std::wstring& name) {
    const auto dot = name.rfind(L'.');
    return dot == std::wstring::npos ? name : name.substr(0, dot);
}

// Also turns away -1, the answer of FindGear and FindColliderSet when nothing matches.
template <typename Record>
bool ValidIndex(const std::vector<Record>& records, int index) {
    return index >= 0 && index < static_cast<int>(records.size());
}

// Matches by prefix, so entries under "Images" and "Sounds" go with the set, while those under
// "Skins/" do not.
bool IsColliderSetEntry(const std::string& name) {
    return StartsWith(name, "Images") || StartsWith(name, "Sounds") ||
           StartsWith(name, "Cluster.xml");
}

}  // namespace

// Gives 0 when the file cannot be examined. Not every file system records a creation time, hence
// the mask test with the modification time as substitute. The fraction counts in steps of 100 ns,
// so 123456789 ns add 1234567.
std::uint64_t PackCreationTime(const std::string& path) {
    struct statx info {};
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &info) != 0) return 0;
    const statx_timestamp& stamp = (info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_mtime;
    return UnixTimeToFileTime(stamp.tv_sec) + stamp.tv_nsec / 100;
}

std::vector<std::string> ListPackFiles(const std::wstring& folder) {
    std::vector<std::string> packs;
    std::error_code error;
    fs::directory_iterator listing(WideToNarrow(folder), error);
    // A folder that cannot be opened counts as one without packs.
    if (error) return packs;
    for (const fs::directory_entry& entry : listing) {
        if (!entry.is_directory(error) && HasZcpExtension(entry.path()))
            packs.push_back(entry.path().string());
    }
    // By name: the catalogue's order (and the collider set shown first) must not depend on
    // the order in which the file system happens to list the folder.
    std::sort(packs.begin(), packs.end());
    return packs;
}

// One counter for the whole process, returned by reference so that AddCategory can advance it.
int& CategoryIdCounter() {
    static int counter = 0;
    return counter;
}

bool PackHasInfo(const std::wstring& packPath, const std::wstring& cacheFolder) {
    return ReadPackInfo(packPath, cacheFolder, nullptr);
}

void LoadSkinXml(const std::wstring& folder, const std::wstring& fileName,
                 std::map<std::wstring, std::wstring>* names) {
    // Cleared before reading, so a failed load leaves an empty map rather than names from an
    // earlier one.
    names->clear();
    const std::string path = WideToNarrow(folder + fileName);
    XmlFile document;
    if (!document.Load(path)) {
        LogText("Skin names not read: " + path);
        return;
    }
    const tinyxml2::XMLElement* skins = document.FirstChildElement("skins");
    const tinyxml2::XMLElement* item = skins ? skins->FirstChildElement("skin") : nullptr;
    for (; item != nullptr; item = item->NextSiblingElement()) {
        const char* file = item->Attribute("fileName");
        const char* name = item->Attribute("name");
        if (file == nullptr || name == nullptr) continue;
        // It would be a blank row: the skin is listed under its file name instead.
        if (!IsUtf8Text(file) || !IsUtf8Text(name)) {
            LogText("Skin name left out, it is not UTF-8: " + PrintableEntryName(name) + " for " +
                    PrintableEntryName(file) + " in " + path);
            continue;
        }
        (*names)[NarrowToWide(file)] = NarrowToWide(name);
    }
}

GdiCatalogue::GdiCatalogue(std::wstring cacheFolder) : cacheFolder_(std::move(cacheFolder)) {}

std::string GdiCatalogue::CacheFolderA() const { return WideToNarrow(cacheFolder_); }

// A negative id asks for the next number; a given id at or above the counter moves the counter
// past itself, so that later automatic ids do not collide with it. With the counter at 3, id 7 is
// kept and the counter goes to 8, which the next negative id then receives. A given id below the
// counter is used as it is, without a check for duplicates.
void GdiCatalogue::AddCategory(int id, const std::wstring& name, CategoryType type) {
    int& counter = CategoryIdCounter();
    if (id < 0) {
        id = counter++;
    } else if (id >= counter) {
        counter = id + 1;
    }
    categories.push_back({id, name, type});
}

// Gear and collider records that carry the id are not changed.
bool GdiCatalogue::RemoveCategory(int id) {
    const auto found = std::find_if(categories.begin(), categories.end(),
                                    [id](const GdiCategory& c) { return c.id == id; });
    if (found == categories.end()) return false;
    categories.erase(found);
    return true;
}

void GdiCatalogue::RenameCategory(int id, const std::wstring& name) {
    for (auto& category : categories) {
        if (category.id == id) {
            category.name = name;
            return;
        }
    }
}

// Tell reports the record's index; its last argument is false for a rename and true for an
// erasure.
void GdiCatalogue::RenameGear(int index, const std::wstring& name) {
    if (!ValidIndex(gearRecords, index)) return;
    gearRecords[index].name = name;
    Tell(kCategoryGear, index, false);
}

void GdiCatalogue::RenameColliderSet(int index, const std::wstring& name) {
    if (!ValidIndex(colliderSets, index)) return;
    colliderSets[index].name = name;
    Tell(kCategoryCollider, index, false);
}

// Unlike a rename, this is not reported through Tell.
void GdiCatalogue::SetGearCategory(int index, int category) {
    if (ValidIndex(gearRecords, index)) gearRecords[index].category = category;
}

void GdiCatalogue::SetColliderSetCategory(int index, int category) {
    if (ValidIndex(colliderSets, index)) colliderSets[index].category = category;
}

// A pack can hold several skins, so archive and entry name together identify one. The display name
// can be changed by RenameGear and is not compared.
int GdiCatalogue::FindGear(const GdiGearRecord& key) const {
    for (std::size_t i = 0; i < gearRecords.size(); ++i) {
        if (gearRecords[i].archive == key.archive &&
            gearRecords[i].nameInArchive == key.nameInArchive)
            return static_cast<int>(i);
    }
    return -1;
}

// The archive alone is enough, because the scan adds at most one collider set per pack.
int GdiCatalogue::FindColliderSet(const GdiColliderSetRecord& key) const {
    for (std::size_t i = 0; i < colliderSets.size(); ++i) {
        if (colliderSets[i].archive == key.archive) return static_cast<int>(i);
    }
    return -1;
}

// Changes no catalogue: what is found is returned for UsePackRecords to take over. A pack yields
// one gear record per accepted skin and at most one collider set; one without readable info yields
// nothing.
PackRecords ScanPackRecords(const std::wstring& characterFolder, const std::wstring& cacheFolder) {
    PackRecords records;
    const std::vector<std::string> shipped = ShippedPackNames(WideToNarrow(characterFolder));
    for (const std::string& packPathA : ListPackFiles(characterFolder + L"Clusters/")) {
        const std::wstring packPath = NarrowToWide(packPathA);
        const std::wstring packName = SplitPathW(packPath).second;
        if (!PackHasInfo(packPath, cacheFolder)) {
            LogText("Pack without info left out: " + packPathA);
            continue;
        }
        const std::uint64_t packDate = PackCreationTime(packPathA);
        // Both are needed: the name of a shipped pack and a match for "default" among its entries.
        // RemoveGear and RemoveColliderSet refuse records with this mark.
        const bool fromDefault = IsShippedPackName(shipped, WideToNarrow(packName)) &&
                                 !ListZipEntries(packPathA, "default").empty();
        std::vector<std::string> skins = ListZipEntries(packPathA, "Skins/");
        // Skins with unusable names are dropped before a record exists, so the name lookup and the
        // conversions below see only accepted ones.
        std::erase_if(skins, [&packPathA](const std::string& skin) {
            if (!IsSafeEntryName(skin)) {
                LogText("Skin with a name leading out of its pack left out: " + skin + " in " +
                        packPathA);
                return true;
            }
            const std::string problem = EntryNameProblem(skin);
            if (problem.empty()) return false;
            LogText("Skin left out, its name is " + problem + ": " + PrintableEntryName(skin) +
                    " in " + packPathA);
            return true;
        });
        if (!skins.empty()) {
            std::map<std::wstring, std::wstring> names;
            if (!ListZipEntries(packPathA, "Skin.xml").empty()) {
                // Made fresh for each pack: if the extraction fails, the load finds no file,
                // rather than the Skin.xml of the pack before.
                const std::wstring folder = FreshCacheFolder(cacheFolder, "skin-names");
                ExtractZipEntry(packPath, folder, L"Skin.xml", Password());
                LoadSkinXml(folder, L"Skin.xml", &names);
            }
            for (const std::string& skin : skins) {
                // Cuts off the six characters of "Skins/", because the names are keyed by bare
                // file name. "Skins/red.dds" is looked up as "red.dds" and, without an entry
                // there, listed as "red".
                const std::wstring file = NarrowToWide(skin.substr(6));
                const auto named = names.find(file);
                const std::wstring name = named != names.end() ? named->second : file;
                records.gear.push_back(
                    {packName, NarrowToWide(skin), CutAtLastDot(name), packDate, fromDefault, -1});
            }
        }
        if (!ListZipEntries(packPathA, "Cluster.xml").empty())
            records.colliderSets.push_back(
                {packName, CutAtLastDot(packName), packDate, fromDefault, -1});
    }
    return records;
}

// Replaces both lists whole, so indices taken before this call no longer apply. The current skin
// is a copy and is not affected.
void GdiCatalogue::UsePackRecords(const std::wstring& characterFolder, PackRecords records) {
    clustersFolder = characterFolder + L"Clusters/";
    gearRecords = std::move(records.gear);
    colliderSets = std::move(records.colliderSets);
}

void GdiCatalogue::ScanPacks(const std::wstring& characterFolder) {
    UsePackRecords(characterFolder, ScanPackRecords(characterFolder, cacheFolder_));
}

// Only notes the choice; SelectGear does the unpacking. A record with an empty archive needs no
// pack, so it just sets the skin's memory to 0.
bool GdiCatalogue::ChooseGear(int index) {
    if (!ValidIndex(gearRecords, index)) return false;
    const GdiGearRecord& record = gearRecords[index];
    if (record.archive.empty()) {
        skinMemory = 0;
        return true;
    }
    // The entry name is later joined to a cache folder, so one that leads out of it is refused
    // before it becomes the current skin.
    if (!IsSafeEntryName(WideToNarrow(record.nameInArchive))) {
        LogText(L"Skin name leads out of its pack, not used: " + record.nameInArchive);
        return false;
    }
    currentSkin = record;
    return true;
}

// Checks the picture against what the emo pack and the collider already hold; the skin worn so far
// is left out, as the new one takes its place. The skin's own share is the difference: with 30
// held and a total of 42 afterwards it becomes 12. A refusal leaves it unchanged.
bool GdiCatalogue::TakeSkinPicture(const std::wstring& archive, const std::wstring& texture) {
    const std::uint64_t held = emoPackMemory + colliderMemory;
    CharacterPackTotal total(held);
    PackBudget budget(WideToNarrow(archive), &total);
    if (!budget.TakePicture(WideToNarrow(texture))) return false;
    skinMemory = total.MemoryBytes() - held;
    return true;
}

bool GdiCatalogue::SelectGear(int index, std::wstring* texturePath) {
    texturePath->clear();
    // A copy, since ChooseGear overwrites the current skin and a picture the budget refuses has to
    // bring the old one back.
    const GdiGearRecord worn = currentSkin;
    if (!ChooseGear(index)) return false;
    const GdiGearRecord& record = gearRecords[index];
    if (record.archive.empty()) return true;
    const std::wstring texture =
        ExtractSkinTexture(clustersFolder + record.archive, record.nameInArchive,
                           FreshCacheFolder(cacheFolder_, "skin"), nullptr);
    if (!TakeSkinPicture(record.archive, texture)) {
        currentSkin = worn;
        return false;
    }
    *texturePath = texture;
    return true;
}

// The path is returned whether or not the extraction worked; a failure is only logged.
std::wstring ExtractSkinTexture(const std::wstring& packPath, const std::wstring& entryName,
                                const std::wstring& folder, const std::atomic<bool>* stop) {
    if (!ExtractZipEntry(packPath, folder, entryName, Password(), stop))
        LogText(L"Skin pack not opened: " + packPath);
    return folder + entryName;
}

// The pack is extracted into a folder of its own so that the new pack is made only from this
// pack's files, never from same-named leftovers of another pack in the cache. Names the
// extraction refused are not re-packed: they could name files outside that folder.
bool GdiCatalogue::RemoveEntries(const std::wstring& archive, bool wholeColliderSet,
                                 const std::string& entryName) {
    return RewritePackWithout(clustersFolder + archive, cacheFolder_ + L"repack/", wholeColliderSet,
                              entryName, nullptr);
}

// Unpacks the pack, then either zips the kept entries back to the same path or deletes the file. A
// failure during unpacking leaves the pack as it was, and the work folder is removed on every way
// out.
bool RewritePackWithout(const std::wstring& packPath, const std::wstring& workFolderW,
                        bool wholeColliderSet, const std::string& entryName,
                        const std::atomic<bool>* stop) {
    // Two rewrites of one pack at once would each keep what the other removed.
    static std::mutex rewriting;
    // Held until the function returns, so a second rewrite cannot empty the work folder while this
    // one is using it.
    std::lock_guard<std::mutex> oneAtATime(rewriting);
    const std::string packPathA = WideToNarrow(packPath);
    const std::string workFolder = WideToNarrow(workFolderW);
    std::error_code error;
    fs::remove_all(workFolder, error);
    fs::create_directories(workFolder, error);
    std::vector<std::string> notExtracted;
    if (!ExtractZipEntries(packPath, Password(), workFolderW, {}, &notExtracted, stop)) {
        LogText("Pack not rewritten, it could not be extracted: " + packPathA);
        fs::remove_all(workFolder, error);
        return false;
    }
    // The names come from the pack itself, so they have to be read before CreateZipFromFiles
    // writes to the same path.
    std::vector<std::string> remaining = ListZipEntries(packPathA, "");
    std::erase_if(remaining, [](const std::string& name) { return !IsSafeEntryName(name); });
    const auto removed = [&](const std::string& name) {
        // The exact entry: "Skins/a.dds" must not take "Skins/a.dds.bak" with it.
        return wholeColliderSet ? IsColliderSetEntry(name) : name == entryName;
    };
    std::erase_if(remaining, removed);
    // A kept entry that is not on the disk would be lost from the new pack.
    for (const std::string& name : notExtracted) {
        if (removed(name)) continue;
        LogText("Pack not rewritten, its entry " + name + " could not be extracted: " + packPathA);
        fs::remove_all(workFolder, error);
        return false;
    }
    bool done = true;
    // From three entries one removal leaves two, and the pack is written anew; from two entries it
    // leaves one, and the file itself is deleted instead.
    if (remaining.size() > 1) {
        done = CreateZipFromFiles(packPath, remaining, workFolder, Password(), stop);
        if (!done) LogText("Pack not rewritten: " + packPathA);
    } else if (std::remove(packPathA.c_str()) != 0) {
        LogText("Pack not deleted: " + packPathA);
        done = false;
    }
    fs::remove_all(workFolder, error);
    return done;
}

// The pack comes first: when it cannot be rewritten, the record stays in the list. With erase
// false the record stays as well, which RemoveMany relies on to keep the other indices valid.
bool GdiCatalogue::RemoveGear(int index, bool erase) {
    if (!ValidIndex(gearRecords, index) || gearRecords[index].fromDefaultPack) return false;
    const GdiGearRecord& record = gearRecords[index];
    if (!RemoveEntries(record.archive, false, WideToNarrow(record.nameInArchive))) return false;
    if (erase) EraseGear(index);
    return true;
}

bool GdiCatalogue::RemoveColliderSet(int index, bool erase) {
    if (!ValidIndex(colliderSets, index) || colliderSets[index].fromDefaultPack) return false;
    // The entry name is not looked at when a whole set is removed.
    if (!RemoveEntries(colliderSets[index].archive, true, "")) return false;
    if (erase) EraseColliderSet(index);
    return true;
}

void GdiCatalogue::EraseGear(int index) {
    if (!ValidIndex(gearRecords, index)) return;
    gearRecords.erase(gearRecords.begin() + index);
    Tell(kCategoryGear, index, true);
}

void GdiCatalogue::EraseColliderSet(int index) {
    if (!ValidIndex(colliderSets, index)) return;
    colliderSets.erase(colliderSets.begin() + index);
    Tell(kCategoryCollider, index, true);
}

bool GdiCatalogue::RemoveAnimation(SegBehavior& behavior, int index, bool erase) {
    if (!ValidIndex(behavior.segments, index)) return false;
    const AnimationSegment& segment = *behavior.segments[index];
    // Segments of animation set 0 and those from a default pack are refused. For the rest,
    // clusterName serves as the pack's file name and modelFile as the entry inside it.
    if (segment.animationSet == 0 || segment.fromDefaultPack) return false;
    if (!RemoveEntries(segment.clusterName, false, WideToNarrow(segment.modelFile))) return false;
    if (erase) behavior.RemoveAnimation(index);
    return true;
}

namespace {

// Removes each item without erasing, then erases the removed ones highest index first so
// that the erasures do not shift the indices still to come.
bool RemoveMany(const std::vector<int>& indices, const std::function<bool(int)>& removeOne,
                const std::function<void(int)>& eraseOne) {
    // Holds only the items whose removal worked. With 2, 5 and 3 asked for and 5 refused, 3 is
    // erased before 2, and the result is false because two of three succeeded.
    std::vector<int> removed;
    for (int index : indices) {
        if (removeOne(index)) removed.push_back(index);
    }
    std::sort(removed.rbegin(), removed.rend());
    for (int index : removed) eraseOne(index);
    return removed.size() == indices.size();
}

}  // namespace

// Each skin is a rewrite of its pack, so several skins of one pack rewrite it several times. A
// failure does not stop the rest.
bool GdiCatalogue::RemoveGears(const std::vector<int>& indices) {
    return RemoveMany(
        indices, [this](int i) { return RemoveGear(i, false); }, [this](int i) { EraseGear(i); });
}

bool GdiCatalogue::RemoveColliders(const std::vector<int>& indices) {
    return RemoveMany(
        indices, [this](int i) { return RemoveColliderSet(i, false); },
        [this](int i) { EraseColliderSet(i); });
}

bool GdiCatalogue::RemoveAnimations(SegBehavior& behavior, const std::vector<int>& indices) {
    // The catalogue's own lists are not involved: the erasing is done by the behaviour on its
    // segments.
    return RemoveMany(
        indices, [&](int i) { return RemoveAnimation(behavior, i, false); },
        [&behavior](int i) { behavior.RemoveAnimation(i); });
}
