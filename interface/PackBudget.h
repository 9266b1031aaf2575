#pragma once
// What one pack may make the game load. A pack is a few files from a stranger, yet its XML
// can name the same large file under many spellings or thousands of items: each pack gets a
// budget of sound and model bytes, picture pixels, animations and attachments. A file is
// known however it is named (files are told apart by what they are on disk, not by their
// paths), so what is loaded once per file costs once. What does not fit is left out with one
// log line per kind.
#include <sys/types.h>

#include <compare>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The default packs use a small part of each. Sounds count the samples they hold once read,
// models the text the model reader holds (a compressed model counts inflated, ModelTextSize.h).
inline constexpr std::uint64_t kMaxPackSoundBytes = 16u << 20;
inline constexpr std::uint64_t kMaxPackModelBytes = 16u << 20;
// Each model of a pack is first loaded by a process of its own (ModelCheck.h).
inline constexpr int kMaxPackModelFiles = 16;
inline constexpr std::uint64_t kMaxPackPicturePixels = 8u << 20;
inline constexpr int kMaxPackAnimations = 64;
inline constexpr int kMaxPackAttachments = 32;

// All packs of a character together: what they make the game hold (sound and model bytes,
// picture pixels at four bytes each) and what their extracted files take in the cache folder.
// Far above what real packs of a character add up to; each pack alone can still be within its
// own budget, so a pile of packs is bounded here.
inline constexpr std::uint64_t kMaxCharacterPackMemoryBytes = 48u << 20;
inline constexpr std::uint64_t kMaxCharacterPackCacheBytes = 128u << 20;

class CharacterPackTotal {
  public:
    CharacterPackTotal() = default;
    // A total of which heldMemory bytes are taken already, by what the character holds.
    explicit CharacterPackTotal(std::uint64_t heldMemory) : memory_(heldMemory) {}
    // True when bytes more still fit the total (and are now counted); otherwise what is left
    // out is logged, once for memory and once for the cache, and remembered.
    bool TakeMemory(std::uint64_t bytes, const std::string& what);
    bool TakeCache(std::uint64_t bytes, const std::string& what);
    // The packs of which anything was left out for the total, in the order they were met.
    std::uint64_t MemoryBytes() const { return memory_; }
    const std::vector<std::string>& PacksCutShort() const { return packsCutShort_; }
    void NotePackCutShort(const std::string& packName);

  private:
    bool Take(std::uint64_t& spent, std::uint64_t limit, bool& told, const char* what,
              const std::string& item, std::uint64_t bytes);
    std::uint64_t memory_ = 0, cache_ = 0;
    bool toldMemory_ = false, toldCache_ = false;
    std::vector<std::string> packsCutShort_;
};

// A file as it is on disk, whatever path names it.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    auto operator<=>(const FileIdentity&) const = default;
};
// Empty for anything but an existing regular file.
std::optional<FileIdentity> IdentifyFile(const std::string& path);

class PackBudget {
  public:
    // packName names the pack (or its file) in the log. What the pack takes also counts
    // against total, when given, which outlives the budget.
    explicit PackBudget(std::string packName, CharacterPackTotal* total = nullptr);

    // True when the file was taken before or its cost still fits the pack's share; a missing
    // or unreadable file costs nothing (its reader refuses it). Sounds and emo models are
    // loaded once per file.
    bool TakeSound(const std::string& path);
    bool TakeModel(const std::string& path);
    // Each attachment and each collider picture holds a copy of its own: every use costs. A
    // picture costs the pixels its header declares.
    bool TakeAttachmentModel(const std::string& path);
    bool TakePicture(const std::string& path);
    // One more item of the kind, while the pack's count allows.
    bool TakeAnimation();
    bool TakeAttachment();

  private:
    enum Kind { kSound, kModel, kPicture, kAnimation, kAttachment, kModelFile, kKinds };
    bool Take(Kind kind, const std::string& path, bool everyUse);
    bool TakeItem(Kind kind, const std::string& what);
    bool Refuse(Kind kind, const std::string& what);

    std::string packName_;
    CharacterPackTotal* total_;
    std::uint64_t spent_[kKinds] = {};
    bool told_[kKinds] = {};
    std::set<std::pair<Kind, FileIdentity>> taken_;
};
