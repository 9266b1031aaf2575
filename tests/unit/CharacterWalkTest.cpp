/*
 * Drives a small generated character with the arrow keys and checks how it turns, steps and stops.
 * Each test frame hands the key states to WalkByArrowKeys and then runs one fixture frame of 0.02
 * s; the checks read heading, position and behavior afterwards. Turning comes before walking: the
 * position stays put until the heading has reached the direction of the keys. The last test calls
 * the angle helpers directly and needs no fixture.
 */
#include <gtest/gtest.h>

#include "characters/AnimatedMesh.h"
#include "characters/SegBehavior.h"
#include "tests/support/CharacterFixture.h"

namespace {

constexpr double kStep = 0.02;
constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.2831855f;

struct Keys {
    bool left, right, up, down;
};

class CharacterWalk : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with a null
        // character.
        ASSERT_TRUE(fixture.ready);
        character = fixture.character.get();
        fixture.Frame(kStep);  // stands on the floor, idling
    }
    // One frame with the keys held, as the desktop window reports them.
    void Hold(Keys keys) {
        character->WalkByArrowKeys(keys.left, keys.right, keys.up, keys.down);
        fixture.Frame(kStep);
    }

    // Members are built in declaration order: the folder must stand before the fixture, which is
    // given paths inside it.
    std::string folder = WriteQuadCharacter();
    CharacterFixture fixture{folder + "Model/Quad.x", folder + "XML/Animation.xml"};
    Character* character = nullptr;
};

TEST_F(CharacterWalk, RightTurnsTheShortWayAFrameAtATimeThenSteps) {
    const platform::Vector3 start = character->position;
    Hold({false, true, false, false});
    // From 0 to 3 pi / 2 the way down through zero is a quarter turn; the way up would be three
    // quarters.
    EXPECT_NEAR(character->heading, kTwoPi - 0.1f, 1e-5);  // through 2 pi, decreasing
    EXPECT_EQ(character->turnDirection, -1.0f);
    EXPECT_FLOAT_EQ(character->mesh->yaw, character->heading + character->baseYaw);
    EXPECT_EQ(character->behavior->forcedSegment, character->behavior->runSegment);
    int frames = 1;
    while (character->turnDirection != 0.0f && frames < 100) {
        Hold({false, true, false, false});
        ++frames;
    }
    // pi / 2 is about 1.571: fifteen frames turn 1.5 radians and the sixteenth covers the rest,
    // ending on the target and not past it.
    EXPECT_EQ(frames, 16);  // a quarter turn at 0.1 radian per frame
    EXPECT_FLOAT_EQ(character->heading, 3.0f * kPi / 2.0f);
    EXPECT_EQ(character->position, start);

    Hold({false, true, false, false});
    EXPECT_FLOAT_EQ(character->position.x, start.x + 1.25f);
    Hold({false, true, false, false});
    EXPECT_FLOAT_EQ(character->position.x, start.x + 2.5f);
    EXPECT_FLOAT_EQ(character->position.y, start.y);
    EXPECT_FLOAT_EQ(character->position.z, start.z);
    EXPECT_EQ(character->behavior->current.segment, character->behavior->runSegment);

    // Released: no further step.
    Hold({false, false, false, false});
    EXPECT_FLOAT_EQ(character->position.x, start.x + 2.5f);
    EXPECT_TRUE(character->behavior->interruptRequested);
}

TEST_F(CharacterWalk, DiagonalAlreadyFacedStepsAtOnce) {
    character->heading = 3.0f * kPi / 4.0f;
    const platform::Vector3 start = character->position;
    // Left and up together mean 3 pi / 4, the heading set above, so the first frame already steps.
    // The vertical part is three quarters of the horizontal: 1.25 * 0.75 = 0.9375.
    Hold({true, false, true, false});
    EXPECT_EQ(character->turnDirection, 0.0f);
    EXPECT_FLOAT_EQ(character->position.x, start.x - 1.25f);
    EXPECT_FLOAT_EQ(character->position.y, start.y + 0.9375f);
}

TEST_F(CharacterWalk, StepsStopAtTheScreenMargins) {
    struct Case {
        const char* what;
        Keys keys;
    };
    const Renderer& renderer = fixture.renderer;
    const float width = static_cast<float>(renderer.screenWidth);
    const float height = static_cast<float>(renderer.screenHeight);
    for (const Case& c :
         {Case{"right", {false, true, false, false}}, Case{"down", {false, false, false, true}},
          Case{"up", {false, false, true, false}}}) {
        SCOPED_TRACE(c.what);
        platform::Vector3 last = character->position;
        int still = 0;
        // Turning also leaves the position unchanged. From down to up is a half turn, pi / 0.1 or
        // about 32 frames, so the limit of 40 still frames must stay above that.
        for (int frame = 0; frame < 3000 && still < 40; ++frame) {
            Hold(c.keys);
            still = character->position == last ? still + 1 : 0;
            last = character->position;
        }
        ASSERT_EQ(still, 40) << "never stopped";
        // Stopped because the next step would cross the margin, still on the screen.
        EXPECT_TRUE(character->IsOffScreen(character->position + character->walkVector,
                                           character->walkVector));
        const platform::Vector3 screen = character->screenPosition;
        EXPECT_GT(screen.x, 0.0f);
        EXPECT_LT(screen.x, width);
        EXPECT_GT(screen.y, 0.0f);
        EXPECT_LT(screen.y, height);
        // The run keeps playing in place.
        EXPECT_EQ(character->behavior->current.segment, character->behavior->runSegment);
    }
    // The walks share one character: right came first and the later two went straight down and up,
    // so it ends near both the right and the top margin.
    EXPECT_GT(character->screenPosition.x, width - character->marginX - 20.0f);
    EXPECT_LT(character->screenPosition.y, character->marginY + 20.0f);
}

TEST(CharacterAngles, WrapAndRangeWorkAcrossZero) {
    EXPECT_FLOAT_EQ(Character::WrapAngle2Pi(-0.1f), kTwoPi - 0.1f);
    EXPECT_FLOAT_EQ(Character::WrapAngle2Pi(kTwoPi), 0.0f);
    EXPECT_NEAR(Character::WrapAngle2Pi(3.0f * kTwoPi + 1.0f), 1.0f, 1e-5);
    EXPECT_TRUE(Character::AngleInRange(0.05f, -0.05f, 0.0f));
    EXPECT_TRUE(Character::AngleInRange(0.05f, -0.05f, kTwoPi - 0.01f));  // same point, 2 pi on
    // The range from -0.1 to 0 is about 6.18 to 6.28 when taken round the circle, and 5.50 lies
    // before it.
    EXPECT_FALSE(Character::AngleInRange(0.0f, -0.1f, 5.497787f));
    EXPECT_TRUE(Character::AngleInRange(1.0f, 1.1f, 1.1f + 0.00005f));
}

}  // namespace
