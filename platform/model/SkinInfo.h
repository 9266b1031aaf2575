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
    struct VertexInfluence {
        std::uint32_t bone = 0;
        float weight = 0.0f;
    };
    // The influences regrouped by vertex (in bone order, so sums come out as bone by bone),
    // made at the first skinning: vertex v's are [first[v], first[v + 1]). A vertex whose
    // weights add up to nothing has none and keeps its place.
    void GroupByVertex(std::size_t vertexCount) const;

    mutable std::vector<std::uint32_t> firstInfluence_;
    mutable std::vector<VertexInfluence> influencesByVertex_;
};

}  // namespace platform
