// The animation side of the character's model: its controller, the two-track segment starts,
// the segment sounds and the attachments the segments show.
#include "characters/AnimatedMesh.h"
#include "characters/AnimationSegment.h"
#include "characters/Character.h"
#include "engine/DebugLog.h"
#include "engine/SoundManager.h"
#include "engine/StringHelpers.h"
#include "platform/model/AnimationControllerImport.h"

namespace {

// How long a declined start takes to fade out the track that is still blending in.
constexpr double kDeclinedFadeOut = 0.8;

// Hands the controller the address of each named frame's transformation, so the frames must stay
// in place while the controller animates them. Unnamed frames are passed over, as names are what
// tie an animation to a frame.
void RegisterOutputs(MeshFrame* frame, platform::AnimationController* controller) {
    for (; frame; frame = static_cast<MeshFrame*>(frame->sibling)) {
        if (!frame->name.empty()) controller->RegisterOutput(frame->name, &frame->transformation);
        RegisterOutputs(static_cast<MeshFrame*>(frame->firstChild), controller);
    }
}

}  // namespace

// The file's first set plays on track 0 from the start, as a freshly loaded model does.
void AnimatedMesh::CreateController() {
    // Dropped before the test, so that a model without animation ends with a null controller,
    // which the other methods check for.
    controller.reset();
    if (animationSets.empty() || !rootFrame) return;
    controller = std::make_unique<platform::AnimationController>();
    ++animationGeneration;
    meshTime = 0.0;  // keeps step with the controller's clock
    // Registering in file order puts the model's first set at index 0, the one RestartAnimation
    // plays and ResetAnimations keeps.
    for (const platform::AnimationSet& set : animationSets) controller->RegisterAnimationSet(set);
    RegisterOutputs(rootFrame, controller.get());
    controller->SetTrackAnimationSet(0, 0);
    controller->SetTrackEnable(0, true);
    currentTrack = 0;
    currentSegment = nullptr;
}

double AnimatedMesh::GetPeriod() const { return controller ? controller->Period(0) : 0.0; }

void AnimatedMesh::RestartAnimation() {
    if (!controller) return;
    for (int track = 0; track < platform::AnimationController::kTrackCount; ++track) {
        controller->SetTrackAnimationSet(track, 0);
        controller->SetTrackPosition(track, 0.0);
        // A disable still keyed from an earlier blend would otherwise switch a track off later,
        // even track 0.
        controller->UnkeyAllTrackEvents(track);
        controller->SetTrackEnable(track, track == 0);
    }
    // A step of zero applies the tracks to the frames without moving the clock.
    controller->AdvanceTime(0.0);
}

// Compares the new segment with currentSegment, so PlaySegment must call it before it replaces
// that field. Each segment has its own sound id, its id added to a common base.
void AnimatedMesh::PlaySegmentSound(AnimationSegment* segment, bool soundsDuringPhysics) {
    SoundManager* sound = SoundManager::instance;
    const Character* character = Character::instance;
    // When physics mutes the start, the method leaves before any Stop, so a sound already running
    // is left alone.
    if (!sound || (character && character->physicsOn && !soundsDuringPhysics)) return;
    const SoundId id = kSegmentSoundBase + segment->id;
    const bool hasSound = !segment->sound.empty();
    if (currentSegment && currentSegment->id == segment->id && segment->loopSound) {
        // The same looping segment again: a sound still running carries on.
        if (sound->IsPlaying(id)) {
            if (!segment->playSound) sound->Stop(id);
        } else if (segment->playSound && hasSound) {
            sound->PlayWithFlags(id, true);
        }
        return;
    }
    // The previous sound stops even if the new segment is silent. A segment without loopSound that
    // starts again also comes here, so its sound is stopped and then played anew.
    if (currentSegment) sound->Stop(kSegmentSoundBase + currentSegment->id);
    if (segment->playSound && hasSound) {
        LogText(WideToNarrow(segment->segmentName) + ": " + segment->sound);
        sound->PlayWithFlags(id, segment->loopSound);
    }
}

bool AnimatedMesh::PlaySegment(bool force, AnimationSegment* segment, bool soundsDuringPhysics,
                               double startPosition, double blend) {
    if (!controller || !segment) return false;
    // Key times are absolute on the controller's clock. The mesh time can stand in for it because
    // both start together and advance by the same steps.
    const double now = meshTime;
    // Segments alternate between tracks 0 and 1: the one that is not current receives the new
    // segment.
    const int other = currentTrack == 0 ? 1 : 0;
    // Both tracks enabled means a blend is running, and then the other track is the outgoing one.
    // It gets a fresh fade: declined at 10.0, it is keyed to switch off at 10.8.
    if (!force && controller->GetTrackDescription(0).enabled &&
        controller->GetTrackDescription(1).enabled) {
        controller->UnkeyAllTrackEvents(other);
        controller->KeyTrackEnable(other, false, now + kDeclinedFadeOut);
        controller->KeyTrackSpeed(other, 0.0f, now, kDeclinedFadeOut,
                                  platform::Transition::EaseInEaseOut);
        controller->KeyTrackWeight(other, 0.0f, now, kDeclinedFadeOut,
                                   platform::Transition::EaseInEaseOut);
        return false;
    }
    // Tested before anything is changed, so a failed start leaves the sound, the attachments and
    // the tracks as they were.
    if (!controller->GetAnimationSet(segment->animationSet)) {
        LogText("Segment " + WideToNarrow(segment->segmentName) + " names animation set " +
                std::to_string(segment->animationSet) + ", which the model does not have");
        return false;
    }
    // Hides permanent attachments too; the segment has to list whatever it wants shown.
    ClearAttachmentEvents();
    PlaySegmentSound(segment, soundsDuringPhysics);
    for (const SegmentAttachment& shown : segment->attachments) {
        Attachment* attachment = FindAttachment(shown.name);
        if (!attachment) continue;
        // Segment times become mesh times: at 12.0, a showTime of 0.5 and a hideTime of 2.0 give
        // events at 12.5 and 14.0. A hideTime of 0 or less adds no hide event, so the attachment
        // stays until the events are next cleared.
        attachmentEvents.push_back({attachment, true, now + shown.showTime});
        if (shown.hideTime > 0.0)
            attachmentEvents.push_back({attachment, false, now + shown.hideTime});
    }
    // What the segment shows from its start shows in the frame that starts it: the frame is
    // drawn before the next advance, and a restart would leave its attachment out of it. A
    // body held or thrown shows none: its events wait with the clock until the physics lets go.
    if (!PhysicsHoldsPose()) ProcessAttachmentEvents();
    controller->SetTrackAnimationSet(other, segment->animationSet);
    // Keys left from an earlier blend or a declined start must go first, or an old disable could
    // cut off the track now starting.
    controller->UnkeyAllTrackEvents(currentTrack);
    controller->UnkeyAllTrackEvents(other);
    // The outgoing track slows to a stop and loses its weight over the same span in which the new
    // one gains both. Started at 20.0 with a blend of 0.5, the old track goes off at 20.5.
    controller->KeyTrackEnable(currentTrack, false, now + blend);
    controller->KeyTrackSpeed(currentTrack, 0.0f, now, blend, platform::Transition::Linear);
    controller->KeyTrackWeight(currentTrack, 0.0f, now, blend, platform::Transition::Linear);
    controller->SetTrackEnable(other, true);
    controller->SetTrackPosition(other, startPosition);
    controller->KeyTrackSpeed(other, 1.0f, now, blend, platform::Transition::Linear);
    controller->KeyTrackWeight(other, 1.0f, now, blend, platform::Transition::Linear);
    // Switched last, since the keys above still need currentTrack to mean the outgoing track.
    currentTrack = other;
    currentSegment = segment;
    return true;
}

// Borrows track 0 to pose the frames and then puts every track's description back. Keyed events
// are not touched, and the clock does not move because the only advance is by zero.
void AnimatedMesh::PoseSegmentStart(const AnimationSegment& segment,
                                    const platform::Matrix4& world) {
    if (!controller || !rootFrame || !controller->GetAnimationSet(segment.animationSet)) return;
    constexpr int kTracks = platform::AnimationController::kTrackCount;
    std::array<platform::TrackDescription, kTracks> kept;
    for (int track = 0; track < kTracks; ++track) {
        kept[track] = controller->GetTrackDescription(track);
        // With track 0 alone enabled, no other track blends into the pose.
        controller->SetTrackEnable(track, track == 0);
    }
    controller->SetTrackAnimationSet(0, segment.animationSet);
    controller->SetTrackPosition(0, segment.startTime);
    // Track 0 may have been faded out by an earlier blend, so it needs its full weight for this
    // pose.
    controller->SetTrackWeight(0, 1.0f);
    controller->AdvanceTime(0.0);
    const platform::Matrix4 parent = platform::Matrix4::Identity() * world;
    // Called directly instead of through UpdateTransforms, so posedTracks does not record the
    // borrowed track.
    UpdateFrameMatrices(rootFrame, &parent);
    for (int track = 0; track < kTracks; ++track) {
        const platform::TrackDescription& description = kept[track];
        // No advance follows the restoring, so the frames keep the segment's first pose although
        // the tracks are back on their own sets.
        controller->SetTrackAnimationSet(track, description.animationSet);
        controller->SetTrackPosition(track, description.position);
        controller->SetTrackSpeed(track, description.speed);
        controller->SetTrackWeight(track, description.weight);
        controller->SetTrackEnable(track, description.enabled);
    }
}

bool AnimatedMesh::BlendingSegments() const {
    // A start enables the new track at once and keys the old one to switch off at the end of the
    // blend, so both are on just in between.
    return controller && controller->GetTrackDescription(0).enabled &&
           controller->GetTrackDescription(1).enabled;
}

Attachment* AnimatedMesh::AddAttachment(const std::string& boneName, const std::string& name,
                                        const std::string& meshPath,
                                        const platform::Vector3& position,
                                        const platform::Vector3& rotation, float scale,
                                        bool permanent) {
    auto attachment = std::make_unique<Attachment>(boneName, name, meshPath, position, rotation,
                                                   scale, permanent);
    Attachment* added = attachment.get();
    // The list owns the attachment through a pointer of its own, so the address given to the bone
    // and the caller stays valid as the list grows.
    attachments.push_back(std::move(attachment));
    // Without such a frame the attachment can still be found by name, but no matrix pass of the
    // mesh will place it.
    if (MeshFrame* bone = FindFrame(boneName)) bone->attachments.push_back(added);
    return added;
}

void AnimatedMesh::LoadAttachmentsXml(const std::string& characterFolder) {
    for (const AttachmentDescription& description :
         ReadAttachmentsXml(characterFolder + "XML/Attachments.xml")) {
        // Marked permanent, so these survive ResetAnimations.
        AddAttachment(description.bone, description.name,
                      characterFolder + "Attachments/" + description.mesh, description.position,
                      description.rotation, description.scale, true);
    }
    if (!attachments.empty()) attachments.front()->visible = true;
}

// The attachment added earliest wins when two share a name.
Attachment* AnimatedMesh::FindAttachment(const std::string& name) const {
    for (const auto& attachment : attachments) {
        if (attachment->name == name) return attachment.get();
    }
    return nullptr;
}

void AnimatedMesh::ClearAttachmentEvents() {
    attachmentEvents.clear();
    for (const auto& attachment : attachments) attachment->visible = false;
}

void AnimatedMesh::ProcessAttachmentEvents() {
    std::erase_if(attachmentEvents, [this](const AttachmentEvent& event) {
        // An event due exactly at the mesh time counts as due. Applied events leave the list, so
        // each takes effect once.
        if (event.dueTime > meshTime) return false;
        event.attachment->visible = event.show;
        return true;
    });
}

int AnimatedMesh::ImportAnimationSets(const std::wstring& path) {
    // The set needs a controller to register with, so a model that came without animation cannot
    // import any.
    if (!controller) return -1;
    platform::FrameNameList file;
    std::string error;
    if (!file.LoadFromX(WideToNarrow(path), &error) || !file.HasAnimationSets()) {
        LogText("Can't import animation " + WideToNarrow(path) + ": " +
                (error.empty() ? std::string("no animation set") : error));
        return -1;
    }
    ++animationGeneration;
    // Only the first set of the file is taken, even if it holds more.
    return controller->RegisterAnimationSet(file.animationSets.front());
}

void AnimatedMesh::ResetAnimations() {
    if (!controller) return;
    // Only the tracks on the imported sets stop: one on the model's own set plays on, so the
    // figure keeps moving through every rebuild of the emos.
    for (int track = 0; track < platform::AnimationController::kTrackCount; ++track) {
        // Index 0 is the model's own first set; any higher index is about to be unregistered, so
        // its track must stop before that.
        if (controller->GetTrackDescription(track).animationSet == 0) continue;
        controller->SetTrackEnable(track, false);
        controller->UnkeyAllTrackEvents(track);
    }
    // Runs from the last index down, so removing a set cannot shift those still to be visited:
    // with four sets it takes 3, 2 and 1.
    for (int set = controller->AnimationSetCount() - 1; set >= 1; --set)
        controller->UnregisterAnimationSet(set);
    ++animationGeneration;
    // Events keep plain pointers, so those of temporary attachments have to go before the
    // attachments are destroyed below.
    std::erase_if(attachmentEvents,
                  [](const AttachmentEvent& event) { return !event.attachment->permanent; });
    std::erase_if(attachments, [this](const std::unique_ptr<Attachment>& attachment) {
        if (attachment->permanent) return false;
        // By identity: a permanent attachment may bear the same name on the same bone.
        if (MeshFrame* bone = FindFrame(attachment->boneName))
            std::erase(bone->attachments, attachment.get());
        return true;
    });
}
