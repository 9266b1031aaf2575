// The character's fall and recovery as the engine's frames drive it: the world advanced while
// the physics is on, the character's update with physics skinning and the camera's screen
// position, for each of the game's characters, from seeded random drops and throws; the
// attachments stay on the skin of their bones throughout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <glm/geometric.hpp>
#include <limits>
#include <random>
#include <vector>

#include "characters/AnimatedMesh.h"
#include "characters/Character.h"
#include "characters/MeshFrame.h"
#include "characters/MouseData.h"
#include "characters/Ragdoll.h"
#include "engine/DebugLog.h"
#include "engine/DesktopEngine.h"
#include "engine/EngineLock.h"
#include "engine/Renderer.h"
#include "engine/StringHelpers.h"
#include "tests/support/CharacterScene.h"
#include "tests/support/SoundTestSupport.h"
#include "tests/support/TestFiles.h"

namespace {

using platform::Vector3;

constexpr double kStep = 1.0 / 30.0;

class CharacterFallTest : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        OpenDebugLogAt(folder.path() + "debugLog.txt");
        engine.animationStep = kStep;
        character = LoadGameCharacter(GetParam(), renderer, engine);
        ASSERT_NE(character, nullptr);
        // The behaviour seeds the random recovery choice from the clock: runs repeat only
        // with a seed of their own.
        std::srand(1234);
        for (int i = 0; i < 30; ++i) Frame();
    }
    void TearDown() override {
        character.reset();
        CloseDebugLog();
    }

    float WindowAlpha() {
        EngineLockGuard hold(EngineLock());
        return engine.windowAlpha;
    }

    // One engine frame.
    void Frame() {
        EngineLockGuard hold(EngineLock());  // the frame's hold
        if (character->physicsOn) character->ragdoll->StepWorld(static_cast<float>(kStep));
        mouse.Update(character.get());
        character->Update(kStep, renderer.world);
        renderer.UpdateCamera();
    }

    // Every body inside the screen's enclosure: between the side edges, below the top edge
    // and not below the floor's top.
    bool InsideEnclosure(std::string* where) {
        const Ragdoll& ragdoll = *character->ragdoll;
        const float floorTop = ragdoll.environment[kFloorBody]->Position().y + 7.5f;
        for (std::size_t i = 0; i < ragdoll.bodies.size(); ++i) {
            const Vector3 p = ragdoll.bodies[i]->Position();
            const Vector3 screen = renderer.Project(p);
            // A small limb pulled by its joint may press a few pixels into a wall.
            constexpr float kGive = 15.0f;
            if (screen.x < -kGive || screen.x > renderer.screenWidth + kGive || screen.y < -kGive ||
                p.y < floorTop - 1.5f) {
                *where = "body " + std::to_string(i) + " at screen " + std::to_string(screen.x) +
                         "," + std::to_string(screen.y) + ", height above the floor " +
                         std::to_string(p.y - floorTop);
                return false;
            }
        }
        return true;
    }

    // The largest distance, over the visible attachments, from an attachment's origin to the
    // nearest point of the drawn skin: it stays small while the two follow the same pose.
    float AttachmentGap() const {
        character->mesh->EnsureSkinned();
        const MeshContainer* skin = character->mesh->FirstContainer();
        float worst = 0.0f;
        for (const auto& attachment : character->mesh->attachments) {
            if (!attachment->visible || !character->mesh->FindFrame(attachment->boneName)) continue;
            const Vector3 at = attachment->worldMatrix.Translation();
            float nearest = std::numeric_limits<float>::max();
            for (const platform::Vertex& vertex : skin->skinnedMesh->vertices)
                nearest = std::min(nearest, glm::length(vertex.position - at));
            worst = std::max(worst, nearest);
        }
        return worst;
    }

    TempFolder folder;
    Renderer renderer;
    DesktopEngine engine{nullptr};
    MouseData mouse;
    std::unique_ptr<Character> character;
};

TEST_P(CharacterFallTest, SeededDropsAndThrowsLandRestAndStandUpInsideTheScreen) {
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> height(5.0f, 60.0f);
    std::uniform_real_distribution<float> sideways(-20.0f, 20.0f);
    std::uniform_real_distribution<float> speed(-120.0f, 120.0f);
    Ragdoll& ragdoll = *character->ragdoll;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_FALSE(character->physicsOn);
        // Lifted by a random height and sideways, then let go; every other one is thrown.
        const float x = ragdoll.bodies[0]->Position().x;
        const Vector3 lift(std::clamp(x + sideways(random), -45.0f, 45.0f) - x, height(random),
                           0.0f);
        const Vector3 throwVelocity =
            round % 2 ? Vector3(speed(random), speed(random) * 0.5f, 0.0f) : Vector3(0.0f);
        ragdoll.Activate();
        for (platform::RigidBody* body : ragdoll.bodies) {
            body->SetPosition(body->Position() + lift);
            body->SetVelocity(throwVelocity);
        }
        bool landed = false;
        int frames = 0;
        float gap = 0.0f;
        std::string where;
        for (; frames < 30 * 20 && (character->physicsOn || character->busy); ++frames) {
            Frame();
            landed = landed || character->busy;
            ASSERT_TRUE(InsideEnclosure(&where)) << where << " after " << frames << " frames";
            ASSERT_FALSE(character->fadingIn) << "it left the screen and was put back";
            gap = std::max(gap, AttachmentGap());
        }
        // Hats and props stay on their bones: within about 15 pixels of the skin.
        EXPECT_LT(gap, 1.5f) << "an attachment left the skin of its bone";
        EXPECT_TRUE(landed) << "no landing was seen";
        EXPECT_FALSE(character->physicsOn) << "still a ragdoll after " << frames << " frames";
        EXPECT_FALSE(character->busy);
        EXPECT_EQ(ragdoll.blend, 0.0f);
        for (int i = 0; i < 15; ++i) Frame();
    }
}

TEST_P(CharacterFallTest, OffTheScreenItIsPutBackOnTheFloorAndFadesIn) {
    const Vector3 floor = character->position;
    Ragdoll& ragdoll = *character->ragdoll;
    ragdoll.Activate();
    // Past the right edge, as a changed screen size would leave it.
    for (platform::RigidBody* body : ragdoll.bodies)
        body->SetPosition(body->Position() + Vector3(200.0f, 0.0f, 0.0f));
    Frame();
    Frame();
    ASSERT_TRUE(character->fadingIn);
    EXPECT_FALSE(character->physicsOn);
    EXPECT_FALSE(ragdoll.thrown);
    EXPECT_EQ(ragdoll.blend, 0.0f);
    EXPECT_NEAR(character->position.x, floor.x, 0.5f);
    EXPECT_NEAR(character->position.y, floor.y, 0.5f);
    EXPECT_LT(WindowAlpha(), 180.0f * 2 * kStep);

    // 180 alpha a second: about 1.42 s from transparent to full.
    int frames = 0;
    while (character->fadingIn && frames < 100) {
        Frame();
        ++frames;
    }
    EXPECT_NEAR(frames * kStep, 255.0 / 180.0, 2 * kStep);
    EXPECT_EQ(WindowAlpha(), 255.0f);
}

// The screen becomes smaller: the walls move in to its new edges, and a throw to either side
// stays on it.
TEST_P(CharacterFallTest, OnASmallerScreenThrowsStayInsideItsNewEdges) {
    renderer.SetScreenSize(1024, 768);
    character->ragdoll->FitEnclosureToView();
    renderer.UpdateView();
    for (int i = 0; i < 60; ++i) Frame();
    Ragdoll& ragdoll = *character->ragdoll;
    for (float speed : {1000.0f, -1000.0f}) {
        SCOPED_TRACE("thrown at " + std::to_string(speed));
        ragdoll.Activate();
        for (platform::RigidBody* body : ragdoll.bodies) body->SetVelocity({speed, 100.0f, 0.0f});
        std::string where;
        for (int frames = 0; frames < 30 * 3; ++frames) {
            Frame();
            ASSERT_TRUE(InsideEnclosure(&where)) << where << " after " << frames << " frames";
            ASSERT_FALSE(character->fadingIn) << "it left the screen and was put back";
        }
        for (int frames = 0; frames < 30 * 20 && (character->physicsOn || character->busy);
             ++frames)
            Frame();
    }
}

// Late in the recovery after a landing, the gravity turns upward (the antigravity slider): the
// physics keeps the body and it rises to the top instead of stopping where the recovery ends.
TEST_P(CharacterFallTest, AGravityChangeDuringTheRecoveryHandsTheBodyBackToThePhysics) {
    Ragdoll& ragdoll = *character->ragdoll;
    ragdoll.Activate();
    for (int frames = 0; frames < 30 * 10 && !character->busy; ++frames) Frame();
    ASSERT_TRUE(character->busy) << "it never landed";
    for (int frames = 0; frames < 30 * 2.7; ++frames) Frame();
    ASSERT_TRUE(character->busy);

    ragdoll.SetGravity(0.0f, 9.0f * 9.8f, 0.0f);
    ragdoll.Activate();
    for (int frames = 0; frames < 45; ++frames) Frame();
    EXPECT_TRUE(character->physicsOn) << "the recovery switched the physics off";
    EXPECT_LT(character->screenPosition.y, 200.0f) << "it did not rise to the top";
}

TEST_P(CharacterFallTest, ARebuiltWorldKeepsItsGravity) {
    character->ToggleGravity();
    ASSERT_EQ(character->ragdoll->gravityFactor, 0.0f);
    character->needsFloorPlacement = false;
    character->ResetRagdoll();
    EXPECT_EQ(character->ragdoll->simulator->Gravity().y, 0.0f) << "weightless still";
    EXPECT_EQ(character->ragdoll->gravityFactor, 9.0f);
    EXPECT_TRUE(character->needsFloorPlacement);
    // The next toggle reads the reset factor: the world stays weightless.
    character->ToggleGravity();
    EXPECT_EQ(character->ragdoll->simulator->Gravity().y, 0.0f);
}

// Thrown, it lies still on the floor before it gets up: it does not start to get up while it
// still slides or rolls. Seeded throws to either side, up and spinning; over the half second
// before the get-up the middle of its bodies on the screen stays within a few pixels.
TEST_P(CharacterFallTest, ThrownItLiesStillBeforeItGetsUp) {
    std::mt19937 random(99);
    std::uniform_real_distribution<float> sideways(-150.0f, 150.0f);
    std::uniform_real_distribution<float> upward(0.0f, 80.0f);
    std::uniform_real_distribution<float> spin(-40.0f, 40.0f);
    Ragdoll& ragdoll = *character->ragdoll;
    constexpr std::size_t kHalfSecond = 15;  // frames
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ragdoll.Activate();
        const Vector3 velocity(sideways(random), upward(random), 0.0f);
        for (platform::RigidBody* body : ragdoll.bodies) {
            body->SetPosition(body->Position() + Vector3(0.0f, 20.0f, 0.0f));
            body->SetVelocity(velocity);
        }
        ragdoll.bodies[0]->SetAngularMomentum({spin(random), spin(random), spin(random)});
        // The middle of the bodies on the screen, frame by frame until the get-up starts.
        std::vector<Vector3> middles;
        for (int frames = 0; frames < 30 * 20 && !character->busy; ++frames) {
            const std::size_t bodyCount = ragdoll.bodies.size();
            Vector3 middle(0.0f);
            for (platform::RigidBody* body : ragdoll.bodies)
                middle += renderer.Project(body->Position()) / static_cast<float>(bodyCount);
            middles.push_back(middle);
            Frame();
        }
        ASSERT_TRUE(character->busy) << "it never landed";
        ASSERT_GT(middles.size(), kHalfSecond);
        float moved = 0.0f;
        const Vector3 from = middles[middles.size() - kHalfSecond];
        for (std::size_t f = middles.size() - kHalfSecond; f < middles.size(); ++f)
            moved = std::max(moved, std::hypot(middles[f].x - from.x, middles[f].y - from.y));
        EXPECT_LT(moved, 5.0f) << "it got up while it still moved, " << moved << " px in 0.5 s";
        for (int frames = 0; frames < 30 * 5 && (character->physicsOn || character->busy); ++frames)
            Frame();
    }
}

// The drawn pose is the bodies' pose: while the physics drives a tumbling body, each physical
// frame sits where its body is (the body's centre lies at its frame's place, turned with it), so
// a limb lying on the floor is drawn on the floor, never turned the other way into it.
TEST_P(CharacterFallTest, WhileItTumblesEachFrameLiesOnItsBody) {
    Ragdoll& ragdoll = *character->ragdoll;
    ragdoll.Activate();
    for (platform::RigidBody* body : ragdoll.bodies) {
        body->SetPosition(body->Position() + Vector3(0.0f, 30.0f, 0.0f));
        body->SetVelocity({150.0f, 40.0f, 0.0f});
    }
    // A spin about every axis: a turn drawn the wrong way round shows at once.
    ragdoll.bodies[0]->SetAngularMomentum({20.0f, 30.0f, 40.0f});
    float worst = 0.0f;
    std::string where;
    for (int frames = 0; frames < 30 * 3 && !character->busy; ++frames) {
        Frame();
        for (const PhysBone& bone : ragdoll.physBones) {
            const platform::Matrix4& drawn = bone.frame->physicsCombined;
            const Vector3 centre = drawn.Translation() +
                                   platform::TransformNormal(bone.offset, bone.inverseLoad * drawn);
            const float gap = glm::length(bone.body->Position() - centre);
            if (gap > worst) {
                worst = gap;
                where = bone.frame->name + " after " + std::to_string(frames) + " frames";
            }
        }
    }
    // The drawn turn eases toward the body's over a few frames: a little lag, in model units
    // (a limb is 3 to 8 units long).
    EXPECT_LT(worst, 1.5f) << "a frame was drawn " << worst << " units from its body: " << where;
}

// Taken during its get-up, lifted, held still and let go, it falls and lies still on the floor
// before it gets up again: the rest it had before the grab does not count. Under a weak gravity
// (the slider low) a body let go still moves slowly enough in its first frame to count as at
// rest.
TEST_P(CharacterFallTest, TakenDuringTheGetUpAndLetGoItRestsOnTheFloorBeforeItGetsUp) {
    Ragdoll& ragdoll = *character->ragdoll;
    ragdoll.SetGravity(0.0f, -9.8f, 0.0f);
    ragdoll.Activate();
    for (int frames = 0; frames < 30 * 20 && !character->busy; ++frames) Frame();
    ASSERT_TRUE(character->busy) << "it never landed";
    for (int frames = 0; frames < 15; ++frames) Frame();
    const auto frameAt = [&](int x, int y) {
        EngineLockGuard hold(EngineLock());  // the frame's hold
        if (character->physicsOn) ragdoll.StepWorld(static_cast<float>(kStep));
        mouse.UpdateAt(character.get(), x, y);
        character->Update(kStep, renderer.world);
        renderer.UpdateCamera();
    };
    const Vector3 middle = renderer.Project(ragdoll.bodies[1]->Position());
    const int x = static_cast<int>(middle.x), y = static_cast<int>(middle.y);
    mouse.LeftPressedAt(x, y);
    mouse.leftDown = true;
    frameAt(x, y);
    ASSERT_TRUE(ragdoll.dragging) << "the press did not take the body";
    // Lifted 200 pixels and held there still for ten seconds.
    for (int frames = 0; frames < 30 * 10; ++frames) frameAt(x, y - 200);
    const float heldAt = ragdoll.LowestBodyPoint();
    mouse.leftDown = false;
    bool landed = false;
    for (int frames = 0; frames < 30 * 20 && !landed; ++frames) {
        frameAt(x, y - 200);
        landed = character->busy;
    }
    ASSERT_TRUE(landed) << "let go, it never got up";
    const float floorTop = ragdoll.environment[kFloorBody]->Position().y + 7.5f;
    EXPECT_LT(ragdoll.LowestBodyPoint() - floorTop, 3.0f)
        << "it began to get up in the air, held " << heldAt - floorTop << " above the floor";
}

// A body whose lie is no orientation at all (its root turned by a quaternion of NaNs) fits no
// get-up: it lands, says so and plays an animation of its own instead of one that was never
// chosen.
TEST_P(CharacterFallTest, ALieThatFitsNoGetUpStillEndsTheFall) {
    Ragdoll& ragdoll = *character->ragdoll;
    ragdoll.Activate();
    for (platform::RigidBody* body : ragdoll.bodies) body->SetVelocity({0.0f, 0.0f, 0.0f});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ragdoll.bodies[0]->SetRotation(platform::Vector4(nan, nan, nan, nan));
    // It has lain still long enough: the next update lands it.
    ragdoll.restTime = 2.5f;
    {
        EngineLockGuard hold(EngineLock());  // the frame's hold
        mouse.Update(character.get());
        character->Update(kStep, renderer.world);
    }
    EXPECT_TRUE(character->busy) << "it did not land";
    EXPECT_NE(ReadFileText(folder.path() + "debugLog.txt").find("No get-up fits how the body lies"),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Characters, CharacterFallTest, ::testing::Values("Pip", "Bramble", "Nova"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
