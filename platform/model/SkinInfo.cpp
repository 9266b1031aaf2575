#include "platform/model/SkinInfo.h"

#include <glm/geometric.hpp>

namespace platform {

float SkinInfo::WeightOf(std::size_t bone, std::uint32_t vertex) const {
    if (bone >= bones.size()) return 0.0f;
    for (const BoneInfluence& influence : bones[bone].influences) {
        if (influence.vertex == vertex) return influence.weight;
    }
    return 0.0f;
}

void SkinInfo::UpdateSkinnedMesh(const std::vector<Matrix4>& boneTransforms, const MeshData& source,
                                 MeshData* destination) const {
    const std::size_t vertexCount = source.vertices.size();
    if (destination->vertices.size() != vertexCount) return;
    if (totalWeights_.size() != vertexCount) {
        totalWeights_.assign(vertexCount, 0.0f);
        for (const SkinBone& bone : bones) {
            for (const BoneInfluence& influence : bone.influences) {
                if (influence.vertex < vertexCount)
                    totalWeights_[influence.vertex] += influence.weight;
            }
        }
    }
    for (Vertex& vertex : destination->vertices) {
        vertex.position = Vector3(0.0f);
        vertex.normal = Vector3(0.0f);
    }
    for (std::size_t b = 0; b < bones.size() && b < boneTransforms.size(); ++b) {
        const Matrix4& transform = boneTransforms[b];
        for (const BoneInfluence& influence : bones[b].influences) {
            if (influence.vertex >= vertexCount) continue;
            const Vertex& from = source.vertices[influence.vertex];
            Vertex& to = destination->vertices[influence.vertex];
            to.position += influence.weight * TransformCoord(from.position, transform);
            to.normal += influence.weight * TransformNormal(from.normal, transform);
        }
    }
    for (std::size_t i = 0; i < vertexCount; ++i) {
        Vertex& to = destination->vertices[i];
        to.texCoord = source.vertices[i].texCoord;
        if (totalWeights_[i] == 0.0f) {
            to.position = source.vertices[i].position;
            to.normal = source.vertices[i].normal;
        } else if (glm::length(to.normal) > 0.0f) {
            to.normal = glm::normalize(to.normal);
        }
    }
    ++destination->version;
}

}  // namespace platform
