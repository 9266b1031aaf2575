/*
 * Exercises a character's ragdoll from reading its description to simulation, obstacles, hit
 * sounds and mouse grabbing. The fixture builds the objects the ragdoll reaches through
 * singletons, then the character; a test places the character, creates a Ragdoll from an XML file
 * and steps it frame by frame. Up to Activate or a mouse grab the animated pose drives the bodies;
 * after that the physics world does, and the character's position follows the root body. Tests set
 * and read the objects' members directly, so mouse and contact input can be fed in by hand. Some
 * tests use the ragdoll the character owns instead of the fixture's.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <limits>
#include <ostream>

#include "characters/AnimatedMesh.h"
#include "characters/Character.h"
#include "characters/MeshFrame.h"
#include "characters/MouseData.h"
#include "characters/ObstacleLink.h"
#include "characters/Ragdoll.h"
#include "characters/RagdollGeometry.h"
#include "engine/DebugLog.h"
#include "engine/DesktopEngine.h"
#include "engine/Renderer.h"
#include "engine/SoundManager.h"
#include "engine/StringHelpers.h"
#include "tests/support/SoundTestSupport.h"

namespace {

using platform::Vector3;

// Fixed frame length, also given to the engine as its animation step, so frame counts in the tests
// convert directly to time: 300 frames are 5 s.
constexpr float kStep = 1.0f / 60.0f;

// Builds the path from the executable's folder, so the result does not depend on the working
// directory, which one test changes. GetExeDirectoryA has to end in a separator, because none is
// added here.
std::string CharacterFile(const std::string& name, const std::string& file) {
    return GetExeDirectoryA() + "Glimmerons/" + name + "/" + file;
}

// World y of the body's lowest point, for spheres and boxes; any other shape is measured as a box.
// A sphere's size.x is its diameter. Row 3 of the matrix holds the position and rows 0 to 2 the
// box's own axes. An upright 2 x 4 x 2 box reaches 2 below its centre, and 1 when rolled 90
// degrees about z.
float Lowest(const platform::RigidBody& body) {
    const platform::Matrix4 m = body.WorldTransform();
    const platform::PhysicsShape& shape = body.Shape();
    if (shape.kind == platform::ShapeKind::kSphere) return m.m[3][1] - shape.size.x * 0.5f;
    // Half the box's extent along world y.
    float reach = 0.0f;
    // An axis may point up or down, so its y part counts by magnitude; with signs kept, opposite
    // axes would cancel and the reach come out too short.
    for (int axis = 0; axis < 3; ++axis) reach += std::fabs(m.m[axis][1]) * shape.size[axis] * 0.5f;
    return m.m[3][1] - reach;
}

// One character (Pip) with everything the ragdoll reaches through the singletons: renderer
// coordinates of a 1024 x 768 screen, the engine's frame step, the mouse and a sound manager
// on a loopback output.
class RagdollTest : public ::testing::Test {
  protected:
    // The order matters: the log is opened first so that Log can read what the later steps write,
    // and the character comes last because it needs the singletons above it.
    void SetUp() override {
        OpenDebugLogAt(folder.path() + "debugLog.txt");
        renderer = std::make_unique<Renderer>();
        renderer->SetScreenSize(1024, 768);
        renderer->ComputeViewMatrix();
        engine = std::make_unique<DesktopEngine>(nullptr);
        engine->animationStep = kStep;
        mouse = std::make_unique<MouseData>();
        sound = std::make_unique<SoundManager>(
            []() -> std::unique_ptr<platform::AudioDevice> {
                return platform::LoopbackAudioDevice::Open();
            },
            GetExeDirectoryW() + L"Sound/");
        sound->Init();
        character = std::make_unique<Character>(
            NarrowToWide(CharacterFile(name, "Model/" + name + ".x")), L"",
            NarrowToWide(CharacterFile(name, "XML/Ragdoll.xml")), 0.0f, 0.0f, 0.0f);
        // A fatal failure here keeps gtest from running the test body, so tests use the mesh
        // without checking it again. When a test calls SetUp itself, the failure merely returns
        // from SetUp.
        ASSERT_NE(character->mesh->RootFrame(), nullptr);
    }
    // The ragdoll was built on a raw pointer to the character, so it is released first. The other
    // objects go later, with the fixture's members.
    void TearDown() override {
        ragdoll.reset();
        character.reset();
        CloseDebugLog();
    }

    std::string Log() const { return ReadFileText(folder.path() + "debugLog.txt"); }

    // The character's own description, copied so that nothing of the build is changed.
    void MakeRagdoll(const Vector3& at = {0.0f, 5.0f, -30.0f}) {
        const std::string path = folder.path() + "Ragdoll.xml";
        // The folder stays the same when a test rebuilds the fixture for another character, so the
        // earlier copy has to be replaced; without overwrite_existing copy_file would throw.
        std::filesystem::copy_file(CharacterFile(name, "XML/Ragdoll.xml"), path,
                                   std::filesystem::copy_options::overwrite_existing);
        MakeRagdollFrom(path, at);
    }
    // Places and poses the character before constructing the Ragdoll, so the mesh frames already
    // stand at the wanted spot when the constructor runs. Tests that build a second ragdoll reset
    // the first beforehand, because make_unique finishes before the old object is released.
    void MakeRagdollFrom(const std::string& path, const Vector3& at = {0.0f, 5.0f, -30.0f}) {
        character->position = at;
        Pose();
        ragdoll = std::make_unique<Ragdoll>(character.get(), NarrowToWide(path));
    }
    // Moves the mesh root to the character's current position and recomputes the frames from it.
    // Changing character->position has no effect on the frames until this runs.
    void Pose() {
        character->mesh->SetRootTranslation(character->position.x, character->position.y,
                                            character->position.z);
        character->mesh->UpdateTransforms(renderer->world);
    }
    // One frame as the engine runs it: the world's advance while the physics is on, then the
    // pre-step, the animated pass and the post-step.
    void Frame() {
        // PreStep can switch the physics on, as a mouse grab does; the first advance of the world
        // then comes one frame later.
        if (character->physicsOn) ragdoll->StepWorld(kStep);
        ragdoll->PreStep();
        Pose();
        ragdoll->PostStep();
        character->mesh->UpdateTransforms2(renderer->world);
    }
    // Runs the time divided by the step, rounded up, give or take a frame from float rounding: 3 s
    // is about 180 frames.
    void Run(float seconds) {
        for (float t = 0.0f; t < seconds; t += kStep) Frame();
    }
    float FloorTop() const { return ragdoll->environment[kFloorBody]->Position().y + 7.5f; }

    // Picks whose files SetUp and MakeRagdoll load. To change it in a test, assign it and then
    // call TearDown and SetUp.
    std::string name = "Pip";
    // Members are destroyed in reverse order of declaration, so the folder outlives everything
    // that may still use files in it.
    TempFolder folder;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<DesktopEngine> engine;
    std::unique_ptr<MouseData> mouse;
    std::unique_ptr<SoundManager> sound;
    std::unique_ptr<Character> character;
    std::unique_ptr<Ragdoll> ragdoll;
};

// ---- the description file ----

TEST_F(RagdollTest, ReadsEachCharactersDescriptionAndLeavesTheFileAlone) {
    // The loop variable hides the fixture's character member, so the loop body works through name
    // and the helper methods.
    for (const std::string character : {"Pip", "Bramble", "Nova"}) {
        SCOPED_TRACE(character);
        name = character;
        // The framework has already run SetUp for Pip, so even the first pass starts by taking
        // that fixture down.
        TearDown();
        SetUp();
        MakeRagdoll();
        const std::string path = folder.path() + "Ragdoll.xml";
        const std::string before = ReadFileText(path);
        EXPECT_EQ(ragdoll->physBones.size(), 12u);
        EXPECT_EQ(ragdoll->nonPhysBones.size(), 5u);
        // Twelve bodies hung together as one tree need eleven joints.
        EXPECT_EQ(ragdoll->joints.size(), 11u);
        EXPECT_EQ(ragdoll->physBones[0].frame->name, "Hips");
        EXPECT_EQ(ragdoll->physBones[3].shape, kBoneSphere);
        if (name == "Pip") {
            // The file gives angles in degrees and the ragdoll keeps radians: -35 degrees becomes
            // about -0.611.
            EXPECT_NEAR(ragdoll->physBones[4].zRotation, -35.0f * 0.017453292f, 1e-5f);
        }
        for (std::size_t i = 0; i < ragdoll->physBones.size(); ++i) {
            EXPECT_TRUE(ragdoll->physBones[i].frame->physical);
            // The frame points back at its own entry in physBones, and bodies uses the same index.
            // Picking depends on this, since the picked bone is used directly as an index into
            // bodies.
            EXPECT_EQ(ragdoll->physBones[i].frame->physicsBoneIndex, static_cast<int>(i));
            EXPECT_NE(ragdoll->bodies[i], nullptr);
        }
        EXPECT_EQ(ragdoll->simulator->RigidBodyCount(), 12u);
        // The number of animated bodies with no obstacle present. The obstacle tests count from
        // it: one region more makes 7.
        EXPECT_EQ(ragdoll->simulator->AnimatedBodyCount(), 6u);
        EXPECT_EQ(ReadFileText(path), before);
    }
}

// One row of the table: the complete text of a file and how many physical bones, helper bones and
// joints must survive reading it.
struct BrokenFile {
    const char* what;
    const char* text;
    std::size_t physical;
    std::size_t helpers;
    std::size_t joints;
};
// gtest finds this overload by argument-dependent lookup, so it has to stay in the struct's
// namespace; without it a failing row is printed as raw bytes instead of its description.
void PrintTo(const BrokenFile& c, std::ostream* out) { *out << c.what; }

// Two neighbouring bones without the enclosing bones element, which the user of the string has to
// add. Smoothing and geometry are left out on purpose of the defaults check.
constexpr const char* kTwoBones =
    R"(<bone name="Hips" type="ragdoll"><size x="2" y="2" z="2"/></bone>)"
    R"(<bone name="Spine" type="ragdoll"><position x="0" y="2" z="0"/></bone>)";

// Inherits the whole fixture, so each row of the table gets a fresh folder and character.
class RagdollBrokenFile : public RagdollTest, public ::testing::WithParamInterface<BrokenFile> {};

TEST_P(RagdollBrokenFile, IsReadAsFarAsItIsSound) {
    const BrokenFile& file = GetParam();
    const std::string path = folder.path() + "Broken.xml";
    WriteFileBytes(path, file.text);
    MakeRagdollFrom(path);
    EXPECT_EQ(ragdoll->physBones.size(), file.physical);
    EXPECT_EQ(ragdoll->nonPhysBones.size(), file.helpers);
    EXPECT_EQ(ragdoll->joints.size(), file.joints);
    EXPECT_EQ(ReadFileText(path), file.text) << "a named file is never rewritten";
    // Whatever was read must simulate.
    ragdoll->Activate();
    // Rows that leave no bones at all pass through here too, so activating and stepping must cope
    // with empty lists.
    Run(0.2f);
}

// The numbers are physical bones, helpers and joints. A bone is physical when its type is exactly
// "ragdoll"; otherwise it becomes a helper, as "Ragdoll" and the typeless Neck do. A joint needs
// two different physical bones, so one of the four in the joint row survives. An entry with a bad
// number is dropped alone and its neighbours stay, which leaves one of the five bones in the size
// row.
const BrokenFile kBrokenFiles[] = {
    {"not xml", "this is not a ragdoll", 0, 0, 0},
    {"empty document", "", 0, 0, 0},
    {"unclosed", "<bones><bone name=\"Hips\" type=\"ragdoll\">", 0, 0, 0},
    {"nameless and unknown bones",
     R"(<bones><bone type="ragdoll"/><bone name="" type="ragdoll"/><bone name="Tail" type="ragdoll"/></bones>)",
     0, 0, 0},
    {"letter case counts", R"(<bones><bone name="Hips" type="Ragdoll"/></bones>)", 0, 1, 0},
    {"any element after the first bone is a bone",
     R"(<bones><bone name="Hips" type="ragdoll"/><joints/><thing name="Spine" type="ragdoll"/></bones>)",
     2, 0, 0},
    {"joint to itself, to a helper, to nothing, and a good one",
     R"(<bones><bone name="Hips" type="ragdoll"/><bone name="Spine" type="ragdoll"/><bone name="Neck"/></bones>)"
     R"(<joints><joint bodyA="Hips" bodyB="Hips"/><joint bodyA="Hips" bodyB="Neck"/>)"
     R"(<joint bodyA="Spine"/><joint bodyA="Spine" bodyB="Hips"/></joints>)",
     2, 1, 1},
    {"not-a-number, huge and zero sizes, negative mass",
     R"(<bones><bone name="Hips" type="ragdoll"><size x="nan" y="1" z="1"/></bone>)"
     R"(<bone name="Spine" type="ragdoll"><size x="1e30" y="1" z="1"/></bone>)"
     R"(<bone name="Chest" type="ragdoll"><size x="0" y="1" z="1"/></bone>)"
     R"(<bone name="Head" type="ragdoll" mass="-2"/>)"
     R"(<bone name="Neck" type="ragdoll" geometry="sphere"><size x="1" y="nan" z="nan"/></bone></bones>)",
     1, 0, 0},
    {"the same bone twice",
     R"(<bones><bone name="Hips" type="ragdoll"/><bone name="Hips" type="ragdoll"/></bones>)", 1, 0,
     0},
    {"a joint with a number that is none",
     R"(<bones><bone name="Hips" type="ragdoll"/><bone name="Spine" type="ragdoll"/></bones>)"
     R"(<joints><joint bodyA="Spine" bodyB="Hips" lowerLimit="inf"/></joints>)",
     2, 0, 0},
};

// Test names may hold only letters, digits and underscores, so the descriptions with their spaces
// cannot serve and the index is used. A row inserted in the middle renames those after it.
INSTANTIATE_TEST_SUITE_P(Files, RagdollBrokenFile, ::testing::ValuesIn(kBrokenFiles),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// The parser would recurse itself to death on these.
TEST_F(RagdollTest, DeeplyNestedFileIsRefusedWithALogLine) {
    const std::string path = folder.path() + "Deep.xml";
    std::string text = "<bones><bone name=\"Hips\" type=\"ragdoll\"/>";
    // The closing tag sits inside a quoted attribute value, so it closes nothing and the depth
    // grows to 40000. A count that ignored quotes would see each element closed again and let the
    // file through.
    for (int i = 0; i < 40000; ++i) text += "<a x='</a>'>";
    WriteFileBytes(path, text);
    MakeRagdollFrom(path);
    // The valid Hips bone ahead of the nesting is lost as well: such a file is refused as a whole,
    // not read as far as it goes.
    EXPECT_TRUE(ragdoll->physBones.empty());
    EXPECT_NE(Log().find("nested too deeply"), std::string::npos);

    // Comments, sections and self-closed elements are no nesting.
    text = "<?xml version=\"1.0\" ?><!-- <a><a><a> --><bones><![CDATA[<b><b>]]>";
    // A hundred siblings rather than a hundred levels, so the depth does not grow with their
    // number.
    for (int i = 0; i < 100; ++i) text += "<bone name=\"Hips\" type=\"ragdoll\" />";
    WriteFileBytes(path, text + "</bones>");
    ragdoll.reset();
    MakeRagdollFrom(path);
    // The elements all name Hips and a bone is taken once, so one bone shows that the file was
    // accepted.
    EXPECT_EQ(ragdoll->physBones.size(), 1u);
}

TEST_F(RagdollTest, AbsentValuesKeepTheirDefaults) {
    const std::string path = folder.path() + "Defaults.xml";
    WriteFileBytes(path,
                   std::string("<bones>") + kTwoBones +
                       R"(</bones><joints><joint bodyA="Spine" bodyB="Hips" type="Hinge" )"
                       R"(enableLimit="TRUE" enableTwistLimit="true" upperLimit="30"/></joints>)");
    MakeRagdollFrom(path);
    ASSERT_EQ(ragdoll->physBones.size(), 2u);
    // Neither bone states a smoothing, so this is the default.
    EXPECT_FLOAT_EQ(ragdoll->physBones[1].smoothing, 0.6f);
    EXPECT_EQ(ragdoll->physBones[1].shape, kBoneBox);
    ASSERT_EQ(ragdoll->joints.size(), 1u);
    const JointRecord& joint = ragdoll->joints[0];
    EXPECT_EQ(joint.type, 0);
    // The file says "TRUE", which does not count; the twist limit's lower-case "true" does.
    EXPECT_FALSE(joint.limitEnabled);
    EXPECT_TRUE(joint.twistLimitEnabled);
    // No lower limit is given, so the default of -45 degrees stays. The twist limit below keeps
    // its default of 22.5 degrees, while the stated upper limit of 30 degrees is converted to
    // about 0.524.
    EXPECT_NEAR(joint.lowerLimit, -0.785398f, 1e-5f);
    EXPECT_NEAR(joint.upperLimit, 30.0f * 0.017453292f, 1e-5f);
    EXPECT_NEAR(joint.twistLimit, 0.392699f, 1e-5f);
}

TEST_F(RagdollTest, MissingNamedFileIsCreatedFromTheGeneratedDescription) {
    const std::string path = folder.path() + "New/Ragdoll.xml";
    // A folder of its own, so the listing below sees just what the ragdoll wrote and not the debug
    // log in the parent folder.
    std::filesystem::create_directories(folder.path() + "New");
    MakeRagdollFrom(path);
    ASSERT_TRUE(std::filesystem::exists(path));
    // The counts come from the generated description, so the test asks only for a minimum and for
    // the relation between bones and joints, not for exact numbers.
    const std::size_t generated = ragdoll->physBones.size();
    const std::size_t generatedJoints = ragdoll->joints.size();
    EXPECT_GT(generated, 3u);
    EXPECT_EQ(generatedJoints, generated - 1) << "every physical bone but the first hangs on one";
    for (const auto& entry : std::filesystem::directory_iterator(folder.path() + "New"))
        EXPECT_EQ(entry.path().filename(), "Ragdoll.xml") << "no temporary file is left";

    // The written file reads back as the same description.
    ragdoll.reset();
    MakeRagdollFrom(path);
    EXPECT_EQ(ragdoll->physBones.size(), generated);
    EXPECT_EQ(ragdoll->joints.size(), generatedJoints);
}

TEST_F(RagdollTest, EmptyPathWritesTestXmlIntoTheWorkingDirectory) {
    const std::filesystem::path previous = std::filesystem::current_path();
    // The working directory belongs to the whole process, so it is put back right after the
    // constructor has run and before anything is checked.
    std::filesystem::current_path(folder.path());
    character->position = {0.0f, 5.0f, -30.0f};
    Pose();
    ragdoll = std::make_unique<Ragdoll>(character.get(), L"");
    std::filesystem::current_path(previous);
    EXPECT_TRUE(std::filesystem::exists(folder.path() + "test.xml"));
    EXPECT_FALSE(ragdoll->physBones.empty());
}

// ---- the simulation ----

TEST_F(RagdollTest, DroppedRagdollComesToRestOnTheFloorWithItsJointsInLimits) {
    MakeRagdoll({0.0f, 10.0f, -30.0f});
    // A few animated frames first, so that the bodies are on the character's pose when the physics
    // takes them over.
    Run(0.1f);
    ragdoll->Activate();
    ASSERT_TRUE(character->physicsOn);
    const float floor = FloorTop();

    // Rest orientation of every joint's two bodies, to measure how far each joint turns.
    auto relative = [&](const JointRecord& joint) {
        // Orientation of body A as seen from body B, so a tumble that both share drops out. The
        // physics vectors carry w last, whereas the glm::quat constructor takes it first.
        const platform::Vector4 a = ragdoll->bodies[joint.bodyA]->Rotation();
        const platform::Vector4 b = ragdoll->bodies[joint.bodyB]->Rotation();
        return glm::inverse(glm::quat(b.w, b.x, b.y, b.z)) * glm::quat(a.w, a.x, a.y, a.z);
    };
    std::vector<glm::quat> rest;
    // Taken before the first physics frame and in the order of the joints, so rest[j] belongs to
    // joints[j].
    for (const JointRecord& joint : ragdoll->joints) rest.push_back(relative(joint));
    // A hard spin of the head and arms tests the limits.
    ragdoll->bodies[3]->SetAngularMomentum({400.0f, 0.0f, 400.0f});
    ragdoll->bodies[5]->SetAngularMomentum({0.0f, 0.0f, -60.0f});

    float lowest = std::numeric_limits<float>::max();
    // Starts below any value the loop can produce for ordinary limits, so the first joint measured
    // replaces it.
    float worstExcess = -10.0f;
    for (int frame = 0; frame < 300; ++frame) {
        Frame();
        for (const platform::RigidBody* body : ragdoll->bodies)
            lowest = std::min(lowest, Lowest(*body));
        for (std::size_t j = 0; j < ragdoll->joints.size(); ++j) {
            const JointRecord& joint = ragdoll->joints[j];
            const glm::quat turn = glm::inverse(rest[j]) * relative(joint);
            // A quaternion and its negative are the same rotation, so the magnitude of w gives the
            // shorter turn; min keeps rounding above 1 from making acos return NaN. A w of 0.9659
            // gives 2 x 15 = 30 degrees, 0.524 rad.
            const float angle = 2.0f * std::acos(std::min(1.0f, std::fabs(turn.w)));
            // A generous bound: the wider swing side plus the twist, since the measured angle
            // mixes both. Limits of -45 and 30 degrees with a twist of 22.5 allow 67.5 degrees,
            // about 1.178 rad.
            const float allowed =
                std::max(std::fabs(joint.lowerLimit), joint.upperLimit) + joint.twistLimit;
            worstExcess = std::max(worstExcess, angle - allowed);
        }
    }
    // Covers the whole fall and not just the end, so a body that dips through the floor and comes
    // back is caught too.
    EXPECT_GT(lowest, floor - 0.5f) << "a body went into the floor";
    EXPECT_LT(worstExcess, 0.2f) << "a joint turned past its limits";
    for (const platform::RigidBody* body : ragdoll->bodies) {
        // Bodies may come to lie on one another, so each has to be near the floor rather than
        // touching it.
        EXPECT_LT(Lowest(*body), floor + 8.0f);
        EXPECT_LT(glm::length(body->Velocity()), 2.0f);
    }
    // Under physics the direction is reversed: the character takes its position from body 0.
    EXPECT_NEAR(character->position.x, ragdoll->bodies[0]->Position().x, 1e-4f);
    EXPECT_NEAR(character->position.y, ragdoll->bodies[0]->Position().y, 1e-4f);
}

TEST_F(RagdollTest, AnimationDrivesTheBodiesUntilThePhysicsTakesOver) {
    MakeRagdoll({3.0f, 10.0f, -30.0f});
    Run(1.0f);
    EXPECT_FALSE(character->physicsOn);
    EXPECT_NEAR(ragdoll->bodies[0]->Position().y, 10.0f, 1e-3f)
        << "the root body stays on the character";
    EXPECT_NEAR(ragdoll->bodies[0]->Position().x, 3.0f, 1e-3f);
    // The character stays in one place and Frame makes no call to Advance, so a driven body should
    // show no speed.
    EXPECT_LT(glm::length(ragdoll->bodies[2]->Velocity()), 1e-3f);
}

TEST_F(RagdollTest, WeightlessBodiesFloat) {
    MakeRagdoll({0.0f, 10.0f, -30.0f});
    Run(0.1f);
    // The factor and the gravity vector are separate members. The character's gravity toggle
    // changes both, and so does this test.
    ragdoll->gravityFactor = 0.0f;
    ragdoll->SetGravity(0.0f, 0.0f, 0.0f);
    ragdoll->Activate();
    std::vector<Vector3> start;
    for (const platform::RigidBody* body : ragdoll->bodies) start.push_back(body->Position());
    Run(2.0f);
    // One unit leaves room for the joints to settle. A free fall under the normal 88.2 would cover
    // about 176 units in these 2 s.
    for (std::size_t i = 0; i < start.size(); ++i)
        EXPECT_LT(glm::length(ragdoll->bodies[i]->Position() - start[i]), 1.0f) << i;
}

TEST_F(RagdollTest, ObstacleHoldsTheRagdollUntilItIsMovedAwayOrRemoved) {
    MakeRagdoll({0.0f, 20.0f, -30.0f});
    // Obstacles are placed in screen pixels, so the wanted world point is projected first and its
    // x and y are handed to MoveObstacle.
    const Vector3 screen = renderer->Project({0.0f, 5.0f, -30.0f});
    ObstacleRegion region;
    region.width = 200.0f;  // pixels: about 20 units at this depth
    region.height = 20.0f;
    // The arguments are a key, the regions, whether it is an interface window or a collider, and
    // the sound files. Each region becomes one animated body.
    ragdoll->AddObstacle(40, {region}, true, {});
    ragdoll->AddObstacle(40, {region}, true, {});  // a present key is not added twice
    ASSERT_EQ(ragdoll->simulator->AnimatedBodyCount(), 7u);
    // The first flag shows or hides the obstacle. The tests pass true for the second when the
    // obstacle is being dragged and false when it is simply put in place.
    ragdoll->MoveObstacle(40, {screen.x, screen.y, 0.0f}, true, false);
    // Moving and hiding keep the same body, so this pointer stays usable until RemoveObstacle.
    platform::AnimatedBody* shelf = ragdoll->obstacles[40][0].body;
    EXPECT_NEAR(shelf->Position().y, 5.0f, 0.1f);
    EXPECT_NEAR(shelf->Size().x, 20.0f, 2.0f);
    const float shelfTop = shelf->Position().y + shelf->Size().y * 0.5f;

    Run(0.1f);
    ragdoll->Activate();
    Run(3.0f);
    for (const platform::RigidBody* body : ragdoll->bodies)
        EXPECT_GT(Lowest(*body), shelfTop - 0.5f);

    // Hidden: out of reach, so the ragdoll falls to the floor.
    ragdoll->MoveObstacle(40, {screen.x, screen.y, 0.0f}, false, false);
    // A hidden obstacle is not removed from the world but parked far to the side, ready to be
    // shown again.
    EXPECT_FLOAT_EQ(shelf->Position().x, -10000.0f);
    Run(3.0f);
    EXPECT_LT(ragdoll->bodies[0]->Position().y, shelfTop - 3.0f);

    ragdoll->RemoveObstacle(40);
    // Removing a key that is gone must do nothing; in particular obstacleCount must not drop below
    // zero.
    ragdoll->RemoveObstacle(40);
    EXPECT_EQ(ragdoll->simulator->AnimatedBodyCount(), 6u);
    EXPECT_EQ(ragdoll->obstacleCount, 0);
}

// An interface window's obstacle ends with the window, and a window that outlives the ragdoll
// (a character switched or released first) no longer reaches into it.
TEST_F(RagdollTest, AnObstacleLinkEndsWithItsHolderAndOutlivesItsRagdoll) {
    MakeRagdoll();
    ObstacleRegion region;
    region.width = 50.0f;
    region.height = 50.0f;
    {
        ObstacleLink window;
        window.Attach(ragdoll.get(), 40, {region}, true, {});
        // Attached again under the same key (new screens): it replaces, it is not refused.
        window.Attach(ragdoll.get(), 40, {region}, true, {});
        EXPECT_TRUE(window.Attached());
        EXPECT_EQ(ragdoll->simulator->AnimatedBodyCount(), 7u);
        EXPECT_EQ(ragdoll->obstacleCount, 1);
    }
    // The link went out of scope, and its destructor took the obstacle out of the world.
    EXPECT_EQ(ragdoll->simulator->AnimatedBodyCount(), 6u);
    EXPECT_EQ(ragdoll->obstacleCount, 0);

    // Held by pointer so that it can be destroyed at a chosen moment, after the ragdoll.
    auto window = std::make_unique<ObstacleLink>();
    window->Attach(ragdoll.get(), 41, {region}, false, {});
    const RagdollRef interface(ragdoll.get());
    EXPECT_EQ(interface.Get(), ragdoll.get());
    ragdoll.reset();
    EXPECT_EQ(interface.Get(), nullptr);
    EXPECT_FALSE(window->Attached());
    // With its ragdoll gone the link has nothing to move, so both this call and the destructor
    // below must leave the freed object alone.
    window->Move({100.0f, 100.0f, 0.0f}, true, true);
    window.reset();
}

TEST_F(RagdollTest, RagdollLandsOnAMovedObstacle) {
    MakeRagdoll({0.0f, 25.0f, -30.0f});
    ObstacleRegion region;
    region.width = 200.0f;
    region.height = 20.0f;
    ragdoll->AddObstacle(41, {region}, false, {});
    // Same height and depth as the target, 30 units to the side, so the drag is a sideways one.
    const Vector3 away = renderer->Project({30.0f, 5.0f, -30.0f});
    const Vector3 under = renderer->Project({0.0f, 5.0f, -30.0f});
    ragdoll->MoveObstacle(41, {away.x, away.y, 0.0f}, true, false);
    // Dragged under the character over half a second.
    for (int i = 1; i <= 30; ++i) {
        // Runs from 1/30 to exactly 1, so the last step lands on the target. The physics is still
        // off, and the shelf is in place before the character drops.
        const float t = i / 30.0f;
        ragdoll->MoveObstacle(41, {away.x + (under.x - away.x) * t, under.y, 0.0f}, true, true);
        Frame();
    }
    ragdoll->Activate();
    Run(3.0f);
    platform::AnimatedBody* shelf = ragdoll->obstacles[41][0].body;
    EXPECT_NEAR(shelf->Position().x, 0.0f, 0.5f);
    EXPECT_GT(ragdoll->bodies[0]->Position().y, shelf->Position().y);
}

TEST_F(RagdollTest, CollidersTakeTheirOwnIdsAfterTheInterfaceWindows) {
    MakeRagdoll();
    ObstacleRegion region;
    region.width = 50.0f;
    region.height = 50.0f;
    ragdoll->AddObstacle(1, {region}, true, {});
    ragdoll->AddObstacle(2, {region}, false, {});
    ObstacleRegion round = region;
    round.kind = kRegionCylinder;
    ragdoll->AddObstacle(3, {round, region}, false, {});
    // Interface windows get one fixed id, while colliders are numbered from 7 upward.
    EXPECT_EQ(ragdoll->obstacles[1][0].body->CollisionId(), kCollisionInterface);
    EXPECT_EQ(ragdoll->obstacles[2][0].body->CollisionId(), 7);
    EXPECT_EQ(ragdoll->obstacles[3][0].body->CollisionId(), 8);
    // An id belongs to the obstacle's key and not to a region, so both regions of obstacle 3 carry
    // 8.
    EXPECT_EQ(ragdoll->obstacles[3][1].body->CollisionId(), 8);
    // Counts interface windows and leaves out the two colliders.
    EXPECT_EQ(ragdoll->obstacleCount, 1);
    // A removal frees its id; a later collider never shares one in use.
    ragdoll->RemoveObstacle(2);
    ragdoll->AddObstacle(4, {region}, false, {});
    EXPECT_EQ(ragdoll->obstacles[4][0].body->CollisionId(), 7);
    ragdoll->AddObstacle(5, {region}, false, {});
    // 7 went to obstacle 4 and 8 is still held by obstacle 3, so the next free id is 9.
    EXPECT_EQ(ragdoll->obstacles[5][0].body->CollisionId(), 9);
    ragdoll->RemoveAllObstacles();
    EXPECT_TRUE(ragdoll->obstacles.empty());
    EXPECT_EQ(ragdoll->simulator->AnimatedBodyCount(), 6u);
}

// With gravity on, a window dragged upward throws what lies on it; dragged down it does not.
TEST_F(RagdollTest, WindowDraggedUpThrowsTheRagdollLyingOnIt) {
    MakeRagdoll({0.0f, 20.0f, -30.0f});
    ObstacleRegion region;
    region.width = 300.0f;
    region.height = 20.0f;
    ragdoll->AddObstacle(5, {region}, true, {});
    Vector3 screen = renderer->Project({0.0f, 5.0f, -30.0f});
    ragdoll->MoveObstacle(5, {screen.x, screen.y, 0.0f}, true, false);
    Run(0.1f);
    ragdoll->Activate();
    Run(3.0f);

    // Screen y grows downward, so adding pixels lowers the window.
    screen.y += 20.0f;  // down
    ragdoll->MoveObstacle(5, {screen.x, screen.y, 0.0f}, true, true);
    // Not thrown: nothing is sent upward (a limb may still be settling from the idle pose).
    for (const platform::RigidBody* body : ragdoll->bodies) EXPECT_LT(body->Velocity().y, 20.0f);
    Run(1.0f);

    screen.y -= 40.0f;  // up, about 4 units in one frame
    ragdoll->MoveObstacle(5, {screen.x, screen.y, 0.0f}, true, true);
    // No frame runs in between, so MoveObstacle itself sets the speeds, and on the whole body
    // rather than just the parts that touch. Four units in 1/60 s is 240 units per second, well
    // above the 100 asked for.
    for (const platform::RigidBody* body : ragdoll->bodies) EXPECT_GT(body->Velocity().y, 100.0f);
}

TEST_F(RagdollTest, PressBesideTheCharacterGrabsTheFirstBoneTheCursorReaches) {
    MakeRagdoll({0.0f, 10.0f, -30.0f});
    Run(0.1f);
    character->mesh->Advance(0.0);
    const Vector3 onHips = renderer->Project(ragdoll->bodies[0]->Position());
    const int x = static_cast<int>(onHips.x);
    const int y = static_cast<int>(onHips.y);

    // The button is already down when the cursor comes over the character; the grab happens on
    // reaching a bone, not at the moment of the press.
    mouse->leftDown = true;
    mouse->UpdateAt(character.get(), x - 200, y);
    EXPECT_EQ(mouse->pickedBone, -1);
    EXPECT_EQ(mouse->grabBone, -1);
    mouse->UpdateAt(character.get(), x, y);
    ASSERT_GE(mouse->pickedBone, 0);
    EXPECT_EQ(mouse->grabBone, mouse->pickedBone);
    EXPECT_TRUE(mouse->dragging);
    // Direction and distance together give the hit point in the world. It lies on the bone's
    // surface, not at its centre, hence the wide tolerance.
    const Vector3 hit = renderer->cameraPosition + mouse->pickDirection * mouse->hitDistance;
    EXPECT_LT(glm::length(hit - ragdoll->bodies[mouse->pickedBone]->Position()), 5.0f);

    // The drag grabs the bone under the cursor.
    ragdoll->PreStep();
    EXPECT_EQ(ragdoll->pickedBody, mouse->pickedBone);
}

// ---- hit sounds ----

struct HitCase {
    const char* what;
    Vector3 velocity;  // given to every body once the physics is on
    // Adds a collider under the character. As the first collider it gets id 7, which is also the
    // id of its hit sound.
    bool withShelf;
    // The one sound that must be heard; the other three hit sounds must stay silent.
    SoundId sound;
};
void PrintTo(const HitCase& c, std::ostream* out) { *out << c.what; }

class RagdollHitSound : public RagdollTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(RagdollHitSound, PlaysTheSoundOfWhatWasHit) {
    const HitCase& hit = GetParam();
    // The ground hit comes from the character's own files, so the test loads it itself.
    sound->LoadSound(kSoundGroundHit,
                     NarrowToWide(CharacterFile("Pip", "Sounds/Pip_HitGround.wav")), true);
    MakeRagdoll({0.0f, 20.0f, -30.0f});
    if (hit.withShelf) {
        ObstacleRegion region;
        region.width = 300.0f;
        region.height = 20.0f;
        ragdoll->AddObstacle(9, {region}, false,
                             {WideToNarrow(GetExeDirectoryW()) + "Sound/mouseover.wav"});
        const Vector3 screen = renderer->Project({0.0f, 5.0f, -30.0f});
        ragdoll->MoveObstacle(9, {screen.x, screen.y, 0.0f}, true, false);
    }
    Run(0.1f);
    ragdoll->Activate();
    // Set after Activate, because until then the animated pose drives the bodies.
    for (platform::RigidBody* body : ragdoll->bodies) body->SetVelocity(hit.velocity);
    bool heard = false;
    // Stops at the first frame with the expected sound, within 2 s. Running on would let a body
    // thrown at a wall drop to the floor and add a second sound.
    for (int frame = 0; frame < 120 && !heard; ++frame) {
        Frame();
        heard = sound->IsPlaying(hit.sound);
    }
    EXPECT_TRUE(heard);
    for (SoundId other : {kSoundGroundHit, kSoundCeilingHit, kSoundSideWallHit, SoundId{7}}) {
        if (other != hit.sound) {
            EXPECT_FALSE(sound->IsPlaying(other)) << other;
        }
    }
}

// Speeds are high enough to reach the target before gravity wins: 200 upward climbs about 227
// units against 88.2. The floor and collider rows differ only in the shelf, which catches the body
// first.
const HitCase kHits[] = {
    {"floor", {0.0f, -20.0f, 0.0f}, false, kSoundGroundHit},
    {"left wall", {-150.0f, 0.0f, 0.0f}, false, kSoundSideWallHit},
    {"ceiling", {0.0f, 200.0f, 0.0f}, false, kSoundCeilingHit},
    {"collider", {0.0f, -20.0f, 0.0f}, true, SoundId{7}},
};

INSTANTIATE_TEST_SUITE_P(Hits, RagdollHitSound, ::testing::ValuesIn(kHits),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// A contact sounds when it begins and survives gaps of up to 0.1 s without sounding again.
TEST_F(RagdollTest, ContactSoundsOnceUntilItHasBeenGoneForATenthOfASecond) {
    MakeRagdoll();
    Run(0.1f);
    ragdoll->Activate();
    // The contact is made up by hand and passed to CollisionCallback, so the test decides exactly
    // in which frames it exists.
    platform::CollisionInfo touch;
    touch.bodyA = ragdoll->environment[kLeftWallBody];
    touch.bodyB = ragdoll->bodies[2];
    // Frames without an advance; the body moves fast enough for a hit to sound.
    auto frame = [&](bool touching) {
        // 0.1 units in 1/60 s is a speed of 6 units per second.
        ragdoll->bodies[0]->SetPosition(ragdoll->bodies[0]->Position() + Vector3(0.1f, 0, 0));
        if (touching) ragdoll->CollisionCallback(touch);
        ragdoll->PreStep();
        Pose();
        ragdoll->PostStep();
    };
    frame(false);
    frame(true);
    EXPECT_TRUE(sound->IsPlaying(kSoundSideWallHit));
    EXPECT_EQ(ragdoll->contacts[2].lastId, kCollisionSideWall);
    // Silenced so that a sound playing later can only be a new start.
    sound->Stop(kSoundSideWallHit);
    // Three frames are below the 0.1 s limit, so the contact is still remembered and touching
    // again stays silent. The nine frames further down exceed it and clear lastId.
    for (int i = 0; i < 3; ++i) frame(false);  // 0.05 s
    frame(true);
    EXPECT_FALSE(sound->IsPlaying(kSoundSideWallHit));
    for (int i = 0; i < 9; ++i) frame(false);  // 0.15 s
    EXPECT_EQ(ragdoll->contacts[2].lastId, 0);
    frame(true);
    EXPECT_TRUE(sound->IsPlaying(kSoundSideWallHit));
}

// Applying a collider set rebuilds the physics world while the game runs: every hit sound
// must stay, each with its voices once.
TEST_F(RagdollTest, ARebuiltWorldKeepsEveryHitSound) {
    sound->LoadSound(kSoundGroundHit,
                     NarrowToWide(CharacterFile("Pip", "Sounds/Pip_HitGround.wav")), true);
    ASSERT_NE(character->ragdoll, nullptr);
    // The order has to match the expected voice counts below.
    const SoundId ids[] = {kSoundGroundHit, kSoundCeilingHit, kSoundSideWallHit,
                           kSoundInterfaceHit};
    std::vector<std::size_t> before;
    for (SoundId id : ids) before.push_back(sound->VoiceCount(id));
    EXPECT_EQ(before, (std::vector<std::size_t>{1, 32, 32, 4}));
    character->ResetRagdoll();
    // Rebuilt twice, so voices that pile up with each rebuild would show clearly.
    character->ResetRagdoll();
    for (std::size_t i = 0; i < std::size(ids); ++i)
        EXPECT_EQ(sound->VoiceCount(ids[i]), before[i]) << ids[i];
}

TEST_F(RagdollTest, NoHitSoundWhileTheAnimationDrives) {
    sound->LoadSound(kSoundGroundHit,
                     NarrowToWide(CharacterFile("Pip", "Sounds/Pip_HitGround.wav")), true);
    MakeRagdoll({0.0f, -5.0f, -30.0f});  // feet in the floor
    for (int frame = 0; frame < 60; ++frame) {
        // One unit a frame is 60 units per second, so the silence is due to the physics being off
        // and not to a slow movement.
        character->position.x += 1.0f;  // fast enough to sound
        Frame();
    }
    EXPECT_FALSE(sound->IsPlaying(kSoundGroundHit));
}

// ---- the mouse ----

TEST_F(RagdollTest, HeldBodyFollowsTheCursorAndFliesOnWhenLetGo) {
    MakeRagdoll({0.0f, 10.0f, -30.0f});
    Run(0.1f);
    const Vector3 camera = renderer->cameraPosition;
    const Vector3 grabbed = ragdoll->bodies[3]->Position();
    // Stands in for a pick: sets the ray so that it ends exactly at the given point, which is
    // where the held body is pulled.
    auto aim = [&](const Vector3& point) {
        mouse->pickDirection = glm::normalize(point - camera);
        mouse->hitDistance = glm::length(point - camera);
    };

    // A press on the standing character grabs only once the mouse drags.
    mouse->leftDown = true;
    mouse->pickedBone = 3;
    aim(grabbed);
    mouse->UpdateAt(nullptr, 100, 100);
    // UpdateAt gets no character to pick from, so the bone under the cursor is set by hand after
    // each call.
    mouse->pickedBone = 3;
    Frame();
    EXPECT_EQ(ragdoll->pickedBody, -1);
    // 4 + 3 = 7 pixels from the press, enough for a drag; 5 would not be.
    mouse->UpdateAt(nullptr, 104, 103);
    mouse->pickedBone = 3;
    Frame();
    ASSERT_EQ(ragdoll->pickedBody, 3);
    EXPECT_TRUE(ragdoll->dragging);
    EXPECT_EQ(ragdoll->blend, 1.0f);
    // Activate was never called in this test: the grab itself starts the physics.
    EXPECT_TRUE(character->physicsOn);

    const Vector3 target = grabbed + Vector3(12.0f, 8.0f, 0.0f);
    aim(target);
    for (int frame = 0; frame < 90; ++frame) {
        mouse->UpdateAt(nullptr, 150, 80);
        // The cursor is no longer over any bone, yet the hold has to go on with the body already
        // picked.
        mouse->pickedBone = -1;
        // The steps of Frame are written out so that the speeds can be read straight after
        // PreStep, which leaves no motion in depth while a body is held.
        ragdoll->StepWorld(kStep);
        ragdoll->PreStep();
        for (const platform::RigidBody* body : ragdoll->bodies) EXPECT_EQ(body->Velocity().z, 0.0f);
        Pose();
        ragdoll->PostStep();
        character->mesh->UpdateTransforms2(renderer->world);
    }
    const Vector3 held = ragdoll->bodies[3]->Position();
    // The rest of the body hangs on the held one: it stays a little short of the point.
    EXPECT_LT(glm::length(Vector3(held.x - target.x, held.y - target.y, 0.0f)), 2.5f);
    EXPECT_NEAR(held.z, grabbed.z, 1.0f) << "the pull keeps the body's depth";

    // A quick flick, then let go: the body flies on.
    aim(target + Vector3(10.0f, 10.0f, 0.0f));
    mouse->UpdateAt(nullptr, 170, 60);
    Frame();
    // Changing the flag alone does nothing; UpdateAt turns it into a release and the following
    // frame lets the body go.
    mouse->leftDown = false;
    mouse->UpdateAt(nullptr, 170, 60);
    Frame();
    EXPECT_EQ(ragdoll->pickedBody, -1);
    EXPECT_TRUE(ragdoll->thrown);
    EXPECT_FALSE(ragdoll->dragging);
    EXPECT_GT(ragdoll->bodies[3]->Velocity().y, 5.0f);
}

TEST_F(RagdollTest, MiddlePressKicksTheBodyUnderTheCursor) {
    MakeRagdoll();
    Run(0.1f);
    // Both are set so that the kick has something to clear.
    character->busy = true;
    character->fallTimer = 3.0f;
    // Mid-animation, with an attachment shown and another event pending.
    AnimatedMesh& mesh = *character->mesh;
    ASSERT_NE(mesh.controller, nullptr);
    ASSERT_FALSE(mesh.attachments.empty());
    mesh.Advance(0.4);
    mesh.controller->SetTrackEnable(1, true);
    mesh.attachments.front()->visible = true;
    // Due a full second ahead, so it cannot go off by itself; an empty list later means it was
    // dropped.
    mesh.attachmentEvents.push_back({mesh.attachments.front().get(), false, mesh.meshTime + 1.0});
    mouse->middleDown = true;
    mouse->UpdateAt(nullptr, 10, 10);
    mouse->pickedBone = 3;
    ragdoll->PreStep();
    // Read before any world step, so gravity and joints have not yet changed the kick and the
    // values can be checked closely.
    const Vector3 v = ragdoll->bodies[3]->Velocity();
    EXPECT_NEAR(v.x, 0.0f, 1e-3f);
    EXPECT_NEAR(v.y, 200.0f, 1e-3f);
    EXPECT_NEAR(v.z, 2500.0f, 1e-3f);
    EXPECT_TRUE(ragdoll->thrown);
    EXPECT_EQ(ragdoll->blend, 1.0f);
    EXPECT_FALSE(character->busy);
    EXPECT_EQ(character->fallTimer, 0.0f);
    // The physics takes the pose over from the animation's start: the events are dropped,
    // the attachments hidden, set 0 plays from 0 on track 0 alone.
    EXPECT_TRUE(mesh.attachmentEvents.empty());
    EXPECT_FALSE(mesh.attachments.front()->visible);
    EXPECT_TRUE(mesh.controller->GetTrackDescription(0).enabled);
    EXPECT_EQ(mesh.controller->GetTrackDescription(0).position, 0.0);
    EXPECT_FALSE(mesh.controller->GetTrackDescription(1).enabled);

    // A double click beside the character is used up and ends the pre-step.
    mouse->middleDown = false;
    mouse->UpdateAt(nullptr, 10, 10);
    mouse->doubleClick = true;
    mouse->pickedBone = -1;
    ragdoll->PreStep();
    EXPECT_FALSE(mouse->doubleClick);
}

TEST_F(RagdollTest, TheAnimationStandsStillWhileTheBodyIsHeldOrThrown) {
    AnimatedMesh& mesh = *character->mesh;
    ASSERT_NE(mesh.controller, nullptr);
    ASSERT_FALSE(mesh.attachments.empty());
    Attachment* shown = mesh.attachments.front().get();
    shown->visible = false;
    // Falls due inside the next 0.5 s step, so it would show the attachment if the animation time
    // moved at all. It stays pending through both passes and fires in the last Advance.
    mesh.attachmentEvents.push_back({shown, true, mesh.meshTime + 0.1});
    for (bool held : {true, false}) {
        SCOPED_TRACE(held ? "held" : "thrown");
        character->ragdoll->dragging = held;
        character->ragdoll->thrown = !held;
        const double before = mesh.meshTime;
        mesh.Advance(0.5);
        EXPECT_EQ(mesh.meshTime, before);
        EXPECT_FALSE(mesh.controller->GetTrackDescription(0).enabled);
        EXPECT_FALSE(mesh.controller->GetTrackDescription(1).enabled);
        EXPECT_FALSE(shown->visible) << "an event came due";
    }
    // Let go of and landed, it moves on again.
    character->ragdoll->thrown = false;
    mesh.Advance(0.5);
    EXPECT_TRUE(shown->visible);
}

TEST(MouseData, EdgesGrabAndDragFromTheButtonsAndTheCursor) {
    MouseData mouse;
    EXPECT_EQ(MouseData::instance, &mouse);
    mouse.leftDown = true;
    mouse.UpdateAt(nullptr, 50, 50);
    // A change flag is raised by the first update after the button changed and cleared by the next
    // one.
    EXPECT_TRUE(mouse.leftChanged);
    EXPECT_EQ(mouse.grabBone, -1);
    mouse.UpdateAt(nullptr, 55, 50);
    EXPECT_FALSE(mouse.leftChanged);
    EXPECT_FALSE(mouse.dragging) << "5 pixels are no drag";
    // Measured from the press at (50, 50) as the sum of both distances. From the previous cursor
    // position it would be 2 + 3 = 5 and no drag.
    mouse.UpdateAt(nullptr, 53, 53);
    EXPECT_TRUE(mouse.dragging) << "3 + 3 pixels are";
    mouse.UpdateAt(nullptr, 50, 50);
    EXPECT_TRUE(mouse.dragging) << "a drag lasts until the release";
    mouse.leftDown = false;
    mouse.middleDown = true;
    mouse.UpdateAt(nullptr, 50, 50);
    EXPECT_TRUE(mouse.leftChanged);
    EXPECT_TRUE(mouse.middleChanged);
    EXPECT_FALSE(mouse.dragging);
    mouse.UpdateAt(nullptr, 50, 50);
    EXPECT_FALSE(mouse.leftChanged);
    EXPECT_FALSE(mouse.middleChanged);
    // A press and release between two frames leave no edge.
    mouse.leftDown = true;
    mouse.leftDown = false;
    mouse.UpdateAt(nullptr, 50, 50);
    // UpdateAt compares the button with its state at the previous update, so what happened in
    // between leaves no trace.
    EXPECT_FALSE(mouse.leftChanged);
}

TEST(RagdollGeometry, SegmentAgainstPlane) {
    // A value none of the results has, so an unwritten point can be told from a written one.
    Vector3 point(7.0f);
    EXPECT_EQ(IntersectSegmentPlane(&point, {0, 0, 1}, {0, 0, 5}, {0, 0, 0}, {1, 0, 0}), -1);
    EXPECT_EQ(point, Vector3(7.0f)) << "parallel: the point is not written";
    // The plane is z = 5. From the origin to (0, 2, 10) it is crossed halfway, at (0, 1, 5).
    // Ending at (0, 2, 2), the line meets it at 2.5 times the length, so the result is 0 with the
    // point (0, 5, 5).
    EXPECT_EQ(IntersectSegmentPlane(&point, {0, 0, 1}, {0, 0, 5}, {0, 0, 0}, {0, 2, 10}), 1);
    EXPECT_EQ(point, Vector3(0, 1, 5));
    EXPECT_EQ(IntersectSegmentPlane(&point, {0, 0, 1}, {0, 0, 5}, {0, 0, 0}, {0, 2, 2}), 0);
    EXPECT_EQ(point, Vector3(0, 5, 5)) << "beyond the end: written all the same";
    // A zero vector comes back as zero; dividing by its length would give NaN.
    EXPECT_EQ(Vec3Normalized(0, 0, 0), Vector3(0.0f));
    EXPECT_EQ(Vec3Normalized(0, 3, 4), Vector3(0, 0.6f, 0.8f));
}

}  // namespace

// ---- the character's own ragdoll ----

// The gravity toggle switches the character's world between weightless and normal gravity,
// and either way hands the body to the physics.
TEST_F(RagdollTest, GravityToggleSwitchesTheCharactersWorldAndStartsTheRagdoll) {
    ASSERT_NE(character->ragdoll, nullptr);
    Ragdoll& own = *character->ragdoll;
    EXPECT_FALSE(character->physicsOn);
    character->ToggleGravity();
    EXPECT_EQ(own.gravityFactor, 0.0f);
    // Factor and vector have to change together: 0 and 0 when weightless, 9 and -9.8 x 9 = -88.2
    // after the second toggle.
    EXPECT_EQ(own.gravity.y, 0.0f);
    EXPECT_TRUE(character->physicsOn);
    EXPECT_EQ(own.blend, 1.0f);
    character->ToggleGravity();
    EXPECT_EQ(own.gravityFactor, 9.0f);
    EXPECT_FLOAT_EQ(own.gravity.y, -88.2f);
}
