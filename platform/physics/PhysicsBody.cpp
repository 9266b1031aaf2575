/*
 * Wraps Bullet rigid bodies in two kinds: RigidBody, moved by the simulation, and AnimatedBody, a
 * kinematic body placed by the program. The base class makes the collision shape, and the derived
 * constructors make the Bullet body that uses it. Forces and pending moves are only stored by the
 * setters; the private ApplyForces and StepMove hand them to Bullet, for the world to call around
 * its sub-steps.
 */
#include "platform/physics/PhysicsBody.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>

#include "platform/physics/BulletConvert.h"
#include "platform/physics/PhysicsWorld.h"

namespace platform {

namespace {

// Sizes are full extents while Bullet takes a radius or half extents. A cylinder of size x = 2, y
// = 6 becomes (1, 3, 1) with its axis along y; its z is not read.
std::unique_ptr<btCollisionShape> MakeCollisionShape(const PhysicsShape& shape) {
    switch (shape.kind) {
        case ShapeKind::kSphere:
            return std::make_unique<btSphereShape>(shape.size.x * 0.5f);
        case ShapeKind::kCylinder: {
            const float r = shape.size.x * 0.5f;
            return std::make_unique<btCylinderShape>(btVector3(r, shape.size.y * 0.5f, r));
        }
        case ShapeKind::kBox:
            break;
    }
    return std::make_unique<btBoxShape>(ToBullet(shape.size * 0.5f));
}

}  // namespace

// The body is still null when this returns, so nothing that reads it may be called until the
// derived constructor has made it.
PhysicsBody::PhysicsBody(PhysicsWorld* world, const PhysicsShape& shape, int materialIndex)
    : world(world), shape(shape), materialIndex(materialIndex) {
    collisionShape = MakeCollisionShape(shape);
}

// Defined here, where the Bullet types are complete. Members are destroyed in reverse order, so
// the body goes before the motion state and the shape it points to.
PhysicsBody::~PhysicsBody() = default;

void PhysicsBody::SetCollisionId(int id) { collisionId = id; }

Vector3 PhysicsBody::Position() const { return FromBullet(body->getWorldTransform().getOrigin()); }

Matrix4 PhysicsBody::WorldTransform() const {
    const btTransform& transform = body->getWorldTransform();
    const btMatrix3x3& basis = transform.getBasis();
    Matrix4 result;
    for (int row = 0; row < 3; ++row) {
        // Row r of the row-vector matrix is the body's axis r: column r of Bullet's basis.
        const btVector3 axis = basis.getColumn(row);
        result.m[row][0] = static_cast<float>(axis.x());
        result.m[row][1] = static_cast<float>(axis.y());
        result.m[row][2] = static_cast<float>(axis.z());
        result.m[row][3] = 0.0f;
    }
    result.SetTranslation(FromBullet(transform.getOrigin()));
    result.m[3][3] = 1.0f;
    return result;
}

RigidBody::RigidBody(PhysicsWorld* world, const PhysicsShape& shape, float mass,
                     const Vector3& inertiaDiagonal, int materialIndex)
    : PhysicsBody(world, shape, materialIndex), mass(mass) {
    // Without a motion state the transform lives in the Bullet body alone, which is where the
    // setters write it.
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, collisionShape.get(),
                                                  ToBullet(inertiaDiagonal));
    body = std::make_unique<btRigidBody>(info);
    body->setSleepingThresholds(0.0f, 0.0f);
    // A sleeping body would not respond to velocities set directly, so it is kept from ever
    // falling asleep.
    body->setActivationState(DISABLE_DEACTIVATION);
    // The cast matters: a void pointer must be turned back into the type it came from, and both
    // kinds of body store a PhysicsBody pointer.
    body->setUserPointer(static_cast<PhysicsBody*>(this));
}

void RigidBody::SetPosition(const Vector3& position) {
    btTransform transform = body->getWorldTransform();
    transform.setOrigin(ToBullet(position));
    // Also refreshes the interpolation transform and the world inertia, which depends on the
    // rotation.
    body->setCenterOfMassTransform(transform);
}

void RigidBody::SetRotation(const Vector4& q) {
    btTransform transform = body->getWorldTransform();
    btQuaternion rotation(q.x, q.y, q.z, q.w);
    // A zero quaternion has no direction to normalize, so the body keeps its rotation. Others are
    // scaled to unit length: (0, 0, 0, 2) becomes (0, 0, 0, 1).
    if (rotation.length2() <= 0.0f) return;
    transform.setRotation(rotation.normalized());
    body->setCenterOfMassTransform(transform);
}

Vector4 RigidBody::Rotation() const {
    const btQuaternion q = body->getWorldTransform().getRotation();
    return {static_cast<float>(q.x()), static_cast<float>(q.y()), static_cast<float>(q.z()),
            static_cast<float>(q.w())};
}

Vector3 RigidBody::Velocity() const { return FromBullet(body->getLinearVelocity()); }

void RigidBody::SetVelocity(const Vector3& velocity) {
    body->setLinearVelocity(ToBullet(velocity));
}

namespace {

// Inverse inertia tensor in world axes: R * diag(inverse local inertia) * R^T.
btMatrix3x3 InverseWorldInertia(const btRigidBody& body) {
    const btMatrix3x3& rotation = body.getWorldTransform().getBasis();
    // scaled() multiplies the columns of the rotation, which is the product R * diag without
    // building the diagonal matrix.
    return rotation.scaled(body.getInvInertiaDiagLocal()) * rotation.transpose();
}

}  // namespace

Vector3 RigidBody::AngularMomentum() const {
    const btMatrix3x3 inverse = InverseWorldInertia(*body);
    // An axis with zero inverse inertia cannot turn and makes the matrix singular; the momentum is
    // then reported as zero.
    if (inverse.determinant() == 0.0f) return {0.0f, 0.0f, 0.0f};
    return FromBullet(inverse.inverse() * body->getAngularVelocity());
}

void RigidBody::SetAngularMomentum(const Vector3& momentum) {
    // Bullet keeps the angular velocity, not the momentum. With an inverse inertia of 0.5 on all
    // axes, momentum (0, 8, 0) is stored as velocity (0, 4, 0). Set the rotation first: turning
    // the body later changes the momentum read back if its inertia differs between axes.
    body->setAngularVelocity(InverseWorldInertia(*body) * ToBullet(momentum));
}

void RigidBody::SetForce(const Vector3& value) { force = value; }
void RigidBody::SetTorque(const Vector3& value) { torque = value; }

void RigidBody::SetDamping(float linear, float angular) { body->setDamping(linear, angular); }

void RigidBody::ApplyForces() {
    // Bullet adds these to its running totals, so a second call before they are cleared would
    // double them.
    body->applyCentralForce(ToBullet(force));
    body->applyTorque(ToBullet(torque));
}

AnimatedBody::AnimatedBody(PhysicsWorld* world, const PhysicsShape& shape, int materialIndex)
    : PhysicsBody(world, shape, materialIndex), size(shape.size) {
    motionState = std::make_unique<btDefaultMotionState>();
    // Mass 0 and the kinematic flag keep contacts from moving the body. Bullet reads its transform
    // from the motion state at a step and derives its velocity from the change.
    btRigidBody::btRigidBodyConstructionInfo info(0.0f, motionState.get(), collisionShape.get());
    body = std::make_unique<btRigidBody>(info);
    body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    body->setActivationState(DISABLE_DEACTIVATION);
    body->setUserPointer(static_cast<PhysicsBody*>(this));
}

void AnimatedBody::SetPosition(const Vector3& position) {
    // Drops a pending move, which would otherwise carry the body off again.
    moving = false;
    btTransform transform = body->getWorldTransform();
    transform.setOrigin(ToBullet(position));
    body->setWorldTransform(transform);
    // Old and new transform are made equal, so Bullet sees no travel and derives no speed. The
    // motion state must agree too, or the next step would put the body back.
    body->setInterpolationWorldTransform(transform);
    motionState->setWorldTransform(transform);
    if (world) world->UpdateBounds(*this);
}

void AnimatedBody::MoveTo(const Vector3& position) {
    // The body stays where it is until StepMove runs, though Position() already answers with the
    // target. WorldTransform() still shows the actual place.
    moveStart = FromBullet(body->getWorldTransform().getOrigin());
    moveTarget = position;
    moving = true;
}

Vector3 AnimatedBody::Position() const { return moving ? moveTarget : PhysicsBody::Position(); }

void AnimatedBody::StepMove(int index, int count) {
    if (!moving) return;
    // Measured from the start rather than added up, so no error builds up. Going from 0 to 8 in 4
    // sub-steps gives 2, 4, 6 and 8, and the last share lands on the target.
    const float t = static_cast<float>(index + 1) / static_cast<float>(count);
    btTransform transform = body->getWorldTransform();
    transform.setOrigin(ToBullet(moveStart + (moveTarget - moveStart) * t));
    // Written to the motion state alone, so that the step finds a difference and gives the body
    // its speed.
    motionState->setWorldTransform(transform);
    if (index + 1 >= count) moving = false;
}

void AnimatedBody::SetRotation(const Matrix4& rotation) {
    btTransform transform = body->getWorldTransform();
    // Bullet's basis holds the body's axes as columns.
    transform.setBasis(btMatrix3x3(rotation.m[0][0], rotation.m[1][0], rotation.m[2][0],
                                   rotation.m[0][1], rotation.m[1][1], rotation.m[2][1],
                                   rotation.m[0][2], rotation.m[1][2], rotation.m[2][2]));
    // As in SetPosition, all three transforms change together, so the turn gives no spin. A
    // pending move stays pending.
    body->setWorldTransform(transform);
    body->setInterpolationWorldTransform(transform);
    motionState->setWorldTransform(transform);
    if (world) world->UpdateBounds(*this);
}

void AnimatedBody::Resize(const Vector3& newSize) {
    if (shape.kind == ShapeKind::kSphere) return;
    // Relative to the size as made, because setLocalScaling replaces the earlier scale. A box made
    // 2 wide and resized to 4 and then 6 gets the factors 2 and 3, not their product.
    Vector3 scale = newSize / shape.size;
    if (shape.kind == ShapeKind::kCylinder) scale.z = scale.x;
    // Written as a negated test so that NaN fails it as well; isfinite catches a division by a
    // zero original edge. A refused size changes nothing.
    if (!(scale.x > 0.0f && scale.y > 0.0f && scale.z > 0.0f) || !std::isfinite(scale.x) ||
        !std::isfinite(scale.y) || !std::isfinite(scale.z))
        return;
    size = newSize;
    collisionShape->setLocalScaling(ToBullet(scale));
    if (world) world->UpdateBounds(*this);
}

}  // namespace platform
