#include "platform/physics/PhysicsJoint.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/BulletConvert.h"
#include "platform/physics/PhysicsBody.h"

namespace platform {

namespace {

// A span no swing or twist reaches: the limit is off.
constexpr float kUnlimited = 1.0e6f;

// The joint frame in world space. Its x axis is world y (the cone-twist axis) and its z axis
// world x (the hinge axis).
btTransform JointFrame(const Vector3& worldPoint) {
    const btMatrix3x3 basis(0, 0, 1,  //
                            1, 0, 0,  //
                            0, 1, 0);
    return btTransform(basis, ToBullet(worldPoint));
}

}  // namespace

PhysicsJoint::PhysicsJoint(JointKind kind, RigidBody* a, RigidBody* b, const Vector3& worldPoint)
    : kind(kind) {
    btRigidBody& bodyA = *a->body;
    btRigidBody& bodyB = *b->body;
    const btTransform frame = JointFrame(worldPoint);
    const btTransform inA = bodyA.getWorldTransform().inverse() * frame;
    const btTransform inB = bodyB.getWorldTransform().inverse() * frame;
    if (kind == JointKind::kHinge) {
        constraint = std::make_unique<btHingeConstraint>(bodyA, bodyB, inA, inB);
    } else {
        constraint = std::make_unique<btConeTwistConstraint>(bodyA, bodyB, inA, inB);
    }
    ApplyLimits();
}

PhysicsJoint::~PhysicsJoint() = default;

void PhysicsJoint::SetLimit(bool enabled, float lowerValue, float upperValue) {
    limitEnabled = enabled;
    lower = lowerValue;
    upper = upperValue;
    ApplyLimits();
}

void PhysicsJoint::SetTwistLimit(bool enabled, float upperValue) {
    twistEnabled = enabled;
    twist = upperValue;
    ApplyLimits();
}

void PhysicsJoint::ApplyLimits() {
    if (kind == JointKind::kHinge) {
        auto* hinge = static_cast<btHingeConstraint*>(constraint.get());
        // A lower limit above the upper one frees the hinge.
        if (limitEnabled && std::isfinite(lower) && std::isfinite(upper) && lower <= upper) {
            hinge->setLimit(lower, upper);
        } else {
            hinge->setLimit(1.0f, -1.0f);
        }
        return;
    }
    auto* cone = static_cast<btConeTwistConstraint*>(constraint.get());
    float swing = kUnlimited;
    if (limitEnabled && std::isfinite(lower) && std::isfinite(upper))
        swing = std::max(std::fabs(lower), std::fabs(upper));
    float twistSpan = kUnlimited;
    if (twistEnabled && std::isfinite(twist)) twistSpan = std::fabs(twist);
    cone->setLimit(swing, swing, twistSpan);
}

}  // namespace platform
