/*
 * Loads a character model into a tree of frames and turns the animation controller's output into
 * frame matrices, bone matrices and skinned vertices. The controller writes into the named frames'
 * transformations. UpdateTransforms multiplies these down the tree into the animated pose and
 * refreshes localCopy, from which UpdateTransforms2 builds the physics pose that the attachments
 * follow. Advance reads whichever of the two poses the skin bones point at, so a matrix pass has
 * to run before it for the bones to show new transformations. Skinning itself is put off through
 * skinStale_ until a user such as Draw or PickBone needs the vertices.
 */
#include "characters/AnimatedMesh.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <glm/geometric.hpp>

#include "characters/Character.h"
#include "characters/MeshHierarchy.h"
#include "characters/Ragdoll.h"
#include "engine/DebugLog.h"
#include "engine/Renderer.h"
#include "engine/StringHelpers.h"
#include "platform/model/XFileLoader.h"

namespace {

// Birth time of the file where the file system keeps one, else its modification time.
std::uint64_t FileCreationTime(const std::string& path) {
    struct statx info {};
    // A file that cannot be queried gives 0. The call can succeed without a birth time, which is
    // why the mask is tested before that field is used.
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &info) != 0) return 0;
    const std::int64_t seconds =
        (info.stx_mask & STATX_BTIME) ? info.stx_btime.tv_sec : info.stx_mtime.tv_sec;
    return UnixTimeToFileTime(seconds);
}

MeshFrame* AsMeshFrame(platform::Frame* frame) { return static_cast<MeshFrame*>(frame); }

}  // namespace

bool AnimatedMesh::LoadMeshHierarchy(const std::wstring& modelPath) {
    Unload();
    const std::string path = WideToNarrow(modelPath);
    CMeshHierarchy allocator(path, {std::filesystem::path(path).parent_path().string() + "/"});
    platform::Frame* root = nullptr;
    std::string error;
    if (!platform::LoadHierarchyFromX(path, allocator, &root, &animationSets, &error)) {
        LogText("Can't load mesh " + path + ": " + error);
        return false;
    }
    // The root must be set before the steps below: attachments and skin bones are looked up by
    // name through FindFrame, which searches from it.
    rootFrame = AsMeshFrame(root);
    if (rootFrame) {
        // The character folder holds the model's "Model/" folder.
        const std::filesystem::path modelFolder = std::filesystem::path(path).parent_path();
        if (modelFolder.has_parent_path())
            LoadAttachmentsXml(modelFolder.parent_path().string() + "/");
        ComputeFrameBounds(rootFrame, nullptr);
        // Has to come before Advance, which reads the pointers set here, and before
        // DumpFrameNames, which shows the skinBone marks.
        SetupBoneMatrixPointers(rootFrame);
        CreateController();
        Renderer* renderer = Renderer::instance;
        const platform::Matrix4 world = renderer ? renderer->world : platform::Matrix4::Identity();
        // Both passes run before Advance so that the bone pointers lead to computed matrices,
        // whichever pose the skin follows. The second pass works on the local copies the first one
        // leaves.
        UpdateTransforms(world);
        UpdateTransforms2(world);
        Advance(0.0);
        if (firstContainer) {
            const platform::MeshData* bounded = firstContainer->skinInfo
                                                    ? firstContainer->skinnedMesh.get()
                                                    : &firstContainer->mesh;
            platform::ComputeBoundingSphere(bounded->vertices, &boundingSphere);
        }
        LogVector("mSphereCenter", boundingSphere.center.x, boundingSphere.center.y,
                  boundingSphere.center.z);
        LogNumber("mSphereRadius", boundingSphere.radius);
        DumpFrameNames(rootFrame, 0);
        DumpJoints(rootFrame);
    }
    modelFileTime = FileCreationTime(path);
    return true;
}

void AnimatedMesh::Unload() {
    // With the flag down, EnsureSkinned returns before it touches firstContainer, which is null
    // from here until the next load.
    skinStale_ = false;
    // The events hold plain pointers to attachments, so they go before the attachments they point
    // to.
    attachmentEvents.clear();
    attachments.clear();
    if (rootFrame) {
        // Teardown goes through the same kind of allocator as loading; this one is made just for
        // that.
        CMeshHierarchy allocator("");
        platform::DestroyHierarchy(rootFrame, allocator);
    }
    rootFrame = nullptr;
    firstContainer = nullptr;
    boneMatrices.clear();
    animationSets.clear();
    controller.reset();
    currentTrack = 0;
    currentSegment = nullptr;
}

// Walks siblings in the loop and children by recursion, giving each frame its link to the parent.
// PickBone climbs these links later.
void AnimatedMesh::ComputeFrameBounds(MeshFrame* frame, MeshFrame* parent) {
    for (; frame; frame = AsMeshFrame(frame->sibling)) {
        platform::FrameBoundingSphere(frame, &frame->sphere);
        frame->localCopy = frame->transformation;
        // Keeps the transformation as loaded, since the controller, ApplyYaw and
        // SetRootTranslation overwrite the live one.
        frame->bindPose = frame->transformation;
        frame->parent = parent;
        ComputeFrameBounds(AsMeshFrame(frame->firstChild), frame);
    }
}

// A frame, then the whole subtrees of its later siblings, then its children.
void AnimatedMesh::SetupBoneMatrixPointers(MeshFrame* frame) {
    if (!frame) return;
    for (platform::MeshContainerBase* base = frame->meshContainer; base; base = base->next) {
        auto* container = static_cast<MeshContainer*>(base);
        // The first container met in this walk becomes the one that is skinned, picked and drawn;
        // later ones still get their bone pointers.
        if (!firstContainer) firstContainer = container;
        if (!container->skinInfo) continue;
        // Skinning reads the loaded mesh and writes into this copy, so each pose starts from the
        // unchanged vertices and errors do not build up.
        container->skinnedMesh = std::make_unique<platform::MeshData>(container->mesh);
        // The copy must not share the device buffers of the source mesh, because its vertices will
        // differ.
        container->skinnedMesh->deviceBuffers.reset();
        const std::size_t boneCount = container->skinInfo->BoneCount();
        // One array serves all containers, so it only grows: bone counts of 20 and then 12 leave
        // it at 20.
        if (boneMatrices.size() < boneCount)
            boneMatrices.resize(boneCount, platform::Matrix4::Zero());
        for (std::size_t i = 0; i < boneCount; ++i) {
            MeshFrame* bone = FindFrame(container->skinInfo->bones[i].name);
            if (!bone) {
                // A bone naming no frame stays where the mesh puts it.
                LogText("Skin bone without frame: " + container->skinInfo->bones[i].name);
                // Advance takes a null pointer as the identity matrix for this bone.
                container->boneMatrixPointers[i] = nullptr;
                continue;
            }
            bone->skinBone = 1;
            // The pose is chosen here, during loading, so skinWithPhysicsPose must be set before
            // LoadMeshHierarchy. The pointer leads into the frame itself, so later matrix passes
            // are seen without setting it again.
            container->boneMatrixPointers[i] =
                skinWithPhysicsPose ? &bone->physicsCombined : &bone->combined;
        }
    }
    SetupBoneMatrixPointers(AsMeshFrame(frame->sibling));
    SetupBoneMatrixPointers(AsMeshFrame(frame->firstChild));
}

MeshFrame* AnimatedMesh::FindFrame(const std::string& name) const {
    return AsMeshFrame(platform::FindFrame(rootFrame, name));
}

void AnimatedMesh::Advance(double dt) {
    // This may change the frames' transformations but not their combined matrices, so the bones
    // below still take the pose of the last matrix pass.
    AdvanceClock(dt);
    if (!firstContainer || !firstContainer->skinInfo || !firstContainer->skinnedMesh) return;
    const std::size_t boneCount = firstContainer->boneOffsets.size();
    for (std::size_t i = 0; i < boneCount && i < boneMatrices.size(); ++i) {
        const platform::Matrix4* pose = firstContainer->boneMatrixPointers[i];
        // The left factor applies first: the offset takes a vertex into the bone's space, then the
        // pose carries it to where the bone is now.
        boneMatrices[i] =
            pose ? firstContainer->boneOffsets[i] * *pose : platform::Matrix4::Identity();
    }
    skinStale_ = true;
}

// Several calls to Advance between two uses cost a single skinning. The flag is raised only after
// Advance has found a skin and its copy, so the pointers used here are set.
void AnimatedMesh::EnsureSkinned() {
    if (!skinStale_) return;
    skinStale_ = false;
    firstContainer->skinInfo->UpdateSkinnedMesh(boneMatrices, firstContainer->mesh,
                                                firstContainer->skinnedMesh.get());
}

void AnimatedMesh::AdvanceAttachmentAnimations() {
    for (const auto& attachment : attachments) {
        // Hidden attachments stand still and go on from the same point when shown again.
        if (attachment->visible && attachment->rootFrame) attachment->AdvanceAnimation(0.07);
    }
}

bool AnimatedMesh::PhysicsHoldsPose() {
    const Character* character = Character::instance;
    const Ragdoll* ragdoll = character ? character->ragdoll.get() : nullptr;
    return ragdoll && (ragdoll->dragging || ragdoll->thrown);
}

void AnimatedMesh::AdvanceClock(double dt) {
    if (controller && PhysicsHoldsPose()) {
        // The physics holds the pose: the animation and its clock stand still meanwhile.
        for (int track = 0; track < platform::AnimationController::kTrackCount; ++track) {
            // Nothing here turns the tracks on again: after the physics lets go, the figure moves
            // by animation only once a track is enabled anew, as PlaySegment and RestartAnimation
            // do.
            controller->SetTrackEnable(track, false);
            controller->UnkeyAllTrackEvents(track);
        }
        controller->AdvanceTime(0.0);
    } else if (controller) {
        // The time moves first, so an event falling inside this step is applied now: from 1.98
        // with a dt of 0.03, one due at 2.0 takes effect.
        meshTime += dt;
        ProcessAttachmentEvents();
        controller->AdvanceTime(dt);
    }
}

void AnimatedMesh::UpdateTransforms(const platform::Matrix4& world) {
    const platform::Matrix4 parent = platform::Matrix4::Identity() * world;
    UpdateFrameMatrices(rootFrame, &parent);
    for (int track = 0; controller && track < platform::AnimationController::kTrackCount; ++track)
        posedTracks[track] = controller->GetTrackDescription(track);
}

void AnimatedMesh::UpdateFrameMatrices(MeshFrame* frame, const platform::Matrix4* parentMatrix) {
    for (; frame; frame = AsMeshFrame(frame->sibling)) {
        if (parentMatrix) {
            frame->combined = frame->transformation * *parentMatrix;
            // Whatever was changed in the local copy since the last pass is lost here, so changes
            // meant for the physics pose belong between the two passes.
            frame->localCopy = frame->transformation;
        } else {
            frame->combined = frame->transformation;
        }
        UpdateFrameMatrices(AsMeshFrame(frame->firstChild), &frame->combined);
    }
}

void AnimatedMesh::UpdateTransforms2(const platform::Matrix4& world) {
    if (!rootFrame) return;
    // The ragdoll places the root's children; their own offsets do not count in this pose.
    for (auto* child = AsMeshFrame(rootFrame->firstChild); child;
         child = AsMeshFrame(child->sibling)) {
        // Only the copy loses its translation; the transformation keeps it, so the animated pose
        // is unaffected.
        child->localCopy.SetTranslation({0.0f, 0.0f, 0.0f});
    }
    const platform::Matrix4 parent = platform::Matrix4::Identity() * world;
    UpdateAttachmentMatrices(rootFrame, &parent);
}

void AnimatedMesh::UpdateAttachmentMatrices(MeshFrame* frame,
                                            const platform::Matrix4* parentMatrix) {
    for (; frame; frame = AsMeshFrame(frame->sibling)) {
        frame->physicsCombined = parentMatrix ? frame->localCopy * *parentMatrix : frame->localCopy;
        // Attachments hang on the physics pose even when the skin follows the animated one.
        for (Attachment* attachment : frame->attachments)
            attachment->UpdateMatrices(&frame->physicsCombined);
        UpdateAttachmentMatrices(AsMeshFrame(frame->firstChild), &frame->physicsCombined);
    }
}

void AnimatedMesh::ApplyYaw() {
    if (!rootFrame) return;
    // Replaces the whole matrix, translation included, so SetRootTranslation has to come after
    // this call. Either shows in the combined matrices only after the next UpdateTransforms.
    rootFrame->transformation = platform::Matrix4::RotationY(yaw);
}

void AnimatedMesh::SetRootTranslation(float x, float y, float z) {
    if (!rootFrame) return;
    rootFrame->transformation.SetTranslation({x, y, z});
}

const platform::Matrix4* AnimatedMesh::RootLocalMatrix() const {
    return rootFrame ? &rootFrame->localCopy : nullptr;
}

// Casts a ray from the camera through the pixel, finds the face it hits, takes the strongest bone
// of one of its vertices and climbs to a frame with a physics bone. The outputs are written along
// the way, so a result of -1 can still come with a direction, and with a distance when a face was
// hit.
int AnimatedMesh::PickBone(int cursorX, int cursorY, platform::Vector3* direction,
                           float* distance) {
    const Renderer* renderer = Renderer::instance;
    if (!firstContainer || !renderer) return -1;
    platform::Matrix4 viewInverse;
    if (!platform::Inverse(renderer->view, &viewInverse)) return -1;
    const platform::Vector3 worldDirection =
        platform::TransformNormal(renderer->CursorToViewPoint(cursorX, cursorY), viewInverse);
    if (direction) *direction = worldDirection;
    // The skinned copy is in world space; an unskinned mesh is placed by the root.
    platform::Matrix4 toModel;
    if (firstContainer->skinInfo) {
        toModel = platform::Matrix4::Identity();
    } else if (!platform::Inverse(rootFrame->localCopy, &toModel)) {
        return -1;
    }
    // The direction is still wanted (a drag follows it), the hit only where something is.
    if (!renderer->MayHaveDrawnAt(cursorX, cursorY)) return -1;
    // The ray must meet the current pose. Doing this after the pixel test spares the skinning when
    // nothing was drawn under the cursor.
    EnsureSkinned();
    const platform::Vector3 origin = platform::TransformCoord(renderer->cameraPosition, toModel);
    // The inverse of a scaled root would change the ray's length, so it is brought back to one.
    const platform::Vector3 ray =
        glm::normalize(platform::TransformNormal(worldDirection, toModel));
    platform::RayHit hit;
    if (!platform::Intersect(*firstContainer->DrawableMesh(), origin, ray, &hit)) return -1;
    if (distance) *distance = hit.distance;
    if (!firstContainer->skinInfo) return -1;
    // The first corner stands for the whole face: face 5 reads index 15.
    const std::uint32_t vertex = firstContainer->DrawableMesh()->indices[hit.face * 3];
    const platform::SkinInfo& skin = *firstContainer->skinInfo;
    int bestBone = -1;
    float bestWeight = 0.0f;
    for (std::size_t bone = 0; bone < skin.BoneCount(); ++bone) {
        const float weight = skin.WeightOf(bone, vertex);
        // The strict comparison gives a tie to the lower bone index, and a vertex without weights
        // leaves bestBone at -1.
        if (weight > bestWeight) {
            bestWeight = weight;
            bestBone = static_cast<int>(bone);
        }
    }
    if (bestBone < 0) return -1;
    // A bone without a physics bone of its own answers with its nearest ancestor that has one.
    for (MeshFrame* frame = FindFrame(skin.bones[bestBone].name); frame; frame = frame->parent) {
        if (frame->physical) return frame->physicsBoneIndex;
    }
    return -1;
}

void AnimatedMesh::Draw() {
    Renderer* renderer = Renderer::instance;
    if (!renderer) return;
    EnsureSkinned();
    renderer->DrawCharacterMesh(firstContainer);
    for (const auto& attachment : attachments) {
        if (attachment->visible && attachment->rootFrame)
            renderer->DrawAttachment(attachment->rootFrame);
    }
}

void AnimatedMesh::DrawFrames() {
    if (Renderer* renderer = Renderer::instance; renderer && rootFrame) {
        renderer->DrawFrames(rootFrame);
    }
}

// A skin bone two levels down logs as "+|.|." and its name. Unnamed frames print nothing but still
// count as a level.
void AnimatedMesh::DumpFrameNames(MeshFrame* frame, int depth) {
    for (; frame; frame = AsMeshFrame(frame->sibling)) {
        if (!frame->name.empty()) {
            std::string line = frame->skinBone ? "+" : "-";
            for (int i = 0; i < depth; ++i) line += "|.";
            LogText(line + frame->name);
        }
        DumpFrameNames(AsMeshFrame(frame->firstChild), depth + 1);
    }
}

void AnimatedMesh::DumpJoints(MeshFrame* frame) {
    const platform::Vector3 position =
        Character::instance ? Character::instance->position : platform::Vector3(0.0f);
    for (; frame; frame = AsMeshFrame(frame->sibling)) {
        if (!frame->name.empty()) {
            LogText(frame->name);
            // Reads the combined matrix, so it needs an UpdateTransforms first. The joint is given
            // relative to the character's position, or to the origin when there is no character.
            const platform::Vector3 joint = frame->combined.Translation() - position;
            LogVector("m:E joint ", joint.x, joint.y, joint.z);
        }
        DumpJoints(AsMeshFrame(frame->firstChild));
    }
}
