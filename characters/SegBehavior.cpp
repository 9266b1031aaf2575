/*
 * Keeps a character's animation segments and picks the one to play next. A request starts nothing
 * itself: it fills the single slot `pending`, and the next Update with a positive engine step
 * starts it in place of what is playing. With nothing pending, Update waits until the current
 * segment has run its length, then takes the forced segment, a remaining loop, the next playlist
 * element or the default, in that order. `segments` owns the segments, and the other members only
 * point or index into it, so a segment must pass through Forget before it is deleted.
 */
#include "characters/SegBehavior.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "characters/AnimatedMesh.h"
#include "characters/AnimationPlaylist.h"
#include "characters/AnimationXml.h"
#include "characters/Character.h"
#include "engine/DebugLog.h"
#include "engine/SoundManager.h"
#include "engine/StringHelpers.h"

namespace {

// Seconds of blend into a requested segment; Update also uses it when the mesh has no current
// segment to give a transitionOutTime.
constexpr double kRequestBlend = 0.33;

unsigned MillisecondsSinceBoot() {
    return static_cast<unsigned>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

}  // namespace

SegBehavior::SegBehavior(Character* owner) : owner(owner) { std::srand(MillisecondsSinceBoot()); }

// Forget reads owner->mesh while the segments are cleared, so a non-null owner must still be
// usable when this runs.
SegBehavior::~SegBehavior() { ClearAnimations(true); }

bool SegBehavior::LoadAnimations(const std::wstring& path) {
    // The old sounds are removed under ids made from the old segments, so clearing comes before
    // the new list is read.
    ClearAnimations(true);
    animationXmlPath = path;
    ReadSegmentsXml(path, &segments);
    BuildLists();
    LoadAnimationSounds();
    return true;
}

// Sorts the segments by kind; the lists hold positions in `segments`, not pointers. A universal
// segment enters the idle, action and recovery lists alike, while a later walk or run segment
// replaces an earlier one.
void SegBehavior::BuildLists() {
    idleList.clear();
    actionList.clear();
    recoveryList.clear();
    walkSegment = nullptr;
    runSegment = nullptr;
    // Indexed by the segment's kind, so the order must match the values of the kind constants.
    static constexpr const char* kKindNames[] = {"universal", "idle", "action",
                                                 "recovery",  "walk", "run"};
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const int index = static_cast<int>(i);
        AnimationSegment* segment = segments[i].get();
        switch (segment->kind) {
            case kSegmentUniversal:
                idleList.push_back(index);
                actionList.push_back(index);
                recoveryList.push_back(index);
                break;
            case kSegmentIdle:
                idleList.push_back(index);
                break;
            case kSegmentAction:
                actionList.push_back(index);
                break;
            case kSegmentRecovery:
                recoveryList.push_back(index);
                break;
            case kSegmentWalk:
                walkSegment = segment;
                break;
            case kSegmentRun:
                runSegment = segment;
                break;
            default:
                continue;
        }
        LogText(kKindNames[segment->kind]);
    }
}

// The folder above the list's "XML/" folder.
std::string SegBehavior::CharacterFolder() const {
    // For "pets/cat/XML/list.xml" the first parent is "pets/cat/XML", the second "pets/cat", and
    // the result "pets/cat/". "XML/list.xml" gives an empty result, which leaves "Sounds/"
    // relative to the working directory.
    const std::filesystem::path xml = std::filesystem::path(WideToNarrow(animationXmlPath));
    const std::string folder = xml.parent_path().parent_path().string();
    return folder.empty() ? std::string() : folder + "/";
}

void SegBehavior::LoadAnimationSounds() {
    SoundManager* sound = SoundManager::instance;
    if (!sound) return;
    const std::string folder = CharacterFolder();
    for (const auto& segment : segments) {
        if (!segment->clusterName.empty() || segment->sound.empty()) continue;
        // ClearAnimations removes the sound under this same sum, so both must change together.
        sound->LoadSound(kSegmentSoundBase + segment->id,
                         NarrowToWide(folder + "Sounds/" + segment->sound), false);
    }
}

void SegBehavior::ClearAnimations(bool all) {
    SoundManager* sound = SoundManager::instance;
    // Removing the sound and calling Forget happen inside the predicate because both need the
    // segment, which erase_if deletes only afterwards.
    std::erase_if(segments, [&](const std::unique_ptr<AnimationSegment>& segment) {
        if (!all && segment->clusterName.empty()) return false;
        if (sound && !segment->sound.empty()) sound->Remove(kSegmentSoundBase + segment->id);
        Forget(segment.get());
        return true;
    });
}

void SegBehavior::Forget(const AnimationSegment* segment) {
    // Losing the walk or the run segment ends forcing altogether, even when the other of the two
    // was the forced one.
    if (walkSegment == segment) {
        walkSegment = nullptr;
        forcedSegment = nullptr;
    }
    if (runSegment == segment) {
        runSegment = nullptr;
        forcedSegment = nullptr;
    }
    if (defaultSegment == segment) defaultSegment = nullptr;
    if (forcedSegment == segment) forcedSegment = nullptr;
    if (pending.segment == segment) pending = {};
    if (current.segment == segment) current = {};
    // Update reads transitionOutTime through the mesh's pointer, so it must not outlive the
    // segment.
    if (owner && owner->mesh && owner->mesh->currentSegment == segment)
        owner->mesh->currentSegment = nullptr;
}

// Ids count up from 1, which keeps 0 free for "none". If A gets 1 and B then gets 2, A's late stop
// with 1 no longer matches and leaves B listening.
int SegBehavior::ListenForAnimationStarts(AnimationStarted started) {
    animationStarted_ = std::move(started);
    animationStartListener_ = ++lastAnimationStartListener_;
    return animationStartListener_;
}

void SegBehavior::StopListeningForAnimationStarts(int listener) {
    if (listener == 0 || listener != animationStartListener_) return;
    animationStarted_ = nullptr;
    animationStartListener_ = 0;
}

// A request made before the last one has started replaces it. A delay of 0.0 marks the slot as
// waiting; a negative one means that nothing waits.
void SegBehavior::SetPending(const SegmentRequest& request, int loops) {
    pending = request;
    pendingLoops = loops;
    pendingDelay = 0.0;
}

void SegBehavior::RequestDefault() {
    // ApplyPendingRequest keeps the forcing when the requested segment is the forced one, so
    // without this line a default that is also the walk segment would go on repeating.
    forcedSegment = nullptr;
    SetPending({nullptr, GetDefault(), 0}, 1);
}

// `i` is a place in actionList, not in `segments`: with actionList {2, 5}, 1 requests segments[5].
// Out of range, nothing changes.
void SegBehavior::RequestAction(int i) {
    if (i < 0 || i >= static_cast<int>(actionList.size())) return;
    forcedSegment = nullptr;
    SetPending({nullptr, segments[actionList[i]].get(), 0}, 1);
}

bool SegBehavior::RequestByHotKey(char key) {
    if (key == 0) return false;
    // The first segment with the key wins. Forcing is left to ApplyPendingRequest, which ends it
    // unless the found segment is the forced one.
    for (const auto& segment : segments) {
        if (segment->hotKey == key) {
            SetPending({nullptr, segment.get(), 0}, 1);
            return true;
        }
    }
    return false;
}

void SegBehavior::RequestRandom() {
    forcedSegment = nullptr;
    AnimationSegment* chosen = nullptr;
    // Without recovery segments the draw is from the whole list; without any segments a null
    // request is made, which starts as a segment of length 0.
    if (!recoveryList.empty()) {
        chosen = segments[recoveryList[RandomIndex(static_cast<int>(recoveryList.size()))]].get();
    } else if (!segments.empty()) {
        chosen = segments[RandomIndex(static_cast<int>(segments.size()))].get();
    }
    SetPending({nullptr, chosen, 0}, 1);
    soundsDuringPhysics = true;
}

void SegBehavior::RequestRecovery(AnimationSegment* segment) {
    forcedSegment = nullptr;
    SetPending({nullptr, segment, 0}, 1);
    soundsDuringPhysics = true;
}

void SegBehavior::RequestRun() {
    interruptRequested = false;
    // Repeated calls while the run segment is forced must not request it again, or it would start
    // over each time.
    if (forcedSegment == runSegment) return;
    SetPending({nullptr, runSegment, 0}, 1);
    forcedSegment = runSegment;
}

bool SegBehavior::RequestWalk() {
    if (!walkSegment) return false;
    // Withdraws a SetInterrupt that has not taken effect yet; otherwise the walk would lose its
    // forcing at the next segment end.
    interruptRequested = false;
    if (forcedSegment != walkSegment) {
        SetPending({nullptr, walkSegment, 0}, 1);
        forcedSegment = walkSegment;
    }
    return true;
}

void SegBehavior::RequestByIndex(int i) {
    if (i < 0 || i >= static_cast<int>(segments.size())) return;
    forcedSegment = nullptr;
    SetPending({nullptr, segments[i].get(), 0}, 1);
}

void SegBehavior::Request(const SegmentRequest& request, int loops) { SetPending(request, loops); }

void SegBehavior::RequestPlaylistEntry(AnimationPlaylist* playlist, int elementId) {
    if (!playlist || playlist->IsEmpty()) {
        SetPending({nullptr, GetDefault(), 0}, 1);
        return;
    }
    PlaylistElement* element = nullptr;
    // An id of 0 or more picks that element and makes it the playlist's current one; a negative id
    // takes the playlist's next. An unknown element or segment falls back to the default.
    if (elementId >= 0) {
        int index = -1;
        element = playlist->FindElementById(elementId, &index);
        if (element) playlist->SetCurrent(index);
    } else {
        element = playlist->Next(shuffle);
    }
    AnimationSegment* segment =
        element ? FindAnimation(element->name, element->clusterName) : nullptr;
    if (!segment) {
        SetPending({nullptr, GetDefault(), 0}, 1);
        return;
    }
    SetPending({playlist, segment, element->id}, element->repeatTimes);
}

AnimationSegment* SegBehavior::FindAnimation(const std::wstring& segmentName,
                                             const std::wstring& clusterName) const {
    for (const auto& segment : segments) {
        if (segment->segmentName == segmentName && segment->clusterName == clusterName)
            return segment.get();
    }
    return nullptr;
}

AnimationSegment* SegBehavior::GetDefault() const {
    if (defaultSegment) return defaultSegment;
    return segments.empty() ? nullptr : segments.front().get();
}

void SegBehavior::SetDefaultByIndex(int i) {
    if (i < 0 || i >= static_cast<int>(segments.size())) return;
    defaultSegment = segments[i].get();
}

int SegBehavior::IndexOf(const AnimationSegment* segment) const {
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (segments[i].get() == segment) return static_cast<int>(i);
    }
    return -1;
}

// On failure `request` and `loops` stay untouched, so the callers' preset of one loop holds for
// the default they play instead.
bool SegBehavior::NextPlaylistRequest(SegmentRequest* request, int* loops) {
    AnimationPlaylist* playlist = owner ? owner->currentPlaylist : nullptr;
    if (!playlist || playlist->IsEmpty()) return false;
    PlaylistElement* element = playlist->Next(shuffle);
    AnimationSegment* segment = FindAnimation(element->name, element->clusterName);
    if (!segment) return false;
    *request = {playlist, segment, element->id};
    *loops = element->repeatTimes;
    return true;
}

bool SegBehavior::RemoveAnimation(int i) {
    if (i < 0 || i >= static_cast<int>(segments.size())) return false;
    if (segments[i]->animationSet == 0) return false;
    // Holding the segment here keeps it alive for Forget, while erasing it first ensures that the
    // search for a successor cannot find it again.
    const std::unique_ptr<AnimationSegment> removed = std::move(segments[i]);
    segments.erase(segments.begin() + i);
    // Read before Forget empties `pending`. The slot keeps its request after the start, so this is
    // also true for a removed segment that has already started from it.
    const bool wasPending = pending.segment == removed.get();
    Forget(removed.get());
    if (wasPending) {
        SegmentRequest next;
        int loops = 1;
        if (NextPlaylistRequest(&next, &loops)) {
            SetPending(next, loops);
        } else {
            SetPending({nullptr, GetDefault(), 0}, 1);
        }
    }
    return false;
}

// The element is looked up by id at each start, so its current flags count, and the segment's
// defaults apply when it is not found. The playlist itself must live as long as a request names
// it.
void SegBehavior::SetSoundFlags(const SegmentRequest& request) {
    AnimationSegment* segment = request.segment;
    if (!segment) return;
    if (request.playlist) {
        if (PlaylistElement* element =
                request.playlist->FindElementById(request.elementId, nullptr)) {
            segment->playSound = element->playSound;
            segment->loopSound = element->loopSound;
            return;
        }
    }
    segment->playSound = segment->defaultPlaySound;
    segment->loopSound = segment->defaultLoopSound;
}

void SegBehavior::StartedCallback(const SegmentRequest& request) {
    if (animationStarted_) animationStarted_(request);
}

// True tells Update to do nothing more this frame, because the request has just started or still
// waits for a positive step.
bool SegBehavior::ApplyPendingRequest() {
    if (pendingDelay < 0.0) return false;
    // From 0.0, a step of 0.0 leaves the request waiting, while a step of 0.016 gives -0.016,
    // which starts it and also marks the slot as empty.
    pendingDelay -= engineStep;
    if (pendingDelay >= 0.0) return true;
    if (forcedSegment != pending.segment) forcedSegment = nullptr;
    current = pending;
    remainingLoops = std::max(pendingLoops, 1) - 1;  // below 1: once
    AnimationSegment* segment = current.segment;
    if (segment) {
        SetSoundFlags(current);
        if (owner && owner->mesh) {
            owner->mesh->PlaySegment(true, segment, soundsDuringPhysics, segment->startTime,
                                     kRequestBlend);
        }
        // The next segment is due when this one begins its transition out: start 0.5, end 4.0 and
        // transition 0.5 give 3.0 seconds.
        playLength = segment->endTime - segment->transitionOutTime - segment->startTime;
    } else {
        playLength = 0.0;
    }
    soundsDuringPhysics = false;
    if (segment) StartedCallback(current);
    elapsed = 0.0;
    return true;
}

void SegBehavior::Update(double dt) {
    if (ApplyPendingRequest()) return;
    elapsed += dt;
    if (elapsed <= playLength) return;
    // An interrupt is acted on only here, at a segment's end, so a forced walk or run finishes its
    // current pass.
    if (interruptRequested) {
        interruptRequested = false;
        forcedSegment = nullptr;
    }
    SegmentRequest chosen;
    // A forced segment comes before any loops still owed, and those are dropped.
    if (forcedSegment) {
        chosen = {nullptr, forcedSegment, 0};
        pendingLoops = 1;
        remainingLoops = 0;
    } else if (remainingLoops > 0 && current.segment) {
        chosen = current;
        --remainingLoops;
    } else {
        int loops = 1;
        if (!NextPlaylistRequest(&chosen, &loops)) chosen = {nullptr, GetDefault(), 0};
        pendingLoops = loops;
        remainingLoops = std::max(loops, 1) - 1;
    }
    current = chosen;
    AnimationSegment* segment = chosen.segment;
    // `elapsed` and `playLength` stay as they are, so the next Update comes here again to choose.
    if (!segment) return;
    playLength = segment->endTime - segment->transitionOutTime - segment->startTime;
    SetSoundFlags(chosen);
    AnimatedMesh* mesh = owner ? owner->mesh.get() : nullptr;
    const double blend =
        mesh && mesh->currentSegment ? mesh->currentSegment->transitionOutTime : kRequestBlend;
    // When the mesh declines the unforced start, the choice goes through `pending` and is forced.
    // With three loops, the first repeat lowers remainingLoops from 2 to 1; the request then
    // carries 2, and its start brings the count back to 1.
    if (!mesh || mesh->PlaySegment(false, segment, false, segment->startTime, blend)) {
        StartedCallback(current);
        elapsed = 0.0;
    } else {
        // The forced start takes up the count where this one left it: restarting the count
        // would replay a segment shorter than the blend for ever.
        SetPending(chosen, remainingLoops + 1);
        elapsed = 0.0;
    }
}
