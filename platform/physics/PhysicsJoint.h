#pragma once
// A joint between two rigid bodies of a PhysicsWorld, placed at a world point in the bodies'
// current poses. A ball-and-socket joint limits the swing of the bodies away from that pose
// about the world y axis (first limit) and the twist about it (second limit); a hinge turns
// about the world x axis within its first limit.
#include <memory>

#include "platform/render/Matrix.h"

class btTypedConstraint;

namespace platform {

enum class JointKind { kBallSocket, kHinge };

class RigidBody;

class PhysicsJoint {
  public:
    ~PhysicsJoint();
    PhysicsJoint(const PhysicsJoint&) = delete;
    PhysicsJoint& operator=(const PhysicsJoint&) = delete;

    JointKind Kind() const { return kind; }
    // Radians. A ball-and-socket joint swings up to the larger of |lower| and |upper|.
    void SetLimit(bool enabled, float lower, float upper);
    void SetTwistLimit(bool enabled, float upper);
    bool LimitEnabled() const { return limitEnabled; }
    bool TwistLimitEnabled() const { return twistEnabled; }

  private:
    friend class PhysicsWorld;
    PhysicsJoint(JointKind kind, RigidBody* a, RigidBody* b, const Vector3& worldPoint);
    void ApplyLimits();

    JointKind kind;
    std::unique_ptr<btTypedConstraint> constraint;
    bool limitEnabled = false;
    float lower = 0.0f;
    float upper = 0.0f;
    bool twistEnabled = false;
    float twist = 0.0f;
};

}  // namespace platform
