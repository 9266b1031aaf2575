/*
 * Checks how a controller turns time into poses. A rig hands over the addresses of two matrices
 * and a two-second set, and AdvanceTime then writes the pose into those matrices, so the tests
 * read the rig's own members rather than a return value. Track position, speed and weight change
 * at once through setters or gradually through keys, and the tests cover both.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/model/AnimationController.h"

namespace {

using platform::AnimationController;
using platform::AnimationSet;
using platform::Matrix4;
using platform::Transition;
using platform::Vector3;
using platform::Vector4;

// Key times and the set's duration are in ticks while the controller's time is in seconds, so the
// key at 100 ticks is reached at 1 s.
constexpr double kTicks = 100.0;  // ticks per second

// A unit quaternion holds half the angle: a quarter turn gives y and w of about 0.7071 each.
Vector4 AboutY(float radians) {
    return {0.0f, std::sin(radians / 2.0f), 0.0f, std::cos(radians / 2.0f)};
}

// One frame "Arm": at 0 s it stands at (0, 0, 0) unturned, at 1 s at (10, 0, 0) turned a
// quarter about y; the set lasts 2 s.
AnimationSet ArmSet(float x1 = 10.0f) {
    AnimationSet set;
    set.name = "Wave";
    set.ticksPerSecond = kTicks;
    set.durationTicks = 2.0 * kTicks;
    platform::AnimationChannel channel;
    channel.frameName = "Arm";
    channel.positionKeys = {{0.0, {0.0f, 0.0f, 0.0f}}, {kTicks, {x1, 0.0f, 0.0f}}};
    channel.rotationKeys = {{0.0, AboutY(0.0f)}, {kTicks, AboutY(1.5707963f)}};
    set.channels.push_back(channel);
    return set;
}

void ExpectMatrixNear(const Matrix4& actual, const Matrix4& expected) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual.m[r][c], expected.m[r][c], 1e-4) << r << c;
}

// The translation is set after the rotation is built, so it is not turned by it.
Matrix4 Pose(const Vector4& rotation, const Vector3& translation) {
    Matrix4 m = Matrix4::RotationQuaternion(rotation);
    m.SetTranslation(translation);
    return m;
}

// The controller writes through the addresses of `arm` and `leg`, so a rig has to stay where it
// was built. `leg` starts away from the origin, so that a reset to identity would show.
struct Rig {
    Matrix4 arm = Matrix4::Identity();
    Matrix4 leg = Matrix4::Translation(1.0f, 2.0f, 3.0f);
    AnimationController controller;

    Rig() {
        controller.RegisterOutput("Arm", &arm);
        controller.RegisterOutput("Leg", &leg);
        controller.RegisterAnimationSet(ArmSet());
        controller.SetTrackAnimationSet(0, 0);
        controller.SetTrackEnable(0, true);
    }
};

TEST(AnimationController, TrackTimeGivesKeyValuesInterpolatesAndLoops) {
    Rig rig;
    EXPECT_DOUBLE_EQ(rig.controller.Period(0), 2.0);
    rig.controller.AdvanceTime(1.0);
    ExpectMatrixNear(rig.arm, Pose(AboutY(1.5707963f), {10, 0, 0}));
    // A frame no set animates keeps its matrix.
    ExpectMatrixNear(rig.leg, Matrix4::Translation(1, 2, 3));

    // Moving the track back leaves the controller's own time alone, which is why the two differ at
    // the end: position 0.5 + 1 + 1 = 2.5, time 1 + 0.5 + 1 + 1 = 3.5.
    rig.controller.SetTrackPosition(0, 0.0);
    rig.controller.AdvanceTime(0.5);
    ExpectMatrixNear(rig.arm, Pose(AboutY(0.7853982f), {5, 0, 0}));
    // After the last key the last pose holds; past the period the set starts over.
    rig.controller.AdvanceTime(1.0);
    ExpectMatrixNear(rig.arm, Pose(AboutY(1.5707963f), {10, 0, 0}));
    rig.controller.AdvanceTime(1.0);
    // The position is not wrapped at the period: it reads 2.5 while the pose is that of 2.5 - 2 =
    // 0.5 s, halfway between the keys.
    EXPECT_DOUBLE_EQ(rig.controller.GetTrackDescription(0).position, 2.5);
    ExpectMatrixNear(rig.arm, Pose(AboutY(0.7853982f), {5, 0, 0}));
    EXPECT_DOUBLE_EQ(rig.controller.Time(), 3.5);
}

// Keys rebuilt from matrices may hold q and -q for neighbouring rotations.
TEST(AnimationController, RotationKeysOfOppositeSignTurnTheShortWay) {
    Rig rig;
    AnimationSet set = ArmSet();
    // The negated quaternion is the same turn of 0.2. Halfway must give 0.1; blending without
    // regard to the sign would go the long way round.
    set.channels[0].rotationKeys[1].value = -AboutY(0.2f);
    // Track 0 is not assigned again: it stays enabled on index 0, which the new set takes over.
    rig.controller.UnregisterAnimationSet(0);
    rig.controller.RegisterAnimationSet(set);
    rig.controller.AdvanceTime(0.5);
    ExpectMatrixNear(rig.arm, Pose(AboutY(0.1f), {5, 0, 0}));
}

TEST(AnimationController, KeyedTransitionBlendsTheTwoTracks) {
    Rig rig;
    rig.controller.RegisterAnimationSet(ArmSet(20.0f));
    rig.controller.SetTrackPosition(0, 1.0);
    // Speed 0 holds both tracks at their 1 s key, so the weights alone move the arm: 0.5 * 10 +
    // 0.5 * 20 = 15 halfway through the blend.
    rig.controller.SetTrackSpeed(0, 0.0f);
    rig.controller.SetTrackAnimationSet(1, 1);
    rig.controller.SetTrackPosition(1, 1.0);
    rig.controller.SetTrackSpeed(1, 0.0f);
    rig.controller.SetTrackWeight(1, 0.0f);
    rig.controller.SetTrackEnable(1, true);
    // Track 0 fades out over 1 s and switches off at its end; track 1 fades in.
    rig.controller.KeyTrackWeight(0, 0.0f, 0.0, 1.0, Transition::Linear);
    rig.controller.KeyTrackEnable(0, false, 1.0);
    rig.controller.KeyTrackWeight(1, 1.0f, 0.0, 1.0, Transition::Linear);

    rig.controller.AdvanceTime(0.5);
    EXPECT_FLOAT_EQ(rig.controller.GetTrackDescription(0).weight, 0.5f);
    EXPECT_FLOAT_EQ(rig.controller.GetTrackDescription(1).weight, 0.5f);
    ExpectMatrixNear(rig.arm, Pose(AboutY(1.5707963f), {15, 0, 0}));

    rig.controller.AdvanceTime(0.5);
    EXPECT_FALSE(rig.controller.GetTrackDescription(0).enabled);
    EXPECT_FLOAT_EQ(rig.controller.GetTrackDescription(1).weight, 1.0f);
    EXPECT_EQ(rig.controller.PendingEventCount(0), 0);
    EXPECT_EQ(rig.controller.PendingEventCount(1), 0);
    ExpectMatrixNear(rig.arm, Pose(AboutY(1.5707963f), {20, 0, 0}));
}

TEST(AnimationController, KeysStartFromThePresentValueAndEaseInAndOut) {
    Rig rig;
    rig.controller.SetTrackSpeed(0, 0.5f);
    rig.controller.KeyTrackSpeed(0, 0.0f, 1.0, 2.0, Transition::EaseInEaseOut);
    rig.controller.AdvanceTime(1.0);  // the key begins here, from 0.5
    EXPECT_FLOAT_EQ(rig.controller.GetTrackDescription(0).speed, 0.5f);
    rig.controller.AdvanceTime(0.5);
    // The S curve is 3t² - 2t³: at t = 0.5 / 2 = 0.25 it gives 0.1875 - 0.03125 = 0.15625.
    const float eased = 0.5f * (1.0f - 0.15625f);  // a quarter through an S curve
    EXPECT_NEAR(rig.controller.GetTrackDescription(0).speed, eased, 1e-5);
    rig.controller.AdvanceTime(0.5);
    EXPECT_FLOAT_EQ(rig.controller.GetTrackDescription(0).speed, 0.25f);
    // Dropping the key halfway leaves the speed at the 0.25 reached so far; it neither runs on to
    // 0 nor returns to 0.5.
    rig.controller.UnkeyAllTrackEvents(0);
    rig.controller.AdvanceTime(5.0);
    EXPECT_FLOAT_EQ(rig.controller.GetTrackDescription(0).speed, 0.25f);
}

TEST(AnimationController, RefusesUnknownTracksAndSets) {
    Rig rig;
    EXPECT_FALSE(rig.controller.SetTrackEnable(2, true));
    EXPECT_FALSE(rig.controller.KeyTrackWeight(-1, 0.0f, 0.0, 1.0, Transition::Linear));
    EXPECT_FALSE(rig.controller.SetTrackAnimationSet(0, 5));
    EXPECT_FALSE(rig.controller.UnregisterAnimationSet(1));
    EXPECT_EQ(rig.controller.RegisterAnimationSet(ArmSet()), 1);
    rig.controller.SetTrackAnimationSet(1, 1);
    EXPECT_TRUE(rig.controller.UnregisterAnimationSet(0));
    // Removing set 0 moves set 1 down to index 0, and the track that played it has to follow.
    EXPECT_EQ(rig.controller.GetTrackDescription(1).animationSet, 0);
    EXPECT_EQ(rig.controller.AnimationSetCount(), 1);
    // A copy plays on its own.
    AnimationController copy = rig.controller;
    copy.AdvanceTime(1.0);
    EXPECT_DOUBLE_EQ(rig.controller.Time(), 0.0);
}

}  // namespace
