/*
 * Checks the props a character carries, from the XML that describes them to their place on a bone
 * and the times they show. The first tests call the matrix and file functions directly. The others
 * build a small character folder, load its mesh, which reads the attachments along with the model,
 * and then play segments and step frames by hand to see when each prop appears, hides and follows
 * its bone.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "characters/AnimatedMesh.h"
#include "characters/AnimationSegment.h"
#include "characters/Attachment.h"
#include "engine/StringHelpers.h"
#include "tests/support/RenderFixtures.h"

namespace {

using platform::Matrix4;
using platform::Vector3;

void ExpectNear(const Vector3& a, const Vector3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4);
    EXPECT_NEAR(a.y, b.y, 1e-4);
    EXPECT_NEAR(a.z, b.z, 1e-4);
}

// The last case tells the order apart: the offset (1, 0, 0) turns to (0, 0, -1) and doubles to (0,
// 0, -2). Were the offset applied last, the origin would land on (1, 0, 0).
TEST(Attachment, LocalMatrixMovesThenRotatesThenScales) {
    const float quarter = 1.5707963f;
    // A pitch turns y into z; a yaw turns x into -z.
    ExpectNear(platform::TransformCoord({0, 1, 0}, AttachmentLocalMatrix({}, {quarter, 0, 0}, 1)),
               {0, 0, 1});
    ExpectNear(platform::TransformCoord({1, 0, 0}, AttachmentLocalMatrix({}, {0, quarter, 0}, 1)),
               {0, 0, -1});
    // The offset is turned and doubled with the rest.
    ExpectNear(
        platform::TransformCoord({0, 0, 0}, AttachmentLocalMatrix({1, 0, 0}, {0, quarter, 0}, 2)),
        {0, 0, -2});
}

TEST(Attachment, FileListsEveryElementFromTheFirstObjectOn) {
    const std::string folder = MakeTempFolder("Attachments");
    // The element before the first object is skipped; after it the element's name no longer
    // matters, so the prop and the empty object count too. Missing coordinates read as 0 and a
    // missing scale as 1, and angles are given in degrees: 90 becomes 1.5707963.
    WriteFile(folder + "a.xml",
              "<any><first/><object name=\"Hat\" mesh=\"Hat.x\" bone=\"Head\">"
              "<position x=\"1\" z=\"3\"/><rotation y=\"90\"/><scale value=\"2\"/></object>"
              "<prop name=\"Cane\"/><object/></any>");
    const std::vector<AttachmentDescription> read = ReadAttachmentsXml(folder + "a.xml");
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].bone, "Head");
    EXPECT_EQ(read[0].mesh, "Hat.x");
    ExpectNear(read[0].position, {1, 0, 3});
    EXPECT_NEAR(read[0].rotation.y, 1.5707963f, 1e-6);
    EXPECT_FLOAT_EQ(read[0].scale, 2.0f);
    EXPECT_EQ(read[1].name, "Cane");
    EXPECT_FLOAT_EQ(read[2].scale, 1.0f);
    EXPECT_TRUE(read[2].name.empty());

    // With no object at all, or with XML that breaks off, the list is empty.
    WriteFile(folder + "b.xml", "<attachments><thing name=\"x\"/></attachments>");
    EXPECT_TRUE(ReadAttachmentsXml(folder + "b.xml").empty());
    WriteFile(folder + "c.xml", "<attachments><object");
    EXPECT_TRUE(ReadAttachmentsXml(folder + "c.xml").empty());
}

// A character folder with the test quad as model and as prop, the prop hung on "Arm".
class AttachedProp : public ::testing::Test {
  protected:
    // The files have to be in place before the mesh is loaded, since loading also reads the
    // attachments. "Lost" names a mesh and a bone that don't exist, to show that such an entry is
    // kept in the list.
    void SetUp() override {
        const std::string folder = MakeTempFolder("AttachedProp");
        for (const char* sub : {"Model", "XML", "Attachments"})
            std::filesystem::create_directories(folder + sub);
        WriteFile(folder + "Model/Quad.x", FixtureModelText());
        WriteFile(folder + "Attachments/Prop.x", FixtureModelText());
        WriteFile(folder + "XML/Attachments.xml",
                  "<attachments><object name=\"Prop\" mesh=\"Prop.x\" bone=\"Arm\">"
                  "<position x=\"0\" y=\"2\" z=\"0\"/></object>"
                  "<object name=\"Lost\" mesh=\"Nothing.x\" bone=\"NoBone\"/></attachments>");
        ASSERT_TRUE(mesh.LoadMeshHierarchy(NarrowToWide(folder + "Model/Quad.x")));
    }
    // One frame: both transform passes, then time moves on by `dt`. Segment times are reached by
    // adding up the frames, as in 0.25 + 0.25 + 0.5 = 1.
    void Frame(double dt) {
        mesh.UpdateTransforms(Matrix4::Identity());
        mesh.UpdateTransforms2(Matrix4::Identity());
        mesh.Advance(dt);
    }

    AnimatedMesh mesh;
};

TEST_F(AttachedProp, HangsOnItsBoneAndFollowsItsPhysicsPose) {
    ASSERT_EQ(mesh.attachments.size(), 2u);
    Attachment* prop = mesh.FindAttachment("Prop");
    ASSERT_NE(prop, nullptr);
    EXPECT_TRUE(prop->permanent);
    EXPECT_TRUE(prop->visible);  // the first one shows until a segment starts
    ASSERT_NE(prop->rootFrame, nullptr);
    MeshFrame* arm = mesh.FindFrame("Arm");
    ASSERT_EQ(arm->attachments, std::vector<Attachment*>{prop});

    Attachment* lost = mesh.FindAttachment("Lost");
    EXPECT_EQ(lost->rootFrame, nullptr);
    EXPECT_FALSE(lost->visible);

    Frame(0.0);
    // Taken after the frame, which updates the bone's matrix. The prop's own offset comes first
    // and the bone's physics pose second, so the offset of 2 along y turns with the bone.
    const Matrix4 expected = Matrix4::Translation(0, 2, 0) * arm->physicsCombined;
    EXPECT_EQ(prop->worldMatrix, expected);
    EXPECT_EQ(prop->rootFrame->combined, prop->rootFrame->transformation * expected);
}

TEST_F(AttachedProp, SegmentsShowAndHideItOnTime) {
    // A segment that lists no attachments hides the prop that showed after loading.
    AnimationSegment plain;
    plain.endTime = 1.0;
    ASSERT_TRUE(mesh.PlaySegment(true, &plain, false, 0.0, 0.33));
    EXPECT_FALSE(mesh.FindAttachment("Prop")->visible);

    AnimationSegment showing;
    showing.endTime = 1.0;
    // Show and hide times count from the segment's start. A hide time of 0 does not hide, so
    // "Lost" stays visible, and the name no attachment has is passed over.
    showing.attachments = {{"Prop", 0.5, 1.0}, {"Unknown", 0.0, 0.0}, {"Lost", 0.0, 0.0}};
    ASSERT_TRUE(mesh.PlaySegment(true, &showing, false, 0.0, 0.33));
    Frame(0.25);
    EXPECT_FALSE(mesh.FindAttachment("Prop")->visible);
    EXPECT_TRUE(mesh.FindAttachment("Lost")->visible);  // shown, though it hangs nowhere
    Frame(0.25);                                        // due exactly now
    EXPECT_TRUE(mesh.FindAttachment("Prop")->visible);
    Frame(0.5);
    EXPECT_FALSE(mesh.FindAttachment("Prop")->visible);
    // Both events of the prop have been used up by now; one left behind could act on a later
    // segment.
    EXPECT_TRUE(mesh.attachmentEvents.empty());
}

// A segment that shows its attachment from its start, started again and again (a loop, a
// key): the attachment is shown right away, before any frame is drawn, and at every repeat.
TEST_F(AttachedProp, WhatASegmentShowsFromItsStartNeverLeavesAFrameAtARestart) {
    AnimationSegment wearing;
    wearing.endTime = 1.0;
    wearing.attachments = {{"Prop", 0.0, 0.0}};
    Attachment* prop = mesh.FindAttachment("Prop");
    for (int start = 1; start <= 3; ++start) {
        // The second and third starts come 0.5 s into the one-second segment. Visibility is
        // checked before the next frame, so starting the segment has to show the prop itself.
        ASSERT_TRUE(mesh.PlaySegment(true, &wearing, false, 0.0, 0.33));
        EXPECT_TRUE(prop->visible) << "start " << start;
        Frame(0.5);
        EXPECT_TRUE(prop->visible) << "start " << start;
    }
}

}  // namespace
