#pragma once
// The content catalogue of the current character: the user's categories, the gear (skin
// textures) and the collider sets found in the packs of the character's "Clusters/" folder.
// Packs are read through the cache folder: each use extracts what it needs afresh, into a
// fresh folder of the cache of its own (PackCache.h).
//
// Threads: engine thread, inside the engine lock (the management window's handlers take it
// before calling). Indices of gearRecords and colliderSets are valid until the next rebuild
// or erasing removal.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class SegBehavior;

enum CategoryType : int {
    kCategoryCollider = 0,
    kCategoryGear = 1,
    kCategoryEmo = 2,
};

// A folder of the management window.
struct GdiCategory {
    int id = 0;
    std::wstring name;
    CategoryType type = kCategoryEmo;
};

struct GdiGearRecord {
    std::wstring archive;        // pack file name, without folder
    std::wstring nameInArchive;  // entry name of the texture, beginning with "Skins/"
    std::wstring name;           // display name
    std::uint64_t packDate = 0;  // creation time, 100 ns since 1601-01-01 UTC
    bool fromDefaultPack = false;
    int category = -1;  // id of a gear category, -1 for none
};

struct GdiColliderSetRecord {
    std::wstring archive;  // pack file name, without folder
    std::wstring name;     // display name
    std::uint64_t packDate = 0;
    bool fromDefaultPack = false;
    int category = -1;  // id of a collider category, -1 for none
};

// The gear and collider sets of a character's packs.
struct PackRecords {
    std::vector<GdiGearRecord> gear;
    std::vector<GdiColliderSetRecord> colliderSets;
};

// Reads the records of the packs ("*.zcp") in characterFolder + "Clusters/" and names them
// (gear: display name without the text after its last "."; collider sets: pack name without
// extension). Skins whose entry name leads out of the pack are left out. It touches no object
// of the game, so it may run without the engine lock (one call at a time: the skins' names are
// read through the cache's "skin-names/").
PackRecords ScanPackRecords(const std::wstring& characterFolder, const std::wstring& cacheFolder);

class GdiCatalogue {
  public:
    // cacheFolder ends in "/"; the game uses the executable's folder + "cache/".
    explicit GdiCatalogue(std::wstring cacheFolder);

    // id below 0 takes the next id of the process-wide counter; a larger id moves the
    // counter past it.
    void AddCategory(int id, const std::wstring& name, CategoryType type);
    bool RemoveCategory(int id);
    void RenameCategory(int id, const std::wstring& name);
    void RenameGear(int index, const std::wstring& name);
    void RenameColliderSet(int index, const std::wstring& name);
    void SetGearCategory(int index, int category);
    void SetColliderSetCategory(int index, int category);
    // Index of the first record with the key's archive (and, for gear, nameInArchive); -1.
    int FindGear(const GdiGearRecord& key) const;
    int FindColliderSet(const GdiColliderSetRecord& key) const;

    // Replaces gearRecords and colliderSets with records of the packs of characterFolder +
    // "Clusters/" (ScanPackRecords).
    void UsePackRecords(const std::wstring& characterFolder, PackRecords records);
    // Both at once, on the calling thread.
    void ScanPacks(const std::wstring& characterFolder);

    // Makes gear index the current skin and extracts its texture into the cache folder's
    // fresh "skin/" folder. False for an index outside the list, an entry name that leads
    // out of the pack or a texture over its pack's budget or the character's total (with the
    // emo packs and the collider set placed; a log line says so). *texturePath: the extracted
    // texture (missing when it did not extract), or empty when the record names no pack (the
    // character's own texture).
    bool SelectGear(int index, std::wstring* texturePath);
    // The first half of that: makes gear index the current skin, without extracting it.
    bool ChooseGear(int index);
    // The second half's budget: counts the extracted texture of a skin of archive against its
    // pack's budget and the character's total. False, with a log line, when it is over.
    bool TakeSkinPicture(const std::wstring& archive, const std::wstring& texture);

    // Takes the item's entries out of its pack: the pack is rewritten without them (and
    // without names that lead out of it), or deleted when at most one entry would remain.
    // False (nothing changes) for an index outside the list, an item of a default pack or
    // a pack that cannot be extracted or rewritten whole: every kept entry that should
    // extract must, and must be written (a full disk leaves the pack as it was, with a log
    // line). erase also erases the record.
    bool RemoveGear(int index, bool erase);
    bool RemoveColliderSet(int index, bool erase);
    // Removes each item, then erases the removed records highest index first. True when
    // every item was removed.
    bool RemoveGears(const std::vector<int>& indices);
    bool RemoveColliders(const std::vector<int>& indices);
    // The same for the behaviour's segments: an emo's model entry leaves its pack (the emo
    // is gone at the next rebuild). The character's own animations and those of default
    // packs are refused. erase also takes the segment out of the behaviour.
    bool RemoveAnimation(SegBehavior& behavior, int index, bool erase);
    bool RemoveAnimations(SegBehavior& behavior, const std::vector<int>& indices);

    const std::wstring& CacheFolder() const { return cacheFolder_; }
    std::string CacheFolderA() const;

    std::vector<GdiCategory> categories;
    std::vector<GdiGearRecord> gearRecords;
    std::vector<GdiColliderSetRecord> colliderSets;
    GdiGearRecord currentSkin;
    std::wstring clustersFolder;  // character folder + "Clusters/"
    std::string colliderFolder;   // folder whose "Cluster.xml" was loaded last
    bool collidersLoaded = false;
    // What the loaded packs hold of the character's memory total (PackBudget.h): the emo packs
    // as planned, the skin in use and the collider set placed. The skin and the collider set
    // each count on top of the other two.
    std::uint64_t emoPackMemory = 0, skinMemory = 0, colliderMemory = 0;
    // Told after a gear record (kCategoryGear) or a collider set (kCategoryCollider) was
    // renamed or erased, with its index (the former one when erased), whoever asked for it:
    // the in-game lists follow the catalogue through it.
    std::function<void(CategoryType type, int index, bool erased)> recordChanged;

    // Erase the record of a collider set or a gear whose entries RewritePackWithout took out.
    void EraseColliderSet(int index);
    void EraseGear(int index);

  private:
    void Tell(CategoryType type, int index, bool erased) const {
        if (recordChanged) recordChanged(type, index, erased);
    }
    bool RemoveEntries(const std::wstring& archive, bool wholeColliderSet,
                       const std::string& entryName);

    std::wstring cacheFolder_;
};

// Rewrites the pack without its collider set's entries (wholeColliderSet) or without the entry
// entryName, working in workFolder (made afresh, removed after); a pack left with nothing but
// its "info" is deleted. It touches no record, so it may run without the engine lock; the
// rewrites of the process run one at a time. False, with a log line, when the pack is as it was,
// also when the stop flag (when given) is set before the new pack is complete.
bool RewritePackWithout(const std::wstring& packPath, const std::wstring& workFolder,
                        bool wholeColliderSet, const std::string& entryName,
                        const std::atomic<bool>* stop);

// Extracts a skin's texture entry from its pack into folder (fresh, ending in "/") and gives
// the texture's path there (missing when it did not extract, with a log line). It touches no
// record, so it may run without the engine lock; a set stop flag ends it as ExtractZipEntry.
std::wstring ExtractSkinTexture(const std::wstring& packPath, const std::wstring& entryName,
                                const std::wstring& folder, const std::atomic<bool>* stop);

// The id the next category made without an id receives (process-wide, never reset).
int& CategoryIdCounter();

// Full paths of the "*.zcp" files of the folder, sorted by name.
std::vector<std::string> ListPackFiles(const std::wstring& folder);
// The pack's creation time where the file system keeps one (else its last change), as a
// 64-bit file time; 0 when it cannot be read.
std::uint64_t PackCreationTime(const std::string& path);

// True when the pack's "info" entry extracts as a regular file (ReadPackInfo).
bool PackHasInfo(const std::wstring& packPath, const std::wstring& cacheFolder);

// Reads a "Skin.xml" (texture file name -> display name). A missing or malformed file gives
// the empty map; a name that is not UTF-8 is left out with a log line.
void LoadSkinXml(const std::wstring& folder, const std::wstring& fileName,
                 std::map<std::wstring, std::wstring>* names);
