/*
 * Drives PhysicsWorld through small scenes and compares the motion with values worked out by hand.
 * Most scenes use FloorWorld, which owns the world and a fixed floor, adds balls, and advances in
 * frames of one sixtieth of a second. Bodies are raw pointers handed out by the world, so they may
 * be used only while the world lives and until FreeBody is called on them. Tolerances are wide
 * where contacts are involved, since the solver settles over several steps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <limits>
#include <vector>

#include "platform/physics/PhysicsWorld.h"

namespace {

using platform::CollisionInfo;
using platform::CollisionResponse;
using platform::PhysicsShape;
using platform::PhysicsWorld;
using platform::ShapeKind;
using platform::Vector3;

constexpr float kStep = 1.0f / 60.0f;

// A world with a wide static floor whose top face is at y = 0.
struct FloorWorld {
    PhysicsWorld world{{0.0f, -88.2f, 0.0f}};
    platform::AnimatedBody* floor = nullptr;

    // Sizes are full edge lengths, so a box 10 high centred at -5 has its top at 0. The floor uses
    // material 1 and collision id 2; Ball leaves its material at 0 and takes id 1. The tests below
    // refer to these numbers.
    FloorWorld() {
        floor = world.CreateAnimatedBody({ShapeKind::kBox, {1000.0f, 10.0f, 1000.0f}}, 1);
        floor->SetPosition({0.0f, -5.0f, 0.0f});
        floor->SetCollisionId(2);
    }
    // The height given is that of the centre: a ball of diameter 2 rests on the floor at y = 1.
    platform::RigidBody* Ball(float y, float diameter = 2.0f) {
        const PhysicsShape shape{ShapeKind::kSphere, {diameter, diameter, diameter}};
        platform::RigidBody* ball =
            world.CreateRigidBody(shape, 1.0f, platform::ShapeInertia(shape, 1.0f));
        ball->SetPosition({0.0f, y, 0.0f});
        ball->SetCollisionId(1);
        return ball;
    }
    void Run(float seconds) {
        for (float t = 0.0f; t < seconds; t += kStep) world.Advance(kStep, 10);
    }
};

TEST(PhysicsWorld, InertiaTensorsFollowTheKitsFormulas) {
    // For height 3 and mass 2 the box gives 2 * 9 * 2 / 3 = 12. The first arguments below are
    // diameters: the sphere has radius 1, hence 0.4 * 5 * 1 = 2, and the cylinder gives 0.75 + 9 =
    // 9.75 across its axis and 1.5 along it.
    EXPECT_FLOAT_EQ(platform::BoxInertia({1.0f, 3.0f, 2.0f}, 2.0f).x, 2.0f * 9.0f * 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(platform::SphereInertia(2.0f, 5.0f).y, 0.4f * 5.0f);
    const Vector3 cylinder = platform::CylinderInertia(2.0f, 6.0f, 3.0f);
    EXPECT_FLOAT_EQ(cylinder.x, 3.0f / 4.0f + 3.0f * 36.0f / 12.0f);
    EXPECT_FLOAT_EQ(cylinder.y, 3.0f / 2.0f);
}

TEST(PhysicsWorld, RefusesBodiesWithoutUsableSizeOrMass) {
    PhysicsWorld world({0.0f, -9.8f, 0.0f});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(world.CreateRigidBody({ShapeKind::kBox, {1, 1, 1}}, 0.0f, {1, 1, 1}), nullptr);
    // NaN fails every ordered comparison, so a size check written as "less than or equal to zero"
    // would let it through.
    EXPECT_EQ(world.CreateRigidBody({ShapeKind::kBox, {1, nan, 1}}, 1.0f, {1, 1, 1}), nullptr);
    EXPECT_EQ(world.CreateRigidBody({ShapeKind::kSphere, {-1, 1, 1}}, 1.0f, {1, 1, 1}), nullptr);
    EXPECT_EQ(world.CreateAnimatedBody({ShapeKind::kBox, {1, 0, 1}}), nullptr);
    auto* a = world.CreateRigidBody({ShapeKind::kBox, {1, 1, 1}}, 1.0f, {1, 1, 1});
    ASSERT_NE(a, nullptr);
    // A joint needs two different bodies.
    EXPECT_EQ(world.CreateJoint(platform::JointKind::kBallSocket, a, a, {0, 0, 0}), nullptr);
}

TEST(PhysicsWorld, BallComesToRestOnTheFloorAndReportsTheContact) {
    FloorWorld scene;
    platform::RigidBody* ball = scene.Ball(10.0f);
    std::vector<CollisionInfo> hits;
    scene.world.SetCollisionCallback([&](const CollisionInfo& info) { hits.push_back(info); });
    // Half a second is long enough to hit the floor: the ball has 9 units to fall, and 0.5 * 88.2
    // * 0.25 is about 11. The empty list therefore shows a contact without a callback, not a lack
    // of contact.
    scene.Run(0.5f);
    EXPECT_TRUE(hits.empty()) << "no callback without a table entry";

    scene.world.SetCollisionResponse(1, 2, CollisionResponse::kImpulseAndCallback);
    scene.Run(4.0f);
    EXPECT_NEAR(ball->Position().y, 1.0f, 0.1f);
    EXPECT_LT(glm::length(ball->Velocity()), 0.5f);
    ASSERT_FALSE(hits.empty());
    const CollisionInfo& hit = hits.back();
    // Either body may come first in the report, and the normal may point up or down accordingly,
    // hence the fabs below.
    EXPECT_TRUE((hit.bodyA == ball && hit.bodyB == scene.floor) ||
                (hit.bodyB == ball && hit.bodyA == scene.floor));
    EXPECT_NEAR(std::fabs(hit.normal.y), 1.0f, 0.01f);
}

// Bullet multiplies the restitutions; the world takes their mean, so a bouncy ball on a
// dead floor still bounces at half speed.
TEST(PhysicsWorld, RestitutionOfAPairIsTheMeanOfBoth) {
    // The mean of 0 and 1 is 0.5, while their product would be 0 and the ball would stay down.
    FloorWorld scene;
    scene.world.SetMaterial(1, 0.5f, 0.0f);  // the floor
    scene.world.SetMaterial(0, 0.5f, 1.0f);  // the ball
    platform::RigidBody* ball = scene.Ball(1.0f + 20.0f);
    float impact = 0.0f;
    float rebound = 0.0f;
    // The loop ends at the first frame with upward speed. The speed kept as the impact is that of
    // the frame before, so it can miss up to one frame of gravity, about 1.5 of some 59 units; the
    // tolerance covers this.
    for (int i = 0; i < 120 && rebound <= 0.0f; ++i) {
        const float before = ball->Velocity().y;
        scene.world.Advance(kStep, 10);
        if (ball->Velocity().y > 0.0f) {
            impact = -before;
            rebound = ball->Velocity().y;
        }
    }
    ASSERT_GT(impact, 30.0f);
    EXPECT_NEAR(rebound / impact, 0.5f, 0.12f);
}

TEST(PhysicsWorld, AngularMomentumIsInertiaTimesSpin) {
    PhysicsWorld world({0.0f, 0.0f, 0.0f});
    const PhysicsShape box{ShapeKind::kBox, {1.0f, 2.0f, 1.0f}};
    platform::RigidBody* body =
        world.CreateRigidBody(box, 3.0f, platform::BoxInertia(box.size, 3.0f));
    // Half angles of 0.4 tilt the body by 0.8 rad about z. Momentum set in world axes must then
    // survive the turn into body axes and back.
    body->SetRotation({0.0f, 0.0f, std::sin(0.4f), std::cos(0.4f)});
    body->SetAngularMomentum({0.0f, 16.0f, 0.0f});
    const Vector3 momentum = body->AngularMomentum();
    EXPECT_NEAR(momentum.x, 0.0f, 1e-3f);
    EXPECT_NEAR(momentum.y, 16.0f, 1e-3f);
    // Inertia 2 * 2^2 * 3 / 3 = 8 on every axis: spin 2 rad/s turns 0.2 rad in 0.1 s.
    const platform::Vector4 before = body->Rotation();
    world.Advance(0.1f, 10);
    const platform::Vector4 after = body->Rotation();
    // A quaternion and its negative are the same rotation, hence fabs. Rounding can push the dot
    // product just above 1, where acos would return NaN, hence min.
    const float turned = 2.0f * std::acos(std::min(1.0f, std::fabs(glm::dot(before, after))));
    EXPECT_NEAR(turned, 0.2f, 0.01f);
}

// A platform moved once a frame carries what lies on it at its own speed through the
// sub-steps, rather than jolting it in one of them.
TEST(PhysicsWorld, MovedAnimatedBodyCarriesARestingBody) {
    FloorWorld scene;
    platform::AnimatedBody* lift =
        scene.world.CreateAnimatedBody({ShapeKind::kBox, {20.0f, 2.0f, 20.0f}});
    lift->SetPosition({0.0f, 10.0f, 0.0f});
    // The lift's top is at 10 + 1 = 11, so a ball of radius 1 starts just touching it at 12.
    platform::RigidBody* ball = scene.Ball(12.0f);
    scene.Run(2.0f);
    ASSERT_NEAR(ball->Position().y, 12.0f, 0.1f);

    const float speed = 6.0f;
    for (int frame = 0; frame < 60; ++frame) {
        lift->MoveTo(lift->Position() + Vector3(0.0f, speed * kStep, 0.0f));
        // Position must report the target right after MoveTo, before the world advances; the next
        // MoveTo builds on it.
        EXPECT_NEAR(lift->Position().y, 10.0f + speed * kStep * (frame + 1), 1e-3f);
        scene.world.Advance(kStep, 10);
        // The first frames are left out because the ball needs time to pick up the lift's speed.
        if (frame > 10) {
            EXPECT_NEAR(ball->Velocity().y, speed, 2.0f) << frame;
        }
    }
    EXPECT_NEAR(ball->Position().y, 12.0f + speed, 0.2f);
}

TEST(PhysicsWorld, FreedBodyTakesItsJointsAlong) {
    PhysicsWorld world({0.0f, -9.8f, 0.0f});
    const PhysicsShape box{ShapeKind::kBox, {1, 1, 1}};
    auto* a = world.CreateRigidBody(box, 1.0f, {1, 1, 1});
    auto* b = world.CreateRigidBody(box, 1.0f, {1, 1, 1});
    b->SetPosition({0, 1, 0});
    ASSERT_NE(world.CreateJoint(platform::JointKind::kHinge, a, b, {0, 0.5f, 0}), nullptr);
    // The hinge still refers to b, so it must go with it; otherwise the next Advance would work on
    // a freed body. From here b must not be used. The remaining body then falls freely from y = 0.
    world.FreeBody(b);
    EXPECT_EQ(world.RigidBodyCount(), 1u);
    world.Advance(kStep, 10);
    EXPECT_LT(a->Position().y, 0.0f);
}

}  // namespace
