/*
 * Moves a mesh's positions and normals by weighted bone matrices. Influences are stored per bone,
 * so the first skinning regroups them per vertex into two cached arrays; after that a call walks
 * the vertices and reads the run of influences that belongs to each. The cache is rebuilt when the
 * vertex count differs and for no other reason, so bones and their influences must be complete
 * before the first UpdateSkinnedMesh.
 */
#include "platform/model/SkinInfo.h"

#include <glm/geometric.hpp>

namespace platform {
namespace {

// Bone matrices of rigid and scaled poses keep w = 1: no division is needed for them.
bool IsAffine(const Matrix4& matrix) {
    // The comparison is exact: a matrix that is off by a rounding error goes through
    // TransformCoord instead.
    return matrix.m[0][3] == 0.0f && matrix.m[1][3] == 0.0f && matrix.m[2][3] == 0.0f &&
           matrix.m[3][3] == 1.0f;
}

// p * M for an affine M, summed in the same order as the general transform.
Vector3 TransformAffine(const Vector3& p, const Matrix4& matrix) {
    const auto& m = matrix.m;
    return {(p.x * m[0][0] + p.y * m[1][0]) + (p.z * m[2][0] + m[3][0]),
            (p.x * m[0][1] + p.y * m[1][1]) + (p.z * m[2][1] + m[3][1]),
            (p.x * m[0][2] + p.y * m[1][2]) + (p.z * m[2][2] + m[3][2])};
}

Vector3 TransformDirection(const Vector3& d, const Matrix4& matrix) {
    // The translation in row 3 is left out, since moving a surface must not turn its normal. A
    // scaled matrix changes the length, which the caller evens out.
    const auto& m = matrix.m;
    return {(d.x * m[0][0] + d.y * m[1][0]) + d.z * m[2][0],
            (d.x * m[0][1] + d.y * m[1][1]) + d.z * m[2][1],
            (d.x * m[0][2] + d.y * m[1][2]) + d.z * m[2][2]};
}

}  // namespace

float SkinInfo::WeightOf(std::size_t bone, std::uint32_t vertex) const {
    if (bone >= bones.size()) return 0.0f;
    // With duplicate entries for a vertex the first one answers here, while skinning adds up all
    // of them.
    for (const BoneInfluence& influence : bones[bone].influences) {
        if (influence.vertex == vertex) return influence.weight;
    }
    return 0.0f;
}

void SkinInfo::GroupByVertex(std::size_t vertexCount) const {
    std::vector<float> totalWeights(vertexCount, 0.0f);
    // Slot v + 1 counts vertex v, so that a running sum yields the starts: 2, 0 and 1 influences
    // are held as 0, 2, 0, 1 and become 0, 2, 2, 3.
    std::vector<std::uint32_t> counts(vertexCount + 1, 0);
    for (const SkinBone& bone : bones) {
        for (const BoneInfluence& influence : bone.influences) {
            if (influence.vertex >= vertexCount) continue;
            totalWeights[influence.vertex] += influence.weight;
            ++counts[influence.vertex + 1];
        }
    }
    for (std::size_t v = 0; v < vertexCount; ++v) {
        // Weights of 0.5 and -0.5 also cancel to nothing; such a vertex gets an empty run and is
        // copied, not collapsed to the origin.
        if (totalWeights[v] == 0.0f) counts[v + 1] = 0;
    }
    firstInfluence_.assign(vertexCount + 1, 0);
    for (std::size_t v = 0; v < vertexCount; ++v) {
        firstInfluence_[v + 1] = firstInfluence_[v] + counts[v + 1];
    }
    influencesByVertex_.assign(firstInfluence_[vertexCount], {});
    std::vector<std::uint32_t> next(firstInfluence_.begin(), firstInfluence_.end() - 1);
    for (std::size_t b = 0; b < bones.size(); ++b) {
        for (const BoneInfluence& influence : bones[b].influences) {
            const std::uint32_t v = influence.vertex;
            // Must skip exactly what the counting skipped, or the write cursor would run into the
            // next vertex's run.
            if (v >= vertexCount || totalWeights[v] == 0.0f) continue;
            influencesByVertex_[next[v]++] = {std::uint32_t(b), influence.weight};
        }
    }
}

void SkinInfo::UpdateSkinnedMesh(const std::vector<Matrix4>& boneTransforms, const MeshData& source,
                                 MeshData* destination) const {
    const std::size_t vertexCount = source.vertices.size();
    if (destination->vertices.size() != vertexCount) return;
    if (firstInfluence_.size() != vertexCount + 1) GroupByVertex(vertexCount);
    const std::size_t usableBones = std::min(bones.size(), boneTransforms.size());
    // One matrix that is not affine sends the whole mesh through the general transform.
    bool allAffine = true;
    for (std::size_t b = 0; b < usableBones; ++b)
        allAffine = allAffine && IsAffine(boneTransforms[b]);
    for (std::size_t i = 0; i < vertexCount; ++i) {
        const Vertex& from = source.vertices[i];
        Vertex& to = destination->vertices[i];
        to.texCoord = from.texCoord;
        const std::uint32_t first = firstInfluence_[i], end = firstInfluence_[i + 1];
        if (first == end) {
            to.position = from.position;
            to.normal = from.normal;
            continue;
        }
        Vector3 position(0.0f), normal(0.0f);
        for (std::uint32_t k = first; k < end; ++k) {
            const VertexInfluence& influence = influencesByVertex_[k];
            if (influence.bone >= usableBones) continue;
            const Matrix4& transform = boneTransforms[influence.bone];
            position += influence.weight * (allAffine ? TransformAffine(from.position, transform)
                                                      : TransformCoord(from.position, transform));
            normal += influence.weight * TransformDirection(from.normal, transform);
        }
        to.position = position;
        // Normals that cancel out stay zero, because normalizing them would divide by zero.
        to.normal = glm::length(normal) > 0.0f ? glm::normalize(normal) : normal;
    }
    ++destination->version;
}

}  // namespace platform
