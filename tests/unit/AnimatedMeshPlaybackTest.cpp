#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "characters/AnimatedMesh.h"
#include "characters/AnimationSegment.h"
#include "engine/StringHelpers.h"
#include "tests/support/RenderFixtures.h"

namespace {

using platform::Matrix4;
using platform::Vector3;

class AnimatedMeshPlayback : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string folder = MakeTempFolder("AnimatedMeshPlayback");
        WriteFile(folder + "Quad.x", FixtureModelText());
        ASSERT_TRUE(mesh.LoadMeshHierarchy(NarrowToWide(folder + "Quad.x")));
        ASSERT_TRUE(mesh.controller);
        segment.startTime = 0.0;
        segment.endTime = 1.0;
    }
    // One frame as the character runs it.
    void Frame(double dt) {
        mesh.UpdateTransforms(Matrix4::Identity());
        mesh.UpdateTransforms2(Matrix4::Identity());
        mesh.Advance(dt);
    }

    AnimatedMesh mesh;
    AnimationSegment segment;
};

// The arm's keys move it from (10, 10, 0) to (10, 12, 0) over the second, turning it.
TEST_F(AnimatedMeshPlayback, SkinnedVerticesFollowTheirAnimatedBones) {
    EXPECT_DOUBLE_EQ(mesh.GetPeriod(), 1.0);
    MeshFrame* arm = mesh.FindFrame("Arm");
    MeshContainer* container = mesh.FirstContainer();
    const platform::SkinInfo& skin = *container->skinInfo;
    const std::size_t armBone = skin.bones[0].name == "Arm" ? 0 : 1;
    ASSERT_EQ(skin.bones[armBone].name, "Arm");

    mesh.controller->SetTrackPosition(0, 0.5);
    Frame(0.0);  // the controller writes the pose of 0.5 s
    Frame(0.0);  // which this frame's passes and skinning use
    EXPECT_NEAR(arm->transformation.Translation().y, 11.0f, 1e-4);
    mesh.EnsureSkinned();
    int moved = 0;
    for (std::uint32_t v = 0; v < container->mesh.vertices.size(); ++v) {
        const Vector3 bind = container->mesh.vertices[v].position;
        Vector3 expected(0.0f);
        for (std::size_t bone = 0; bone < skin.BoneCount(); ++bone) {
            const MeshFrame* frame = mesh.FindFrame(skin.bones[bone].name);
            expected +=
                skin.WeightOf(bone, v) *
                platform::TransformCoord(bind, container->boneOffsets[bone] * frame->combined);
        }
        const Vector3 skinned = container->skinnedMesh->vertices[v].position;
        EXPECT_NEAR(glm::length(skinned - expected), 0.0f, 1e-3f) << v;
        if (skin.WeightOf(armBone, v) > 0.0f && glm::length(skinned - bind) > 0.5f) ++moved;
    }
    EXPECT_GT(moved, 0);
}

TEST_F(AnimatedMeshPlayback, SegmentStartsOnTheOtherTrackAndAChainedStartWaitsForTheBlend) {
    ASSERT_TRUE(mesh.PlaySegment(true, &segment, false, 0.25, 0.5));
    EXPECT_EQ(mesh.currentTrack, 1);
    EXPECT_EQ(mesh.currentSegment, &segment);
    Frame(0.25);
    // Halfway through the blend both tracks count the same.
    EXPECT_FLOAT_EQ(mesh.controller->GetTrackDescription(0).weight, 0.5f);
    EXPECT_FLOAT_EQ(mesh.controller->GetTrackDescription(1).weight, 1.0f);

    AnimationSegment next;
    next.endTime = 1.0;
    EXPECT_FALSE(mesh.PlaySegment(false, &next, false, 0.0, 0.5));
    EXPECT_EQ(mesh.currentTrack, 1);
    EXPECT_EQ(mesh.currentSegment, &segment);
    // Declined: the track still blending in (the other one from the current) fades out
    // over 0.8 s instead.
    Frame(0.8);
    EXPECT_FALSE(mesh.controller->GetTrackDescription(0).enabled);

    Frame(0.1);
    ASSERT_TRUE(mesh.PlaySegment(false, &next, false, 0.0, 0.5));
    EXPECT_EQ(mesh.currentTrack, 0);
    Frame(0.25);
    // A track that had faded out blends back in from nothing.
    EXPECT_FLOAT_EQ(mesh.controller->GetTrackDescription(0).weight, 0.5f);
    EXPECT_FLOAT_EQ(mesh.controller->GetTrackDescription(1).weight, 0.5f);
    Frame(0.25);
    EXPECT_FALSE(mesh.controller->GetTrackDescription(1).enabled);
    EXPECT_FLOAT_EQ(mesh.controller->GetTrackDescription(0).weight, 1.0f);

    AnimationSegment foreign;
    foreign.animationSet = 3;
    EXPECT_FALSE(mesh.PlaySegment(true, &foreign, false, 0.0, 0.5));
}

TEST_F(AnimatedMeshPlayback, ImportedSetsPlayAndGoAgainAtTheReset) {
    const std::string folder = MakeTempFolder("AnimatedMeshImport");
    WriteFile(folder + "Emo.x", FixtureModelText());
    WriteFile(folder + "Still.x", FixtureModelWithoutMaterialsOrNormals());
    EXPECT_EQ(mesh.ImportAnimationSets(NarrowToWide(folder + "Emo.x")), 1);
    EXPECT_EQ(mesh.ImportAnimationSets(NarrowToWide(folder + "Missing.x")), -1);
    AnimationSegment emo;
    emo.animationSet = 1;
    emo.endTime = 1.0;
    emo.attachments = {{"EmoProp", 0.25, 0.0}};  // still to come at the reset
    Attachment* prop = mesh.AddAttachment("Arm", "EmoProp", folder + "Emo.x", {}, {}, 1.0f, false);
    Attachment* kept = mesh.AddAttachment("Arm", "EmoProp", folder + "Emo.x", {}, {}, 1.0f, true);
    ASSERT_TRUE(mesh.PlaySegment(true, &emo, false, 0.5, 0.33));
    const int emoTrack = mesh.currentTrack, ownTrack = 1 - emoTrack;
    EXPECT_EQ(mesh.controller->GetTrackDescription(emoTrack).animationSet, 1);
    // The model's own set still blends out on the other track.
    ASSERT_EQ(mesh.controller->GetTrackDescription(ownTrack).animationSet, 0);
    ASSERT_TRUE(mesh.controller->GetTrackDescription(ownTrack).enabled);
    ASSERT_EQ(mesh.attachmentEvents.size(), 1u);
    EXPECT_EQ(mesh.attachmentEvents[0].attachment, prop);

    mesh.ResetAnimations();
    EXPECT_EQ(mesh.controller->AnimationSetCount(), 1);
    EXPECT_FALSE(mesh.controller->GetTrackDescription(emoTrack).enabled);
    // The model's own set plays on: the figure does not stop at a rebuild of the emos.
    EXPECT_TRUE(mesh.controller->GetTrackDescription(ownTrack).enabled);
    EXPECT_EQ(mesh.FindAttachment("EmoProp"), kept);
    EXPECT_EQ(mesh.FindFrame("Arm")->attachments, std::vector<Attachment*>{kept});
    EXPECT_TRUE(mesh.attachmentEvents.empty());  // none names the attachment that went
    // A segment of a set that is gone is refused.
    EXPECT_FALSE(mesh.PlaySegment(true, &emo, false, 0.0, 0.33));
    Frame(0.1);
}

TEST(AnimatedMeshWithoutModel, PlaysNothing) {
    AnimatedMesh mesh;
    AnimationSegment segment;
    EXPECT_FALSE(mesh.PlaySegment(true, &segment, false, 0.0, 0.33));
    EXPECT_DOUBLE_EQ(mesh.GetPeriod(), 0.0);
    mesh.Advance(0.1);
    mesh.RestartAnimation();
}

}  // namespace
