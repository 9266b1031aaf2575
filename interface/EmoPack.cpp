/*
 * Brings emos from pack files into a character through a plan of plain data. Planning lists the
 * packs, extracts those that qualify, and turns their XML into emos that refer to models and
 * attachments by index, so shared files are held once. Applying clears the old emos, imports each
 * model when an emo first needs it, and appends one segment per emo. The indexes are valid only
 * within the pack plan that holds them. A pack, emo, attachment or sound that is refused is left
 * out by itself, and the rest continues.
 */
#include "interface/EmoPack.h"

#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>

#include "characters/AnimatedMesh.h"
#include "characters/Character.h"
#include "characters/SegBehavior.h"
#include "engine/BuildSettings.h"
#include "engine/DebugLog.h"
#include "engine/SoundManager.h"
#include "engine/StringHelpers.h"
#include "engine/XmlFile.h"
#include "interface/EmoPackCache.h"
#include "interface/GdiCatalogue.h"
#include "interface/PackBudget.h"
#include "interface/PackCache.h"
#include "interface/ShippedPacks.h"
#include "interface/ZipArchive.h"
#include "interface/ZipArchiveEntryPath.h"
#include "platform/model/ModelCheck.h"

namespace {

constexpr double kEmoTransitionOut = 0.15;

double DoubleAttribute(const tinyxml2::XMLElement& element, const char* name) {
    double value = 0.0;
    QueryDoubleAttribute(element, name, &value);
    return value;
}

platform::Vector3 VectorChild(const tinyxml2::XMLElement& parent, const char* name) {
    platform::Vector3 value{0.0f, 0.0f, 0.0f};
    if (const tinyxml2::XMLElement* child = parent.FirstChildElement(name)) {
        value.x = static_cast<float>(DoubleAttribute(*child, "x"));
        value.y = static_cast<float>(DoubleAttribute(*child, "y"));
        value.z = static_cast<float>(DoubleAttribute(*child, "z"));
    }
    return value;
}

// Models, sounds and attachments are files of the pack: a name leading elsewhere is not read.
bool PackFileName(const char* name) {
    // An absent attribute ends here without a log line, which is why callers can pass an optional
    // sound name straight in.
    if (name == nullptr) return false;
    if (!IsSafeEntryName(name)) {
        LogText(std::string("Emo file names a file outside its pack: ") + name);
        return false;
    }
    // Such an entry is never extracted.
    const std::string problem = EntryNameProblem(name);
    if (problem.empty()) return true;
    LogText("Emo file left out, its name is " + problem + ": " + PrintableEntryName(name));
    return false;
}

// Every number the emo's element and its children carry is finite: "nan" or "inf" in a
// time or a place leaves the emo out rather than reach the animation or the physics.
bool NumbersAreFinite(const tinyxml2::XMLElement& element) {
    // An absent attribute passes, as the query fails for it. The recursion below applies the same
    // names at each depth, which covers the coordinates inside an attachment's "position" and
    // "rotation".
    for (const char* name : {"duration", "showTime", "hideTime", "x", "y", "z"}) {
        double value = 0.0;
        if (QueryDoubleAttribute(element, name, &value) && !std::isfinite(value)) return false;
    }
    for (const tinyxml2::XMLElement* child = element.FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        if (!NumbersAreFinite(*child)) return false;
    }
    return true;
}

// Each model file of a pack is checked once and its animation imported once, however many
// emos name it and under whichever spelling.
struct AttachmentKey {
    // Orders attachments by file, bone and place for the map. The comparison relies on coordinates
    // without NaN, which would break the ordering; NumbersAreFinite has refused such emos before a
    // key is built.
    FileIdentity file;
    std::string bone;
    platform::Vector3 position, rotation;
    auto Tied() const {
        return std::tie(file, bone, position.x, position.y, position.z, rotation.x, rotation.y,
                        rotation.z);
    }
    bool operator<(const AttachmentKey& other) const { return Tied() < other.Tied(); }
};

// Memory of one PlanClusterAnimationXml call. Its indexes point into that call's pack, so an
// object must not be reused for another pack.
struct PackModels {
    struct Verdict {
        bool passed = false;
        std::string reason;
    };
    std::map<FileIdentity, Verdict> verdicts;
    std::map<FileIdentity, int> modelIndices;
    std::map<AttachmentKey, int> attachments;  // index into the plan's attachments

    // A pack's model is loaded only once it loaded in the checking process.
    bool Safe(const std::string& path, const char* what) {
        Verdict verdict;
        // A file that cannot be identified is neither looked up nor remembered, so it is checked
        // again each time it is named.
        const std::optional<FileIdentity> file = IdentifyFile(path);
        const auto known = file ? verdicts.find(*file) : verdicts.end();
        if (known != verdicts.end()) {
            verdict = known->second;
        } else {
            verdict.passed = platform::ModelPassesCheck(path, &verdict.reason);
            if (file) verdicts.emplace(*file, verdict);
        }
        // Logged for remembered verdicts too, with the stored reason, so every emo or attachment
        // refused over a shared model gets its own line.
        if (!verdict.passed) {
            LogText(std::string(what) + " left out, its model was refused: " + path + " (" +
                    verdict.reason + ")");
        }
        return verdict.passed;
    }
    // The model file's place in the plan: one per file, whichever spelling names it.
    int ModelIndex(PlannedEmoPack& pack, const std::string& path) {
        const std::optional<FileIdentity> file = IdentifyFile(path);
        if (file) {
            const auto known = modelIndices.find(*file);
            if (known != modelIndices.end()) return known->second;
            // The index is recorded before the push, so the current size is the place the path is
            // about to take: with two models listed, the new one gets 2.
            modelIndices.emplace(*file, static_cast<int>(pack.models.size()));
        }
        pack.models.push_back(path);
        return static_cast<int>(pack.models.size()) - 1;
    }
};

bool Stopped(const std::atomic<bool>* stop) { return stop != nullptr && stop->load(); }

// Emos are told from the character's own animations by their clusterName, which AddPlannedEmos
// fills with the pack's name.
bool IsEmo(const AnimationSegment* segment) {
    return segment != nullptr && !segment->clusterName.empty();
}

}  // namespace

// Works through the animations in file order: name and number checks first, then the budget, then
// the model check, so the cheap refusals spare the costly one. When the file does not load or has
// no "animations", the result still carries the folder and pack names but no emos.
PlannedEmoPack PlanClusterAnimationXml(const std::wstring& folder, const std::wstring& packName,
                                       const std::wstring& fileName, std::uint64_t packDate,
                                       bool fromDefaultPack, const std::atomic<bool>* stop,
                                       CharacterPackTotal* total) {
    PlannedEmoPack pack;
    pack.folder = folder;
    pack.packName = packName;
    pack.packDate = packDate;
    pack.fromDefaultPack = fromDefaultPack;
    const std::string folderA = WideToNarrow(folder);
    const std::string path = WideToNarrow(folder + fileName);
    XmlFile document;
    if (!document.Load(path)) {
        LogText("Emo file not read: " + path);
        return pack;
    }
    const tinyxml2::XMLElement* animations = document.FirstChildElement("animations");
    if (animations == nullptr) return pack;
    const std::string packNameA = WideToNarrow(packName);
    PackBudget budget(packNameA, total);
    PackModels models;
    // Makes attachment names unique within the file: emo "wave" of pack "a.zip" with mesh "hat.x"
    // at counter 0 gives "wavea.ziphat.x0", and the next attachment gets 1.
    int attachmentCounter = 0;
    for (const tinyxml2::XMLElement* item = animations->FirstChildElement("animation"); item;
         item = item->NextSiblingElement()) {
        if (Stopped(stop)) return pack;
        const char* name = item->Attribute("name");
        const char* model = item->Attribute("model");
        if (name == nullptr || !PackFileName(model)) continue;
        // It would be a blank row in the lists and a blank item in the menus.
        if (!IsUtf8Text(name)) {
            LogText("Emo left out, its name is not UTF-8: " + PrintableEntryName(name));
            continue;
        }
        if (!NumbersAreFinite(*item)) {
            LogText(std::string("Emo left out, a number is not finite: ") + name);
            continue;
        }
        if (!budget.TakeAnimation() || !budget.TakeModel(folderA + model)) continue;
        // The emo's own model first: an emo left out adds no attachment.
        const bool modelSafe = models.Safe(folderA + model, "Emo");
        PlannedEmo emo;
        for (const tinyxml2::XMLElement* attachment = item->FirstChildElement("attachment");
             attachment; attachment = attachment->NextSiblingElement("attachment")) {
            const char* mesh = attachment->Attribute("model");
            const char* bone = attachment->Attribute("bone");
            if (!PackFileName(mesh) || bone == nullptr) continue;
            // The counter runs over every attachment of the file, those of emos left out too.
            const std::string attachmentName =
                std::string(name) + packNameA + mesh + IntToString(attachmentCounter++);
            // Skips instead of leaving the loop, so the counter still advances over the remaining
            // attachments.
            if (!modelSafe || Stopped(stop)) continue;
            const std::string meshPath = folderA + mesh;
            const std::optional<FileIdentity> file = IdentifyFile(meshPath);
            // An unidentified file gets an empty identity here. Two different files could then
            // have equal keys, so the test below does not trust a match without an identity.
            const AttachmentKey key{file.value_or(FileIdentity{}), bone,
                                    VectorChild(*attachment, "position"),
                                    VectorChild(*attachment, "rotation")};
            // The same model on the same bone in the same place is one attachment, shown by
            // every emo that names it.
            auto shared = models.attachments.find(key);
            if (shared == models.attachments.end() || !file) {
                // Both budgets are asked before the model check. A refusal leaves out this
                // attachment alone; the emo is still planned.
                if (!budget.TakeAttachment() || !budget.TakeAttachmentModel(meshPath)) continue;
                if (!models.Safe(meshPath, "Attachment")) continue;
                pack.attachments.push_back(
                    {attachmentName, bone, meshPath, key.position, key.rotation});
                // Assigns instead of merely inserting: an unidentified file may meet an existing
                // equal key, and a plain insert would hand back the older attachment's index.
                shared = models.attachments
                             .insert_or_assign(key, static_cast<int>(pack.attachments.size()) - 1)
                             .first;
            }
            // The times belong to the emo, not to the shared attachment, so two emos can show the
            // same one at different moments.
            emo.attachments.push_back({shared->second, DoubleAttribute(*attachment, "showTime"),
                                       DoubleAttribute(*attachment, "hideTime")});
        }
        // Comes after the attachment loop so that a refused emo has still advanced the counter.
        if (!modelSafe) continue;
        emo.name = name;
        emo.model = model;
        // Reached only for models that passed, so the pack's model list holds no refused file.
        emo.modelIndex = models.ModelIndex(pack, folderA + model);
        emo.duration = DoubleAttribute(*item, "duration");
        if (const char* sound = item->Attribute("sound");
            PackFileName(sound) && budget.TakeSound(folderA + sound)) {
            emo.sound = sound;
        }
        pack.emos.push_back(std::move(emo));
    }
    return pack;
}

void AddPlannedEmos(Character& character, const PlannedEmoPack& pack) {
    if (!character.mesh || !character.behavior) return;
    const std::string folderA = WideToNarrow(pack.folder);
    // One slot per model file: empty means not tried yet, a negative value means the import
    // failed. Keeping the failure spares a second attempt for other emos with that model.
    std::vector<std::optional<int>> sets(pack.models.size());
    std::vector<bool> attached(pack.attachments.size(), false);
    for (const PlannedEmo& emo : pack.emos) {
        // A reference, so the import result is stored in the slot and the next emo with the same
        // modelIndex finds it.
        std::optional<int>& set = sets[emo.modelIndex];
        if (!set)
            set = character.mesh->ImportAnimationSets(NarrowToWide(pack.models[emo.modelIndex]));
        if (*set < 0) {
            LogText("Emo left out, its model does not load: " + folderA + emo.model);
            continue;
        }
        auto segment = std::make_unique<AnimationSegment>();
        for (const PlannedEmo::Shown& shown : emo.attachments) {
            const PlannedAttachment& attachment = pack.attachments[shown.attachment];
            if (!attached[shown.attachment]) {
                character.mesh->AddAttachment(attachment.bone, attachment.name,
                                              attachment.modelPath, attachment.position,
                                              attachment.rotation, 1.0f, false);
                attached[shown.attachment] = true;
            }
            // Segments refer to attachments by name, which is why the planned names must not
            // collide.
            segment->attachments.push_back({attachment.name, shown.showTime, shown.hideTime});
        }
        segment->segmentName = NarrowToWide(emo.model);
        segment->name = NarrowToWide(emo.name);
        segment->modelFile = NarrowToWide(emo.model);
        segment->clusterName = pack.packName;
        segment->animationSet = *set;
        segment->startTime = 0.0;
        segment->endTime = emo.duration;
        segment->transitionOutTime = kEmoTransitionOut;
        segment->packDate = pack.packDate;
        segment->fromDefaultPack = pack.fromDefaultPack;
        // The sound's id is derived from the segment's own id, so the segment has to exist first.
        // Without a sound manager the name is still kept and nothing is loaded.
        if (!emo.sound.empty()) {
            segment->sound = emo.sound;
            if (SoundManager* sounds = SoundManager::instance)
                sounds->LoadSound(static_cast<SoundId>(kSegmentSoundBase + segment->id),
                                  NarrowToWide(folderA + emo.sound), false);
        }
        // Moving the segment empties the local pointer, so everything that reads or fills it
        // stands above.
        character.behavior->segments.push_back(std::move(segment));
    }
}

void LoadClusterAnimationXml(Character& character, const std::wstring& folder,
                             const std::wstring& packName, const std::wstring& fileName,
                             std::uint64_t packDate, bool fromDefaultPack) {
    // Tested before planning, so no model is checked for a character that could not take the emos.
    // No stop flag or character total is passed on: only the pack's own budget applies.
    if (!character.mesh || !character.behavior) return;
    AddPlannedEmos(character,
                   PlanClusterAnimationXml(folder, packName, fileName, packDate, fromDefaultPack));
}

// Filters packs by their entries, charges the shared cache total, extracts and then plans each
// one. The same total goes into every pack's planning, so earlier packs in the list have first
// claim on it.
EmoPackPlan PlanEmoPacks(const std::wstring& clustersFolder, const std::wstring& cacheFolder,
                         const std::atomic<bool>* stop) {
    EmoPackPlan plan;
    CharacterPackTotal total;
    std::set<std::string> used;
    const std::vector<std::string> shipped =
        ShippedPackNames(CharacterFolderOfClusters(WideToNarrow(clustersFolder)));
    for (const std::string& packPath : ListPackFiles(clustersFolder)) {
        // Returns without the clean-up below: the set of used names is still incomplete, and the
        // copies of packs not yet reached would be removed.
        if (Stopped(stop)) return plan;
        const std::wstring packPathW = NarrowToWide(packPath);
        if (!PackHasInfo(packPathW, cacheFolder)) continue;
        if (ListZipEntries(packPath, "Animation.xml").empty()) continue;
        const std::wstring packName = SplitPathW(packPathW).second;
        // The file name alone is not enough: the pack must also hold a "default" entry.
        const bool fromDefault = IsShippedPackName(shipped, WideToNarrow(packName)) &&
                                 !ListZipEntries(packPath, "default").empty();
        // Stands before the insert into used, so a pack over the total also loses its extracted
        // copy in the clean-up.
        if (!total.TakeCache(ZipExtractionBytes(packPath), packPath)) {
            total.NotePackCutShort(WideToNarrow(packName));
            continue;
        }
        // Inserted before the extraction, so a pack that fails to extract this time is not treated
        // as gone.
        used.insert(WideToNarrow(packName));
        const std::optional<std::wstring> folder = ExtractedEmoPack(packPath, cacheFolder);
        if (!folder) continue;
        plan.packs.push_back(PlanClusterAnimationXml(*folder, packName, L"Animation.xml",
                                                     PackCreationTime(packPath), fromDefault, stop,
                                                     &total));
    }
    // Copies of packs gone, changed into other kinds or over the total take no room.
    RemoveOtherEmoPackCopies(cacheFolder, used);
    plan.packsCutShort = total.PacksCutShort();
    plan.memoryBytes = total.MemoryBytes();
    return plan;
}

void ApplyEmoPacks(Character& character, const EmoPackPlan& plan) {
    if (!character.mesh || !character.behavior) return;
    SegBehavior& behavior = *character.behavior;
    // Deleting the emos drops every pointer to them: the default is found again by name
    // afterwards, and a request for an emo falls back to the default.
    const AnimationSegment* oldDefault = behavior.defaultSegment;
    // Copied as strings because oldDefault must not be read after ClearAnimations. An emo is
    // identified by its model's entry name together with its pack's name.
    const std::wstring defaultName = IsEmo(oldDefault) ? oldDefault->segmentName : L"";
    const std::wstring defaultPack = IsEmo(oldDefault) ? oldDefault->clusterName : L"";
    // Worked out before the clearing, while these segments still exist.
    const bool requestedEmo = IsEmo(behavior.pending.segment) || IsEmo(behavior.current.segment) ||
                              IsEmo(behavior.forcedSegment);
    behavior.ClearAnimations(false);
    character.mesh->ResetAnimations();
    for (const PlannedEmoPack& pack : plan.packs) AddPlannedEmos(character, pack);
    // Has to follow the adding loop, as the search is among the new segments. A default that was
    // no emo leaves the name empty and skips this.
    if (!defaultName.empty())
        behavior.defaultSegment = behavior.FindAnimation(defaultName, defaultPack);
    // Comes last, so that the request is made once the default has been set again.
    if (requestedEmo) behavior.RequestDefault();
}

void ScanEmoPacks(Character& character, const std::wstring& clustersFolder,
                  const std::wstring& cacheFolder) {
    // ApplyEmoPacks makes the same test, but only after the packs would have been extracted and
    // checked for nothing.
    if (!character.mesh || !character.behavior) return;
    ApplyEmoPacks(character, PlanEmoPacks(clustersFolder, cacheFolder));
}
