#pragma once
// The character model's frame and mesh-container records: the loader's records extended by
// the poses, bounds, skin and drawing state the engine keeps for them.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/model/Frame.h"

namespace platform {
class Effect;
class Texture;
struct EffectParameterBlock;
}  // namespace platform

class Attachment;

struct MeshFrame : platform::Frame {
    MeshFrame* parent = nullptr;
    // transformation x parent's combined matrix: the animated pose.
    platform::Matrix4 combined;
    // The transformation as loaded.
    platform::Matrix4 bindPose = platform::Matrix4::Zero();
    platform::BoundingSphere sphere;
    // Local matrix of the physics pose; the root's is the placement of an unskinned mesh.
    platform::Matrix4 localCopy = platform::Matrix4::Zero();
    // localCopy x parent's physics combined matrix: the pose the ragdoll writes.
    platform::Matrix4 physicsCombined = platform::Matrix4::Zero();
    std::uint8_t skinBone = 0;
    std::uint8_t physical = 0;
    std::int32_t physicsBoneIndex = 0;
    MeshFrame* physicalParent = nullptr;
    std::vector<MeshFrame*> physicalChildren;
    // Attachments hung on this frame (owned by the mesh).
    std::vector<Attachment*> attachments;
};

struct MeshContainer : platform::MeshContainerBase {
    // One entry each per material (at least one).
    std::vector<platform::Material> materials;
    std::vector<std::shared_ptr<platform::Texture>> textures;
    std::vector<std::shared_ptr<platform::Effect>> effects;
    std::vector<std::shared_ptr<platform::EffectParameterBlock>> parameterBlocks;
    // With skin: the posed copy of the mesh, in world space, that is drawn and picked.
    std::unique_ptr<platform::MeshData> skinnedMesh;
    std::vector<platform::Matrix4> boneOffsets;
    // Per bone, the frame matrix that drives it (set once the hierarchy is complete).
    std::vector<const platform::Matrix4*> boneMatrixPointers;

    // The mesh that is drawn and picked.
    platform::MeshData* DrawableMesh() { return skinnedMesh ? skinnedMesh.get() : &mesh; }
};
