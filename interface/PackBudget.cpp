#include "interface/PackBudget.h"

#include <sys/stat.h>

#include "engine/DebugLog.h"
#include "platform/audio/WaveFile.h"
#include "platform/graphics/PictureSize.h"

namespace {

constexpr const char* kKindNames[] = {"sound",     "model",      "picture",
                                      "animation", "attachment", "model file"};
constexpr const char* kUnitNames[] = {"bytes", "bytes", "pixels", "items", "items", "files"};
constexpr std::uint64_t kLimits[] = {kMaxPackSoundBytes, kMaxPackModelBytes,  kMaxPackPicturePixels,
                                     kMaxPackAnimations, kMaxPackAttachments, kMaxPackModelFiles};

}  // namespace

std::optional<FileIdentity> IdentifyFile(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino};
}

PackBudget::PackBudget(std::string packName) : packName_(std::move(packName)) {}

bool PackBudget::TakeSound(const std::string& path) { return Take(kSound, path, false); }
bool PackBudget::TakeModel(const std::string& path) { return Take(kModel, path, false); }
bool PackBudget::TakeAttachmentModel(const std::string& path) { return Take(kModel, path, true); }
bool PackBudget::TakePicture(const std::string& path) { return Take(kPicture, path, true); }

bool PackBudget::TakeAnimation() { return TakeItem(kAnimation, "the rest"); }
bool PackBudget::TakeAttachment() { return TakeItem(kAttachment, "the rest"); }

bool PackBudget::TakeItem(Kind kind, const std::string& what) {
    if (spent_[kind] >= kLimits[kind]) return Refuse(kind, what);
    ++spent_[kind];
    return true;
}

bool PackBudget::Take(Kind kind, const std::string& path, bool everyUse) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return true;
    const FileIdentity file{status.st_dev, status.st_ino};
    const bool known = taken_.contains({kind, file});
    if (known && !everyUse) return true;
    std::uint64_t cost = static_cast<std::uint64_t>(status.st_size);
    if (kind == kSound) {
        // What the sound holds once read: 16-bit stereo samples, whatever the file's encoding.
        cost = std::uint64_t(platform::WaveFileFrames(path)) * 4;
    } else if (kind == kPicture) {
        int width = 0, height = 0;
        // A picture whose header is not read is refused by its reader, at no cost.
        if (!platform::ReadPictureSize(path, &width, &height, nullptr)) return true;
        cost = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    }
    if (cost > kLimits[kind] - spent_[kind]) return Refuse(kind, path);
    if (kind == kModel && !known && !TakeItem(kModelFile, path)) return false;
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
