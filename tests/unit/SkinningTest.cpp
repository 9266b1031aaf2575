// Skinning against the plain definition: each vertex is the weighted sum of its source point
// moved by every bone that holds it (with the division by w), its normal the normalised
// weighted sum of the turned normals.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "platform/model/SkinInfo.h"

namespace {

using platform::Matrix4;
using platform::MeshData;
using platform::SkinInfo;
using platform::Vector3;

MeshData Strip(int count) {
    MeshData mesh;
    for (int i = 0; i < count; ++i) {
        platform::Vertex v;
        v.position = {float(i), 0.5f * float(i * i % 7), -1.0f + 0.25f * float(i)};
        v.normal = glm::normalize(Vector3(0.3f, 1.0f, -0.2f * float(i)));
        v.texCoord = {0.1f * float(i), 0.9f};
        mesh.vertices.push_back(v);
    }
    return mesh;
}

MeshData Reference(const SkinInfo& skin, const std::vector<Matrix4>& transforms,
                   const MeshData& source) {
    MeshData result = source;
    std::vector<Vector3> positions(source.vertices.size(), Vector3(0.0f));
    std::vector<Vector3> normals(source.vertices.size(), Vector3(0.0f));
    std::vector<float> totals(source.vertices.size(), 0.0f);
    for (std::size_t b = 0; b < skin.bones.size(); ++b) {
        for (const platform::BoneInfluence& influence : skin.bones[b].influences) {
            if (influence.vertex >= source.vertices.size()) continue;
            totals[influence.vertex] += influence.weight;
            if (b >= transforms.size()) continue;
            const platform::Vertex& from = source.vertices[influence.vertex];
            positions[influence.vertex] +=
                influence.weight * platform::TransformCoord(from.position, transforms[b]);
            normals[influence.vertex] +=
                influence.weight * platform::TransformNormal(from.normal, transforms[b]);
        }
    }
    for (std::size_t v = 0; v < source.vertices.size(); ++v) {
        if (totals[v] == 0.0f) continue;
        result.vertices[v].position = positions[v];
        result.vertices[v].normal =
            glm::length(normals[v]) > 0.0f ? glm::normalize(normals[v]) : normals[v];
    }
    return result;
}

Matrix4 Turned(float radians, Vector3 offset) {
    Matrix4 m = Matrix4::RotationQuaternion(
        {0.0f, std::sin(radians * 0.5f), 0.0f, std::cos(radians * 0.5f)});
    m = m * Matrix4::Scaling(1.2f, 0.9f, 1.0f);
    m.SetTranslation(offset);
    return m;
}

TEST(Skinning, MatchesTheWeightedSumOfItsBones) {
    // Three bones; vertex 0 one bone, 1 two, 2 three, 3 none (kept), 4 weights adding up to
    // nothing (kept), 5 held by a bone without a matrix and by one with; an influence on a
    // vertex past the end is ignored.
    SkinInfo skin;
    skin.bones.resize(4);
    skin.bones[0].influences = {{0, 1.0f}, {1, 0.25f}, {2, 0.5f}, {4, 0.5f}, {99, 1.0f}};
    skin.bones[1].influences = {{1, 0.75f}, {2, 0.25f}, {4, -0.5f}, {5, 0.6f}};
    skin.bones[2].influences = {{2, 0.25f}};
    skin.bones[3].influences = {{5, 0.4f}};
    const MeshData source = Strip(6);
    Matrix4 projective = Turned(0.4f, {1.0f, 2.0f, 3.0f});
    projective.m[0][3] = 0.05f;
    projective.m[3][3] = 1.5f;
    const struct {
        const char* name;
        std::vector<Matrix4> transforms;
    } cases[] = {
        {"rigid and scaled bones",
         {Turned(0.3f, {1, 0, 0}), Turned(-1.1f, {0, 2, -1}), Turned(2.0f, {-3, 1, 4})}},
        {"one bone with a projective matrix",
         {Turned(0.3f, {1, 0, 0}), projective, Turned(2.0f, {-3, 1, 4})}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MeshData skinned = source;
        for (int round = 0; round < 2; ++round) {  // the second goes through the kept tables
            skin.UpdateSkinnedMesh(c.transforms, source, &skinned);
            const MeshData expected = Reference(skin, c.transforms, source);
            for (std::size_t v = 0; v < source.vertices.size(); ++v) {
                SCOPED_TRACE(v);
                for (int k = 0; k < 3; ++k) {
                    EXPECT_NEAR(skinned.vertices[v].position[k], expected.vertices[v].position[k],
                                1e-5f);
                    EXPECT_NEAR(skinned.vertices[v].normal[k], expected.vertices[v].normal[k],
                                1e-5f);
                }
                EXPECT_EQ(skinned.vertices[v].texCoord, source.vertices[v].texCoord);
            }
        }
        EXPECT_EQ(skinned.version, 2u);
    }
}

}  // namespace
