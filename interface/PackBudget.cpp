/*
 * Weighs what a pack asks for against fixed limits and answers whether it still fits. File
 * requests pass through PackBudget::Take, which prices the file by kind, tests the pack's own
 * limit and then the character's total, and records the cost once both agree. Animations and
 * attachments are merely counted, in TakeItem. A CharacterPackTotal can be shared by the budgets
 * of several packs, so one pack's memory reduces what the next may take; its cache share is
 * charged only through TakeCache.
 */
#include "interface/PackBudget.h"

#include <sys/stat.h>

#include <algorithm>

#include "engine/DebugLog.h"
#include "platform/audio/WaveFile.h"
#include "platform/graphics/PictureSize.h"
#include "platform/model/ModelTextSize.h"

namespace {

// This table and the two below are indexed by PackBudget::Kind, so their order must follow that
// enum.
constexpr const char* kKindNames[] = {"sound",     "model",      "picture",
                                      "animation", "attachment", "model file"};
constexpr const char* kUnitNames[] = {"bytes", "bytes", "pixels", "items", "items", "files"};
constexpr std::uint64_t kLimits[] = {kMaxPackSoundBytes, kMaxPackModelBytes,  kMaxPackPicturePixels,
                                     kMaxPackAnimations, kMaxPackAttachments, kMaxPackModelFiles};

constexpr std::uint64_t kPictureBytesPerPixel = 4;

}  // namespace

bool CharacterPackTotal::TakeMemory(std::uint64_t bytes, const std::string& what) {
    return Take(memory_, kMaxCharacterPackMemoryBytes, toldMemory_, "memory", what, bytes);
}

bool CharacterPackTotal::TakeCache(std::uint64_t bytes, const std::string& what) {
    return Take(cache_, kMaxCharacterPackCacheBytes, toldCache_, "cache", what, bytes);
}

// A pack can be refused many times; the search keeps its name listed once.
void CharacterPackTotal::NotePackCutShort(const std::string& packName) {
    if (std::find(packsCutShort_.begin(), packsCutShort_.end(), packName) == packsCutShort_.end())
        packsCutShort_.push_back(packName);
}

bool CharacterPackTotal::Take(std::uint64_t& spent, std::uint64_t limit, bool& told,
                              const char* what, const std::string& item, std::uint64_t bytes) {
    if (bytes <= limit - spent) {
        spent += bytes;
        return true;
    }
    // The flag silences only the log: later items are still tested, and a smaller one may fit.
    if (!told) {
        told = true;
        LogText(std::string("Over the character's pack ") + what + " budget of " +
                std::to_string(limit >> 20) + " MiB, left out: " + item +
                " (and whatever else is over)");
    }
    return false;
}

std::optional<FileIdentity> IdentifyFile(const std::string& path) {
    struct stat status {};
    // stat follows symbolic links, so a link gets the identity of its target.
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino};
}

PackBudget::PackBudget(std::string packName, CharacterPackTotal* total)
    : packName_(std::move(packName)), total_(total) {}

bool PackBudget::TakeSound(const std::string& path) { return Take(kSound, path, false); }
bool PackBudget::TakeModel(const std::string& path) { return Take(kModel, path, false); }
bool PackBudget::TakeAttachmentModel(const std::string& path) { return Take(kModel, path, true); }
bool PackBudget::TakePicture(const std::string& path) { return Take(kPicture, path, true); }

bool PackBudget::TakeAnimation() { return TakeItem(kAnimation, "the rest"); }
bool PackBudget::TakeAttachment() { return TakeItem(kAttachment, "the rest"); }

bool PackBudget::TakeItem(Kind kind, const std::string& what) {
    // With 63 animations spent the 64th passes; the 65th is refused.
    if (spent_[kind] >= kLimits[kind]) return Refuse(kind, what);
    ++spent_[kind];
    return true;
}

bool PackBudget::Take(Kind kind, const std::string& path, bool everyUse) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return true;
    const FileIdentity file{status.st_dev, status.st_ino};
    // The kind is part of the key, so one file used as both sound and picture is charged under
    // each.
    const bool known = taken_.contains({kind, file});
    if (known && !everyUse) return true;
    std::uint64_t cost = static_cast<std::uint64_t>(status.st_size);
    if (kind == kSound) {
        // What the sound holds once read: 16-bit stereo samples, whatever the file's encoding.
        cost = std::uint64_t(platform::WaveFileFrames(path)) * 4;
    } else if (kind == kModel) {
        // Falls back to the size on disk when no text size is returned.
        cost = platform::ModelTextBytes(path).value_or(cost);
    } else if (kind == kPicture) {
        int width = 0, height = 0;
        // A picture whose header is not read is refused by its reader, at no cost.
        if (!platform::ReadPictureSize(path, &width, &height, nullptr)) return true;
        // Widened before multiplying: 65536 by 65536 pixels is 2^32, too much for a 32-bit int.
        cost = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    }
    // Subtracting cannot wrap, since spent_ grows only by costs that passed here. With 16000000
    // sound bytes spent, 777216 remain, and a cost of 777217 is refused.
    if (cost > kLimits[kind] - spent_[kind]) return Refuse(kind, path);
    // Model files count once each: one file attached three times pays its bytes three times but
    // uses one of the 16 places.
    if (kind == kModel && !known && spent_[kModelFile] >= kLimits[kModelFile])
        return Refuse(kModelFile, path);
    // Asked last, because TakeMemory counts at once: a file the pack's own limits refuse must not
    // use up the shared total. A picture of 1024 by 1024 pixels takes 4 MiB here.
    if (total_ != nullptr) {
        const std::uint64_t bytes = kind == kPicture ? cost * kPictureBytesPerPixel : cost;
        if (!total_->TakeMemory(bytes, path)) {
            total_->NotePackCutShort(packName_);
            return false;
        }
    }
    if (kind == kModel && !known) ++spent_[kModelFile];
    spent_[kind] += cost;
    taken_.insert({kind, file});
    return true;
}

bool PackBudget::Refuse(Kind kind, const std::string& what) {
    if (!told_[kind]) {
        told_[kind] = true;
        LogText(packName_ + ": over the pack's " + kKindNames[kind] + " budget of " +
                std::to_string(kLimits[kind]) + " " + kUnitNames[kind] + ", left out: " + what +
                " (and whatever else is over)");
    }
    return false;
}
