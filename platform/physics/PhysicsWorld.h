#pragma once
// A rigid-body world on Bullet: gravity, materials by index, rigid and animated bodies,
// joints, a collision table by collision id with a callback, and a fixed-step advance in
// sub-steps. Frictions and restitutions of a touching pair are the means of the two bodies'
// materials. Bodies never fall asleep, so bodies steered by setting velocities stay awake.
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "platform/physics/PhysicsBody.h"
#include "platform/physics/PhysicsJoint.h"
#include "platform/physics/PhysicsShape.h"

class btDefaultCollisionConfiguration;
class btCollisionDispatcher;
class btBroadphaseInterface;
class btSequentialImpulseConstraintSolver;
class btDiscreteDynamicsWorld;

namespace platform {

inline constexpr int kCollisionIdCount = 64;
inline constexpr int kMaterialCount = 256;

enum class CollisionResponse { kImpulse, kImpulseAndCallback };

struct CollisionInfo {
    PhysicsBody* bodyA = nullptr;
    PhysicsBody* bodyB = nullptr;
    // World-space normal of the contact, pointing from body B toward body A.
    Vector3 normal{0.0f, 1.0f, 0.0f};
};

class PhysicsWorld {
  public:
    explicit PhysicsWorld(const Vector3& gravity);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void SetGravity(const Vector3& gravity);
    Vector3 Gravity() const { return gravity; }
    // Applies to bodies made before and after; indices outside [0, kMaterialCount) are ignored.
    void SetMaterial(int index, float friction, float restitution);

    // Null for a non-positive mass or a shape with a non-finite or non-positive size.
    RigidBody* CreateRigidBody(const PhysicsShape& shape, float mass, const Vector3& inertia,
                               int materialIndex = 0);
    AnimatedBody* CreateAnimatedBody(const PhysicsShape& shape, int materialIndex = 0);
    // Frees the body and every joint attached to it.
    void FreeBody(PhysicsBody* body);
    std::size_t RigidBodyCount() const { return rigidBodies.size(); }
    std::size_t AnimatedBodyCount() const { return animatedBodies.size(); }

    // Bodies joined directly do not collide with each other. Null for a body joined to itself.
    PhysicsJoint* CreateJoint(JointKind kind, RigidBody* a, RigidBody* b,
                              const Vector3& worldPoint);

    // Pairs of ids outside [0, kCollisionIdCount) are ignored. Default: impulse.
    void SetCollisionResponse(int idA, int idB, CollisionResponse response);
    void SetCollisionCallback(std::function<void(const CollisionInfo&)> callback);

    // After a body was placed, turned or resized outside an advance.
    void UpdateBounds(PhysicsBody& body);

    // Advances by `step` seconds in `subSteps` equal sub-steps. After each sub-step the
    // callback hears of every touching pair whose ids ask for it, once per pair.
    void Advance(float step, int subSteps);

  private:
    void ReportContacts();
    void RemoveJointsOf(PhysicsBody* body);

    std::unique_ptr<btDefaultCollisionConfiguration> configuration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btBroadphaseInterface> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> dynamics;
    Vector3 gravity;
    std::array<std::array<float, 2>, kMaterialCount> materials{};
    std::array<std::array<CollisionResponse, kCollisionIdCount>, kCollisionIdCount> table{};
    std::function<void(const CollisionInfo&)> callback;
    std::vector<std::unique_ptr<RigidBody>> rigidBodies;
    std::vector<std::unique_ptr<AnimatedBody>> animatedBodies;
    struct JointSlot {
        std::unique_ptr<PhysicsJoint> joint;
        PhysicsBody* a;
        PhysicsBody* b;
    };
    std::vector<JointSlot> joints;

    friend class PhysicsBody;
};

}  // namespace platform
