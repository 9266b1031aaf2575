#pragma once
// Which bones move which vertices of a mesh, and how to move them.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/model/MeshData.h"

namespace platform {

struct BoneInfluence {
    std::uint32_t vertex = 0;
    float weight = 0.0f;
};

struct SkinBone {
    std::string name;  // the frame that drives the bone
    Matrix4 offset;    // mesh space -> the bone's space at the bind pose
    std::vector<BoneInfluence> influences;
};

class SkinInfo {
  public:
    std::vector<SkinBone> bones;

    std::size_t BoneCount() const { return bones.size(); }
    // Weight of a bone on a vertex, 0 when the bone does not influence it.
    float WeightOf(std::size_t bone, std::uint32_t vertex) const;
    // destination = source moved by the bone matrices (one per bone: offset x bone pose),
    // weighted; vertices that no bone influences are copied unchanged. Both meshes must have
    // the same vertex count.
    void UpdateSkinnedMesh(const std::vector<Matrix4>& boneTransforms, const MeshData& source,
                           MeshData* destination) const;

  private:
    // Sum of the weights on each vertex, worked out at the first skinning.
    mutable std::vector<float> totalWeights_;
};

}  // namespace platform
