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

// The default packs use a small part of each. Sounds count the samples they hold once read.
inline constexpr std::uint64_t kMaxPackSoundBytes = 16u << 20;
inline constexpr std::uint64_t kMaxPackModelBytes = 16u << 20;
// Each model of a pack is first loaded by a process of its own (ModelCheck.h).
inline constexpr int kMaxPackModelFiles = 16;
inline constexpr std::uint64_t kMaxPackPicturePixels = 8u << 20;
inline constexpr int kMaxPackAnimations = 64;
inline constexpr int kMaxPackAttachments = 32;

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
    // packName names the pack (or its file) in the log.
    explicit PackBudget(std::string packName);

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
    std::uint64_t spent_[kKinds] = {};
    bool told_[kKinds] = {};
    std::set<std::pair<Kind, FileIdentity>> taken_;
};
