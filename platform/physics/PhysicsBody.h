#pragma once
// Bodies of a PhysicsWorld. A rigid body moves by the simulation and is steered by setting its
// velocity and angular momentum directly; an animated body is placed by the program and
// pushes rigid bodies without being pushed. The world owns both.
#include <memory>

#include "platform/physics/PhysicsShape.h"
#include "platform/render/Matrix.h"

class btRigidBody;
class btCollisionShape;
class btMotionState;

namespace platform {

class PhysicsWorld;

class PhysicsBody {
  public:
    virtual ~PhysicsBody();
    PhysicsBody(const PhysicsBody&) = delete;
    PhysicsBody& operator=(const PhysicsBody&) = delete;

    virtual bool IsAnimated() const = 0;
    // Collision ids choose the response of a pair in the world's collision table (0 to 63).
    int CollisionId() const { return collisionId; }
    void SetCollisionId(int id);
    int MaterialIndex() const { return materialIndex; }
    const PhysicsShape& Shape() const { return shape; }

    virtual Vector3 Position() const;
    // Row-vector world matrix: rows 0-2 the body's axes in world space, row 3 its position.
    Matrix4 WorldTransform() const;

  protected:
    PhysicsBody(PhysicsWorld* world, const PhysicsShape& shape, int materialIndex);
    friend class PhysicsWorld;
    friend class PhysicsJoint;

    PhysicsWorld* world;
    PhysicsShape shape;  // as made; an animated body's Resize scales it
    int materialIndex;
    int collisionId = 0;
    std::unique_ptr<btCollisionShape> collisionShape;
    std::unique_ptr<btMotionState> motionState;
    std::unique_ptr<btRigidBody> body;
};

class RigidBody : public PhysicsBody {
  public:
    bool IsAnimated() const override { return false; }

    void SetPosition(const Vector3& position);
    // Unit quaternion (x, y, z, w).
    void SetRotation(const Vector4& quaternion);
    Vector4 Rotation() const;
    float Mass() const { return mass; }

    Vector3 Velocity() const;
    void SetVelocity(const Vector3& velocity);
    // World-space angular momentum: inertia tensor in world axes times angular velocity.
    Vector3 AngularMomentum() const;
    void SetAngularMomentum(const Vector3& momentum);
    // Force and torque act through every sub-step of the next advances until set again.
    Vector3 Force() const { return force; }
    void SetForce(const Vector3& value);
    Vector3 Torque() const { return torque; }
    void SetTorque(const Vector3& value);
    // Fractions of the velocities lost per second.
    void SetDamping(float linear, float angular);

  private:
    friend class PhysicsWorld;
    RigidBody(PhysicsWorld* world, const PhysicsShape& shape, float mass,
              const Vector3& inertiaDiagonal, int materialIndex);
    void ApplyForces();

    float mass;
    Vector3 force{0.0f, 0.0f, 0.0f};
    Vector3 torque{0.0f, 0.0f, 0.0f};
};

class AnimatedBody : public PhysicsBody {
  public:
    bool IsAnimated() const override { return true; }
    // Where the body is, or where a pending move takes it.
    Vector3 Position() const override;

    // Places the body at once, without motion: what touches it is not pushed.
    void SetPosition(const Vector3& position);
    // Moves the body to the position in even parts over the sub-steps of the next advance, so
    // that what it carries sees its true speed.
    void MoveTo(const Vector3& position);
    // Rows are the body's axes in world space.
    void SetRotation(const Matrix4& rotation);
    // Box: new edge lengths; cylinder: new diameter (x) and height (y); a sphere keeps its size.
    void Resize(const Vector3& size);
    Vector3 Size() const { return size; }

  private:
    friend class PhysicsWorld;
    AnimatedBody(PhysicsWorld* world, const PhysicsShape& shape, int materialIndex);
    // Sub-step `index` of `count`: the body's share of the pending move.
    void StepMove(int index, int count);

    Vector3 size;
    Vector3 moveStart{0.0f, 0.0f, 0.0f};
    Vector3 moveTarget{0.0f, 0.0f, 0.0f};
    bool moving = false;
};

}  // namespace platform
