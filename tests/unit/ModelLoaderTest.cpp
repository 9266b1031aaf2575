/*
 * Checks the path from a .x model file to a posed, skinned and pickable mesh. A fixture text is
 * written to a temporary folder and LoadHierarchyFromX turns it into a frame tree, creating each
 * frame and mesh container through the allocator it is given. CountingAllocator records what the
 * loader asked for, so tests can inspect mesh descriptions and see whether everything was handed
 * back; CMeshHierarchy and AnimatedMesh exercise the game's own side. A loaded tree must be
 * released with DestroyHierarchy and the same allocator. Ray hits, bounding spheres and picking
 * are tested on small shapes whose answers can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <glm/geometric.hpp>

#include "characters/AnimatedMesh.h"
#include "characters/MeshHierarchy.h"
#include "engine/Renderer.h"
#include "engine/StringHelpers.h"
#include "platform/model/XFileLoader.h"
#include "tests/support/RenderFixtures.h"

namespace {

using platform::Matrix4;
using platform::Vector3;

// Counts what it makes and frees, and can refuse meshes.
class CountingAllocator : public platform::FrameAllocator {
  public:
    bool refuseMeshes = false;
    // Frames and containers together: each creation adds one and each destruction takes one away,
    // so 0 after a load and its cleanup means nothing leaked. A refused mesh is not counted.
    int live = 0;
    std::vector<platform::MeshDescription> meshes;

    platform::Frame* CreateFrame(const std::string& name) override {
        ++live;
        auto* frame = new platform::Frame;
        frame->name = name;
        return frame;
    }
    platform::MeshContainerBase* CreateMeshContainer(platform::MeshDescription d) override {
        if (refuseMeshes) return nullptr;
        ++live;
        auto* container = new platform::MeshContainerBase;
        container->name = d.name;
        container->mesh = d.mesh;
        container->skinInfo = d.skinInfo;
        // The description is moved only after the container has taken its copies of the name, mesh
        // and skin; moving it earlier would leave those fields empty.
        meshes.push_back(std::move(d));
        return container;
    }
    void DestroyFrame(platform::Frame* frame) override {
        --live;
        delete frame;
    }
    void DestroyMeshContainer(platform::MeshContainerBase* container) override {
        --live;
        delete container;
    }
};

void ExpectMatrixNear(const Matrix4& a, const Matrix4& b, float tolerance = 1e-5f) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << r << "," << c;
}

// Gives each test its own folder with the fixture model in it, so tests can write further files
// beside it; the folder goes with all its contents afterwards.
class ModelLoader : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = MakeTempFolder("model");
        path = folder + "Fixture.x";
        WriteFile(path, FixtureModelText());
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string folder;
    std::string path;
};

TEST_F(ModelLoader, KeepsNamesHierarchyAndRowVectorMatrices) {
    CountingAllocator allocator;
    platform::Frame* root = nullptr;
    std::vector<platform::AnimationSet> sets;
    std::string error;
    ASSERT_TRUE(platform::LoadHierarchyFromX(path, allocator, &root, &sets, &error)) << error;
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->name, "Root");
    EXPECT_EQ(root->sibling, nullptr);
    platform::Frame* body = root->firstChild;
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->name, "Body");
    ASSERT_NE(body->firstChild, nullptr);
    EXPECT_EQ(body->firstChild->name, "Arm");
    EXPECT_EQ(platform::FindFrame(root, "Arm"), body->firstChild);
    EXPECT_EQ(platform::FindFrame(root, "arm"), nullptr);  // names are case-sensitive

    // The file's rows: translation in the fourth row, the turn as written.
    Matrix4 arm = Matrix4::Zero();
    // With row vectors, row 0 is where the x axis goes: (1, 0, 0) becomes (0, 1, 0), a quarter
    // turn about z. Row 3 moves the arm by (10, 10, 0) from its parent. A transposed matrix would
    // turn the other way and fail here.
    const float rows[4][4] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {10, 10, 0, 1}};
    std::copy(&rows[0][0], &rows[0][0] + 16, &arm.m[0][0]);
    ExpectMatrixNear(body->firstChild->transformation, arm);
    EXPECT_EQ(body->transformation.Translation(), Vector3(0, 10, 0));

    platform::DestroyHierarchy(root, allocator);
    EXPECT_EQ(allocator.live, 0);
}

TEST_F(ModelLoader, JoinsTheMeshWithSubsetsMaterialsAndSkin) {
    CountingAllocator allocator;
    platform::Frame* root = nullptr;
    // The animation sets and the error text are optional outputs, and null leaves them out.
    ASSERT_TRUE(platform::LoadHierarchyFromX(path, allocator, &root, nullptr, nullptr));
    ASSERT_EQ(allocator.meshes.size(), 1u);
    const platform::MeshDescription& mesh = allocator.meshes[0];
    EXPECT_TRUE(mesh.mesh.hasNormals);
    ASSERT_EQ(mesh.mesh.subsets.size(), 2u);
    EXPECT_EQ(mesh.mesh.FaceCount(), 2u);
    ASSERT_EQ(mesh.materials.size(), 2u);
    EXPECT_EQ(mesh.materials[0].diffuse, platform::Vector4(1, 0, 0, 1));
    EXPECT_FLOAT_EQ(mesh.materials[0].power, 10.0f);
    EXPECT_EQ(mesh.materials[1].diffuse, platform::Vector4(0, 0, 1, 1));
    // The file's coordinates come back: z stays 0, faces keep their clockwise order.
    for (const platform::Vertex& v : mesh.mesh.vertices) {
        EXPECT_FLOAT_EQ(v.position.z, 0.0f);
        EXPECT_FLOAT_EQ(v.normal.z, -1.0f);
    }
    const auto& i = mesh.mesh.indices;
    const Vector3 a = mesh.mesh.vertices[i[0]].position, b = mesh.mesh.vertices[i[1]].position,
                  c = mesh.mesh.vertices[i[2]].position;
    // For corners (-8, 0), (-8, 12), (8, 12) the edges from the first are (0, 12) and (16, 12), so
    // z is 0 * 12 - 12 * 16 = -192. Swapping two corners would flip the sign.
    EXPECT_LT(glm::cross(b - a, c - a).z, 0.0f);  // clockwise seen from -z

    ASSERT_TRUE(mesh.skinInfo);
    ASSERT_EQ(mesh.skinInfo->BoneCount(), 2u);
    EXPECT_EQ(mesh.skinInfo->bones[0].name, "Body");
    EXPECT_EQ(mesh.skinInfo->bones[1].name, "Arm");
    // The offset takes a vertex from model space into the bone's own space, so it undoes Body's
    // place at (0, 10, 0).
    EXPECT_EQ(mesh.skinInfo->bones[0].offset.Translation(), Vector3(0, -10, 0));
    // The file's vertex 2 (8, 12): 0.5 Body, 0.5 Arm, wherever it landed after the join.
    for (std::uint32_t v = 0; v < mesh.mesh.vertices.size(); ++v) {
        if (mesh.mesh.vertices[v].position == Vector3(8, 12, 0)) {
            // WeightOf takes the bone's index first and the vertex's second; the two halves add up
            // to 1, so the vertex follows both bones equally.
            EXPECT_FLOAT_EQ(mesh.skinInfo->WeightOf(0, v), 0.5f);
            EXPECT_FLOAT_EQ(mesh.skinInfo->WeightOf(1, v), 0.5f);
        }
        if (mesh.mesh.vertices[v].position == Vector3(-8, 0, 0)) {
            EXPECT_FLOAT_EQ(mesh.skinInfo->WeightOf(1, v), 0.0f);
        }
    }
    platform::DestroyHierarchy(root, allocator);
}

// A material's effect instance names its effect file; the rest of the file reads as before.
// Comments, strings and other objects around it do not count.
TEST_F(ModelLoader, AMaterialsEffectInstanceNamesItsEffectFile) {
    // The insertion lands before the first TextureFilename, which belongs to material 0, so
    // material 1 must keep an empty effect name. The commented line comes ahead of the real
    // instance: a reader that ignored comment marks would meet Comment.fx first.
    std::string text = FixtureModelText();
    // After the material's values, before its texture.
    text.insert(text.find("TextureFilename {"),
                "// EffectInstance { \"Comment.fx\"; }\n"
                "EffectInstance {\n\"Glow.fx\";\n"
                "EffectParamFloats {\n\"Power\";\n1;\n2.000000;;\n}\n}\n");
    WriteFile(folder + "Effect.x", text);
    CountingAllocator allocator;
    platform::Frame* root = nullptr;
    ASSERT_TRUE(
        platform::LoadHierarchyFromX(folder + "Effect.x", allocator, &root, nullptr, nullptr));
    ASSERT_EQ(allocator.meshes.size(), 1u);
    const platform::MeshDescription& mesh = allocator.meshes[0];
    ASSERT_EQ(mesh.materials.size(), 2u);
    EXPECT_EQ(mesh.materials[0].effectFileName, "Glow.fx");
    // The texture follows the inserted block, so finding it shows that the reader got past the
    // nested braces of the effect's parameters.
    EXPECT_EQ(mesh.materials[0].textureFileName, "Own.dds");
    EXPECT_EQ(mesh.materials[0].diffuse, platform::Vector4(1, 0, 0, 1));
    EXPECT_EQ(mesh.materials[1].effectFileName, "");
    platform::DestroyHierarchy(root, allocator);
}

// A rotation key holding the frame's own quaternion, read with the engine's quaternion
// formula, must give the frame's own rotation.
TEST_F(ModelLoader, RotationKeysFollowTheEngineQuaternionConvention) {
    CountingAllocator allocator;
    platform::Frame* root = nullptr;
    std::vector<platform::AnimationSet> sets;
    ASSERT_TRUE(platform::LoadHierarchyFromX(path, allocator, &root, &sets, nullptr));
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].name, "Wave");
    EXPECT_DOUBLE_EQ(sets[0].ticksPerSecond, 4800.0);  // the file does not say
    ASSERT_EQ(sets[0].channels.size(), 1u);
    const platform::AnimationChannel& channel = sets[0].channels[0];
    EXPECT_EQ(channel.frameName, "Arm");
    ASSERT_EQ(channel.rotationKeys.size(), 2u);
    // Key times are in ticks: 4800 at 4800 ticks per second is one second into the animation.
    EXPECT_DOUBLE_EQ(channel.rotationKeys[1].time, 4800.0);
    Matrix4 rotation = Matrix4::RotationQuaternion(channel.rotationKeys[0].value);
    Matrix4 frame = platform::FindFrame(root, "Arm")->transformation;
    // The key carries only the turn, while the frame also holds its offset of (10, 10, 0); that is
    // cleared so the two matrices can be compared whole.
    frame.SetTranslation({0, 0, 0});
    ExpectMatrixNear(rotation, frame);
    ASSERT_EQ(channel.positionKeys.size(), 2u);
    EXPECT_EQ(channel.positionKeys[1].value, Vector3(10, 12, 0));
    platform::DestroyHierarchy(root, allocator);
}

TEST_F(ModelLoader, FailuresLeaveNothingAllocated) {
    CountingAllocator allocator;
    // Refusing the mesh fails the load from inside the allocator. Any frame made up to then must
    // be given back by the loader itself, since the caller gets a null root and has nothing to
    // destroy.
    allocator.refuseMeshes = true;
    platform::Frame* root = nullptr;
    std::string error;
    EXPECT_FALSE(platform::LoadHierarchyFromX(path, allocator, &root, nullptr, &error));
    EXPECT_EQ(root, nullptr);
    EXPECT_EQ(allocator.live, 0);
    EXPECT_FALSE(error.empty());

    // Meshes are accepted again so that the next two failures come from the files: one ends inside
    // an unclosed frame, the other does not exist.
    allocator.refuseMeshes = false;
    WriteFile(folder + "Broken.x", std::string("xof 0303txt 0032\nFrame Root {\n"));
    EXPECT_FALSE(
        platform::LoadHierarchyFromX(folder + "Broken.x", allocator, &root, nullptr, &error));
    EXPECT_FALSE(
        platform::LoadHierarchyFromX(folder + "Missing.x", allocator, &root, nullptr, &error));
    EXPECT_EQ(allocator.live, 0);
}

TEST_F(ModelLoader, HierarchyAllocatorAddsDefaultMaterialAndNormals) {
    WriteFile(folder + "Bare.x", FixtureModelWithoutMaterialsOrNormals());
    CMeshHierarchy allocator(folder + "Bare.x");
    platform::Frame* root = nullptr;
    ASSERT_TRUE(
        platform::LoadHierarchyFromX(folder + "Bare.x", allocator, &root, nullptr, nullptr));
    // The downcast holds because CMeshHierarchy made this container. A tree built by
    // CountingAllocator has plain MeshContainerBase objects, for which the same cast would be
    // invalid.
    auto* container = static_cast<MeshContainer*>(platform::FindFrame(root, "Body")->meshContainer);
    ASSERT_NE(container, nullptr);
    ASSERT_EQ(container->materials.size(), 1u);
    EXPECT_EQ(container->materials[0].diffuse, platform::Vector4(0.5f, 0.5f, 0.5f, 0.0f));
    EXPECT_EQ(container->materials[0].specular, platform::Vector4(0.5f, 0.5f, 0.5f, 0.0f));
    EXPECT_EQ(container->materials[0].power, 0.0f);
    for (const platform::Vertex& v : container->mesh.vertices) {
        EXPECT_NEAR(v.normal.z, -1.0f, 1e-5f);  // toward the viewer of the clockwise face
    }
    platform::DestroyHierarchy(root, allocator);
}

TEST(MeshData, IntersectFindsTheNearestFaceFromEitherSide) {
    platform::MeshData mesh;
    // Two parallel quads' first triangles at z = 0 and z = 5.
    for (float z : {5.0f, 0.0f}) {
        for (Vector3 p : {Vector3(-1, -1, z), Vector3(-1, 1, z), Vector3(1, 1, z)}) {
            mesh.vertices.push_back({p, {}, {}});
        }
    }
    // Face 0 lies at z = 5 and face 1 at z = 0, so the first ray, starting at z = -10, must prefer
    // the later face at distance 10 over the earlier one at 15.
    mesh.indices = {0, 1, 2, 3, 4, 5};
    platform::RayHit hit;
    ASSERT_TRUE(platform::Intersect(mesh, {-0.5f, 0.5f, -10}, {0, 0, 1}, &hit));
    EXPECT_EQ(hit.face, 1u);
    EXPECT_FLOAT_EQ(hit.distance, 10.0f);
    ASSERT_TRUE(platform::Intersect(mesh, {-0.5f, 0.5f, 10}, {0, 0, -1}, &hit));
    EXPECT_EQ(hit.face, 0u);
    // The triangles cover only the half of the square where y is at least x, so (0.5, -0.5) misses
    // both. The last ray starts at z = 10 and points away: faces behind the origin do not count.
    EXPECT_FALSE(platform::Intersect(mesh, {0.5f, -0.5f, -10}, {0, 0, 1}, &hit));
    EXPECT_FALSE(platform::Intersect(mesh, {-0.5f, 0.5f, 10}, {0, 0, 1}, &hit));
}

TEST(MeshData, BoundingSphereIsCentredOnTheMeanPoint) {
    platform::BoundingSphere sphere;
    EXPECT_FALSE(platform::ComputeBoundingSphere(std::vector<Vector3>{}, &sphere));
    ASSERT_TRUE(platform::ComputeBoundingSphere(
        std::vector<Vector3>{{0, 0, 0}, {2, 0, 0}, {0, 0, 0}, {2, 0, 0}, {1, 3, 0}}, &sphere));
    // Repeated points count each time: x is (0 + 2 + 0 + 2 + 1) / 5 = 1 and y is 3 / 5 = 0.6. The
    // farthest point, (1, 3, 0), is 2.4 away and sets the radius.
    EXPECT_EQ(sphere.center, Vector3(1, 0.6f, 0));
    EXPECT_FLOAT_EQ(sphere.radius, 2.4f);
}

TEST_F(ModelLoader, AnimatedMeshPosesAndSkinsTheLoadPose) {
    AnimatedMesh mesh;
    ASSERT_TRUE(mesh.LoadMeshHierarchy(NarrowToWide(path)));
    ASSERT_NE(mesh.FirstContainer(), nullptr);
    MeshFrame* arm = mesh.FindFrame("Arm");
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(arm->parent, mesh.FindFrame("Body"));
    EXPECT_EQ(arm->skinBone, 1);
    // Root is not among the skin's two bones, yet it reads 0, which is also Body's index. A 0 here
    // does not by itself identify Body's frame.
    EXPECT_EQ(mesh.RootFrame()->skinBone, 0);
    // Arm's own offset (10, 10, 0) added to Body's (0, 10, 0); Root adds nothing.
    EXPECT_EQ(arm->combined.Translation(), Vector3(10, 20, 0));
    // The animation's first key, written at load, is the bind pose up to rounding.
    ExpectMatrixNear(arm->bindPose, arm->transformation);
    EXPECT_NE(mesh.modelFileTime, 0u);
    EXPECT_EQ(mesh.boneMatrices.size(), 2u);
    EXPECT_EQ(mesh.animationSets.size(), 1u);
    // The physics pose of the root's children drops their own offset.
    EXPECT_EQ(mesh.FindFrame("Body")->physicsCombined.Translation(), Vector3(0, 0, 0));

    // At the bind pose the skinned copy is the mesh; placed, it moves with the root.
    MeshContainer* container = mesh.FirstContainer();
    ASSERT_TRUE(container->skinnedMesh);
    for (std::size_t v = 0; v < container->mesh.vertices.size(); ++v) {
        EXPECT_NEAR(glm::length(container->skinnedMesh->vertices[v].position -
                                container->mesh.vertices[v].position),
                    0.0f, 1e-4f);
    }
    EXPECT_NEAR(mesh.boundingSphere.radius, 10.0f, 1e-3f);  // quad corners from (0, 6, 0)
    mesh.SetRootTranslation(100, -50, 7);
    mesh.UpdateTransforms(Matrix4::Identity());
    mesh.UpdateTransforms2(Matrix4::Identity());
    // No time passes, so the animation stays where it is and the root's translation is the only
    // change the skinned vertices should show.
    mesh.Advance(0.0);
    mesh.EnsureSkinned();
    for (std::size_t v = 0; v < container->mesh.vertices.size(); ++v) {
        const Vector3 moved = container->mesh.vertices[v].position + Vector3(100, -50, 7);
        EXPECT_NEAR(glm::length(container->skinnedMesh->vertices[v].position - moved), 0.0f, 1e-3f);
    }
    EXPECT_EQ(mesh.RootLocalMatrix()->Translation(), Vector3(100, -50, 7));
}

TEST(AnimatedMeshLoad, AMissingModelLeavesAnEmptyMeshThatDoesNothing) {
    AnimatedMesh mesh;
    EXPECT_FALSE(mesh.LoadMeshHierarchy(L"/nonexistent/Model.x"));
    EXPECT_EQ(mesh.RootFrame(), nullptr);
    EXPECT_EQ(mesh.FirstContainer(), nullptr);
    // With a null root each of these calls must return without touching the tree; getting to the
    // last check is part of the test.
    mesh.UpdateTransforms(Matrix4::Identity());
    mesh.UpdateTransforms2(Matrix4::Identity());
    mesh.Advance(0.1);
    mesh.Draw();
    EXPECT_EQ(mesh.RootLocalMatrix(), nullptr);
}

}  // namespace

namespace {

// Picking hits the skinned copy, takes the heaviest bone of the face's first vertex and
// climbs to the nearest physical frame.
TEST(AnimatedMeshPick, FindsThePhysicalFrameOfTheBoneUnderTheCursor) {
    const std::string folder = MakeTempFolder("pick");
    WriteFile(folder + "Fixture.x", FixtureModelText());
    Renderer renderer;
    renderer.SetScreenSize(1024, 768);
    renderer.ComputeViewMatrix();
    AnimatedMesh mesh;
    ASSERT_TRUE(mesh.LoadMeshHierarchy(NarrowToWide(folder + "Fixture.x")));
    // Projecting a point of the model gives the pixel to click without fixing the camera's numbers
    // here. The quad spans x from -8 to 8 and y from 0 to 12, so (-5, 9, 0) is well inside it and
    // cutting to whole pixels cannot push the ray off.
    const Vector3 onQuad = renderer.Project({-5, 9, 0});
    const int x = static_cast<int>(onQuad.x), y = static_cast<int>(onQuad.y);
    Vector3 direction;
    float distance = 0;

    EXPECT_EQ(mesh.PickBone(x, y, &direction, &distance), -1);  // no physical frame yet
    // The ray did hit the quad: distance and direction are filled in even though no physical frame
    // was found and the result is -1.
    EXPECT_NEAR(distance, 1000.0f, 1.0f);
    EXPECT_GT(direction.z, 0.99f);

    mesh.RootFrame()->physical = 1;
    mesh.RootFrame()->physicsBoneIndex = 7;
    // The result is the frame's physicsBoneIndex, not its place in the skin. Body is not physical
    // yet, so the climb goes on to Root and gives 7; once Body is marked it stops there with 3.
    EXPECT_EQ(mesh.PickBone(x, y, &direction, &distance), 7);  // Body's nearest physical parent
    MeshFrame* body = mesh.FindFrame("Body");
    body->physical = 1;
    body->physicsBoneIndex = 3;
    EXPECT_EQ(mesh.PickBone(x, y, &direction, &distance), 3);
    EXPECT_EQ(mesh.PickBone(900, 100, &direction, &distance), -1);  // beside the quad
    std::filesystem::remove_all(folder);
}

}  // namespace
