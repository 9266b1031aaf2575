#pragma once
// The character's model: its frame hierarchy, its one skinned mesh, the two matrix passes
// that pose the frames and the drawing of the mesh. The animation sets of the file are kept
// as loaded, for the animation controller.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "characters/Attachment.h"
#include "characters/MeshFrame.h"
#include "platform/model/AnimationController.h"
#include "platform/model/AnimationSet.h"

class AnimationSegment;

class AnimatedMesh {
  public:
    AnimatedMesh() = default;
    ~AnimatedMesh() { Unload(); }
    AnimatedMesh(const AnimatedMesh&) = delete;
    AnimatedMesh& operator=(const AnimatedMesh&) = delete;

    // Loads the model with the renderer's device current. On failure the mesh stays empty
    // (and does nothing afterwards) and false is returned.
    bool LoadMeshHierarchy(const std::wstring& modelPath);
    void Unload();

    // Moves the animation on by dt seconds (AdvanceClock) and takes the bone matrices of the
    // current pose, from which the first container is skinned when it is next needed.
    void Advance(double dt);
    // Moves the animation and the mesh time on by dt seconds; the bones stay as they are.
    void AdvanceClock(double dt);
    // The visible attachments' own animations, a fixed amount per frame shown.
    void AdvanceAttachmentAnimations();
    // Skins the first container from the bone matrices, unless it already shows them.
    void EnsureSkinned();

    // Starts a segment on the other track, blending over `blend` seconds from the current one.
    // Without `force` a start while a blend still runs is declined (false): the outgoing
    // track is faded out instead and the caller tries again later.
    bool PlaySegment(bool force, AnimationSegment* segment, bool soundsDuringPhysics,
                     double startPosition, double blend);
    // While the animation stands still (the body held or thrown): the frames take the
    // animated pose of the segment's first moment, the tracks stay as they were.
    void PoseSegmentStart(const AnimationSegment& segment, const platform::Matrix4& world);
    // Whether the pose is still a blend of the segment that ended and the one that started.
    bool BlendingSegments() const;
    // Builds an attachment (rotation in radians) and hangs it on its bone when the model has
    // that frame.
    Attachment* AddAttachment(const std::string& boneName, const std::string& name,
                              const std::string& meshPath, const platform::Vector3& position,
                              const platform::Vector3& rotation, float scale, bool permanent);
    // The character's own attachments from "XML/Attachments.xml" of its folder; the first
    // one is shown.
    void LoadAttachmentsXml(const std::string& characterFolder);
    Attachment* FindAttachment(const std::string& name) const;
    // Drops the pending show and hide events and hides every attachment.
    void ClearAttachmentEvents();
    // Applies the events due at the mesh time.
    void ProcessAttachmentEvents();

    // Registers the first animation set of an animation-only model file (its frame names
    // must match the model's); the set's index, or -1.
    int ImportAnimationSets(const std::wstring& path);
    // Before the packs are read again: the tracks on imported sets off (one on the model's
    // own set plays on), every set but the model's own unregistered, and the attachments that
    // are not permanent taken off.
    void ResetAnimations();

    // Set 0 from its start on track 0 alone; the current track and segment stay.
    void RestartAnimation();
    // Seconds of animation set 0; 0 without animation.
    double GetPeriod() const;

    // Animated pass: combined matrices and local copies.
    void UpdateTransforms(const platform::Matrix4& world);
    // Physics pass: physics combined matrices from the local copies.
    void UpdateTransforms2(const platform::Matrix4& world);

    // The root frame's transformation becomes the rotation about y by the yaw.
    void ApplyYaw();
    void SetRootTranslation(float x, float y, float z);
    const platform::Matrix4* RootLocalMatrix() const;

    // Physics bone index of the bone under the cursor pixel, or -1. Writes the world direction
    // of the ray from the camera and the distance to the nearest face hit.
    int PickBone(int cursorX, int cursorY, platform::Vector3* direction, float* distance);

    void Draw();
    void DrawFrames();

    MeshFrame* RootFrame() const { return rootFrame; }
    MeshContainer* FirstContainer() const { return firstContainer; }
    MeshFrame* FindFrame(const std::string& name) const;

    MeshContainer* firstContainer = nullptr;
    MeshFrame* rootFrame = nullptr;
    std::vector<platform::Matrix4> boneMatrices;
    double meshTime = 0.0;
    platform::BoundingSphere boundingSphere;
    // Creation time of the model file as a 64-bit file time; 0 when it cannot be read.
    std::uint64_t modelFileTime = 0;
    float yaw = 0.0f;
    // Skin bones follow the physics pose instead of the animated pose.
    bool skinWithPhysicsPose = false;
    std::vector<platform::AnimationSet> animationSets;
    // Null when the model has no animation.
    std::unique_ptr<platform::AnimationController> controller;
    // Changes whenever the controller's animation sets change.
    std::uint64_t animationGeneration = 0;
    // The controller's tracks as they were when the frames took the animated pose (the
    // animated pass): the pose the frames, and so the skin, hold until the next pass.
    std::array<platform::TrackDescription, platform::AnimationController::kTrackCount>
        posedTracks{};
    int currentTrack = 0;
    AnimationSegment* currentSegment = nullptr;
    std::vector<std::unique_ptr<Attachment>> attachments;
    struct AttachmentEvent {
        Attachment* attachment = nullptr;
        bool show = false;
        double dueTime = 0.0;  // mesh time
    };
    std::vector<AttachmentEvent> attachmentEvents;

  private:
    bool skinStale_ = false;
    // The character's ragdoll is held or thrown: the physics holds the pose, and the animation,
    // its clock and its attachment events wait.
    static bool PhysicsHoldsPose();
    void ComputeFrameBounds(MeshFrame* frame, MeshFrame* parent);
    void SetupBoneMatrixPointers(MeshFrame* frame);
    void UpdateFrameMatrices(MeshFrame* frame, const platform::Matrix4* parentMatrix);
    void UpdateAttachmentMatrices(MeshFrame* frame, const platform::Matrix4* parentMatrix);
    void DumpFrameNames(MeshFrame* frame, int depth);
    void DumpJoints(MeshFrame* frame);
    void CreateController();
    void PlaySegmentSound(AnimationSegment* segment, bool soundsDuringPhysics);
};
