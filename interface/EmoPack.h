#pragma once
// Emos: extra animations of the character delivered in packs with an "Animation.xml" entry,
// their animation-only models, optional sounds and attachments shown while they play. Each
// catalogue rebuild drops the emos of the previous one and reads them again from the packs.
//
// Reading them has two steps. The plan (PlanEmoPacks) is the slow one: it extracts the packs,
// reads their files, keeps within each pack's budget and has every model checked in its own
// process; it touches no object of the game, so it may run on any thread without the engine
// lock. Applying a plan (ApplyEmoPacks) imports the checked models into the character, adds
// the attachments and loads the sounds: engine thread, under the lock.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/render/Matrix.h"

class Character;
class CharacterPackTotal;

// An attachment as the first emo that names it placed it.
struct PlannedAttachment {
    std::string name;
    std::string bone;
    std::string modelPath;
    platform::Vector3 position{0.0f, 0.0f, 0.0f};
    platform::Vector3 rotation{0.0f, 0.0f, 0.0f};
};

struct PlannedEmo {
    std::string name;
    std::string model;   // entry name in the pack
    int modelIndex = 0;  // into PlannedEmoPack::models
    double duration = 0.0;
    struct Shown {
        int attachment = 0;  // into PlannedEmoPack::attachments
        double showTime = 0.0, hideTime = 0.0;
    };
    std::vector<Shown> attachments;
    std::string sound;  // entry name, empty for none
};

// The emos of one pack whose models passed their check, in the order of its file.
struct PlannedEmoPack {
    std::wstring folder;  // where the pack was extracted, ending in "/"
    std::wstring packName;
    std::uint64_t packDate = 0;
    bool fromDefaultPack = false;
    std::vector<std::string> models;  // full paths, one per model file
    std::vector<PlannedAttachment> attachments;
    std::vector<PlannedEmo> emos;
};

struct EmoPackPlan {
    std::vector<PlannedEmoPack> packs;
    // File names of the packs of which something was left out because all packs together
    // were over the character's total (PackBudget.h).
    std::vector<std::string> packsCutShort;
    // What the planned emos hold of the character's memory total.
    std::uint64_t memoryBytes = 0;
};

// Extracts each pack of clustersFolder that has "info" and "Animation.xml" into a folder of
// its own, cacheFolder + "emos/" + pack file name + "/" (kept while the pack is unchanged,
// EmoPackCache.h), and plans its emos from there. All packs together keep within the
// character's total of memory and cache; the copies of other packs are removed.
// A set stop flag ends the planning before the next pack or model check (what is planned by
// then is returned, and should be dropped).
EmoPackPlan PlanEmoPacks(const std::wstring& clustersFolder, const std::wstring& cacheFolder,
                         const std::atomic<bool>* stop = nullptr);

// Reads folder + fileName as an emo "Animation.xml" of the pack packName: one emo per
// animation within the pack's budget (PackBudget.h), and total when given, whose model passes
// its check. Each model
// file is checked once; emos naming the same model file on the same bone in the same place
// share one attachment. Attachments are named after the first animation naming them, the
// pack, the attachment model and a counter over the file, so that no two collide.
PlannedEmoPack PlanClusterAnimationXml(const std::wstring& folder, const std::wstring& packName,
                                       const std::wstring& fileName, std::uint64_t packDate,
                                       bool fromDefaultPack,
                                       const std::atomic<bool>* stop = nullptr,
                                       CharacterPackTotal* total = nullptr);

// Drops the character's emos and imported animations, then adds those of the plan.
void ApplyEmoPacks(Character& character, const EmoPackPlan& plan);
// Appends the pack's emos to the character: each model file is imported once; an emo whose
// model does not import is left out, with the attachments only it would show.
void AddPlannedEmos(Character& character, const PlannedEmoPack& pack);

// Both steps at once, on the calling thread.
void ScanEmoPacks(Character& character, const std::wstring& clustersFolder,
                  const std::wstring& cacheFolder);
void LoadClusterAnimationXml(Character& character, const std::wstring& folder,
                             const std::wstring& packName, const std::wstring& fileName,
                             std::uint64_t packDate, bool fromDefaultPack);
