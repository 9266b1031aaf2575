/*
 * Runs a Bullet dynamics world and owns the bodies and joints in it. The vectors here own the
 * objects while Bullet works with raw pointers, so an object is taken out of the Bullet world
 * before its owner is erased. Material values sit in a table and are copied into bodies when they
 * are created and again when SetMaterial changes them. Advance drives each sub-step in a fixed
 * order: move animated bodies, apply forces to rigid ones, step Bullet, then report touching
 * pairs.
 */
#include "platform/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/BulletConvert.h"

namespace platform {

namespace {

// Bullet multiplies the two bodies' values; the world uses their mean.
btScalar MeanFriction(const btCollisionObject* a, const btCollisionObject* b) {
    return (a->getFriction() + b->getFriction()) * 0.5f;
}
btScalar MeanRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    return (a->getRestitution() + b->getRestitution()) * 0.5f;
}

// Checks only the components the kind uses for being positive, but all three for being finite, so
// a sphere with a NaN in y is refused.
bool ValidSize(const PhysicsShape& shape) {
    const Vector3& s = shape.size;
    const bool finite = std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z);
    switch (shape.kind) {
        case ShapeKind::kSphere:
            return finite && s.x > 0.0f;
        case ShapeKind::kCylinder:
            return finite && s.x > 0.0f && s.y > 0.0f;
        case ShapeKind::kBox:
            break;
    }
    return finite && s.x > 0.0f && s.y > 0.0f && s.z > 0.0f;
}

bool ValidId(int id) { return id >= 0 && id < kCollisionIdCount; }

// Contacts are kept in pools made up front; Bullet's default of 4096 of each holds 3.5 MB for
// a world whose dozen bodies touch a few dozen others at most. A pool that runs out takes
// more from the heap, so these are sizes, not limits.
btDefaultCollisionConstructionInfo SmallPools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 256;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    return info;
}

}  // namespace

PhysicsWorld::PhysicsWorld(const Vector3& gravityVector) : gravity(gravityVector) {
    // These two hooks are globals of Bullet, so they change how every Bullet world in the process
    // combines materials, not just this one.
    gCalculateCombinedFrictionCallback = &MeanFriction;
    gCalculateCombinedRestitutionCallback = &MeanRestitution;
    configuration = std::make_unique<btDefaultCollisionConfiguration>(SmallPools());
    // The dispatcher and the world are handed raw pointers to parts made before them. The members
    // are declared in the same order, so they are destroyed in reverse and the world goes first.
    dispatcher = std::make_unique<btCollisionDispatcher>(configuration.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    dynamics = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(),
                                                         solver.get(), configuration.get());
    dynamics->setGravity(ToBullet(gravity));
    // Until SetMaterial changes it, a material has friction 0.5 and restitution 0.
    for (auto& material : materials) material = {0.5f, 0.0f};
    for (auto& row : table) row.fill(CollisionResponse::kImpulse);
}

PhysicsWorld::~PhysicsWorld() {
    // Constraints leave before the bodies because a Bullet constraint refers to both of its
    // bodies. Everything is taken out while the dynamics world still exists.
    for (JointSlot& slot : joints) dynamics->removeConstraint(slot.joint->constraint.get());
    joints.clear();
    for (auto& body : rigidBodies) dynamics->removeRigidBody(body->body.get());
    for (auto& body : animatedBodies) dynamics->removeRigidBody(body->body.get());
    rigidBodies.clear();
    animatedBodies.clear();
}

void PhysicsWorld::SetGravity(const Vector3& value) {
    gravity = value;
    dynamics->setGravity(ToBullet(gravity));
}

void PhysicsWorld::SetMaterial(int index, float friction, float restitution) {
    if (index < 0 || index >= kMaterialCount) return;
    materials[index] = {friction, restitution};
    // Bullet keeps friction and restitution per body, so bodies already using this index need the
    // new values copied in. Later bodies read them from the table.
    auto apply = [&](PhysicsBody& body) {
        if (body.materialIndex != index) return;
        body.body->setFriction(friction);
        body.body->setRestitution(restitution);
    };
    for (auto& body : rigidBodies) apply(*body);
    for (auto& body : animatedBodies) apply(*body);
}

RigidBody* PhysicsWorld::CreateRigidBody(const PhysicsShape& shape, float mass,
                                         const Vector3& inertia, int materialIndex) {
    if (!(mass > 0.0f) || !std::isfinite(mass) || !ValidSize(shape)) return nullptr;
    // A bad index falls back to material 0 here, while SetMaterial ignores one.
    if (materialIndex < 0 || materialIndex >= kMaterialCount) materialIndex = 0;
    rigidBodies.push_back(
        std::unique_ptr<RigidBody>(new RigidBody(this, shape, mass, inertia, materialIndex)));
    // The vector holds pointers to the bodies, so this address stays valid when the vector grows.
    // It ends with FreeBody or with the world.
    RigidBody* body = rigidBodies.back().get();
    body->body->setFriction(materials[materialIndex][0]);
    body->body->setRestitution(materials[materialIndex][1]);
    dynamics->addRigidBody(body->body.get());
    return body;
}

AnimatedBody* PhysicsWorld::CreateAnimatedBody(const PhysicsShape& shape, int materialIndex) {
    if (!ValidSize(shape)) return nullptr;
    if (materialIndex < 0 || materialIndex >= kMaterialCount) materialIndex = 0;
    animatedBodies.push_back(
        std::unique_ptr<AnimatedBody>(new AnimatedBody(this, shape, materialIndex)));
    AnimatedBody* body = animatedBodies.back().get();
    body->body->setFriction(materials[materialIndex][0]);
    body->body->setRestitution(materials[materialIndex][1]);
    dynamics->addRigidBody(body->body.get());
    return body;
}

void PhysicsWorld::RemoveJointsOf(PhysicsBody* body) {
    // erase returns the slot after the removed one, so the iterator steps forward only when
    // nothing was erased.
    for (auto it = joints.begin(); it != joints.end();) {
        if (it->a == body || it->b == body) {
            dynamics->removeConstraint(it->joint->constraint.get());
            it = joints.erase(it);
        } else {
            ++it;
        }
    }
}

void PhysicsWorld::FreeBody(PhysicsBody* body) {
    if (!body) return;
    RemoveJointsOf(body);
    // One generic lambda serves both lists, whose element types differ. Bullet lets go of the body
    // before erase destroys it, and the caller's pointer dangles afterwards.
    auto release = [&](auto& list) {
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (it->get() != body) continue;
            dynamics->removeRigidBody(body->body.get());
            list.erase(it);
            return true;
        }
        return false;
    };
    if (!release(rigidBodies)) release(animatedBodies);
}

PhysicsJoint* PhysicsWorld::CreateJoint(JointKind kind, RigidBody* a, RigidBody* b,
                                        const Vector3& worldPoint) {
    if (!a || !b || a == b) return nullptr;
    // The joint frames are worked out from the poses the bodies have now, so both must be in place
    // before this call.
    joints.push_back(
        {std::unique_ptr<PhysicsJoint>(new PhysicsJoint(kind, a, b, worldPoint)), a, b});
    PhysicsJoint* joint = joints.back().joint.get();
    // The true argument is what turns off collisions between the two joined bodies.
    dynamics->addConstraint(joint->constraint.get(), true);
    return joint;
}

void PhysicsWorld::SetCollisionResponse(int idA, int idB, CollisionResponse response) {
    if (!ValidId(idA) || !ValidId(idB)) return;
    // Both orders are stored because Bullet decides which body of a pair comes first, and
    // ReportContacts looks up the pair in that order.
    table[idA][idB] = response;
    table[idB][idA] = response;
}

// An empty function switches reporting off.
void PhysicsWorld::SetCollisionCallback(std::function<void(const CollisionInfo&)> function) {
    callback = std::move(function);
}

void PhysicsWorld::UpdateBounds(PhysicsBody& body) { dynamics->updateSingleAabb(body.body.get()); }

void PhysicsWorld::Advance(float step, int subSteps) {
    if (!(step > 0.0f) || !std::isfinite(step) || subSteps < 1) return;
    // A step of 0.02 with 4 sub-steps gives 0.005 each, and StepMove gets the indices 0 to 3. A
    // pair that touches throughout is then reported four times.
    const float subStep = step / static_cast<float>(subSteps);
    for (int i = 0; i < subSteps; ++i) {
        for (auto& body : animatedBodies) body->StepMove(i, subSteps);
        // Bullet clears applied forces at the end of stepSimulation, so they are given again
        // before each sub-step.
        for (auto& body : rigidBodies) body->ApplyForces();
        // No sub-steps of Bullet's own: each call is exactly one step of subStep.
        dynamics->stepSimulation(subStep, 0);
        ReportContacts();
    }
}

void PhysicsWorld::ReportContacts() {
    if (!callback) return;
    // The count is read once, so the callback must not free bodies: that would change the manifold
    // list during the loop.
    const int count = dispatcher->getNumManifolds();
    for (int i = 0; i < count; ++i) {
        btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(i);
        const int points = manifold->getNumContacts();
        int touching = -1;
        for (int p = 0; p < points && touching < 0; ++p) {
            // A manifold can exist for a pair that is only close, with points at a positive
            // distance. Zero or less means the surfaces touch or overlap.
            if (manifold->getContactPoint(p).getDistance() <= 0.0f) touching = p;
        }
        if (touching < 0) continue;
        auto* a = static_cast<PhysicsBody*>(manifold->getBody0()->getUserPointer());
        auto* b = static_cast<PhysicsBody*>(manifold->getBody1()->getUserPointer());
        // The id checks guard the table lookup below, so a body whose id is outside the table is
        // never reported.
        if (!a || !b || !ValidId(a->collisionId) || !ValidId(b->collisionId)) continue;
        if (table[a->collisionId][b->collisionId] != CollisionResponse::kImpulseAndCallback)
            continue;
        CollisionInfo info;
        info.bodyA = a;
        info.bodyB = b;
        // The normal comes from the first touching point found, not from the deepest one or a
        // mean. Bullet's normal on B points toward body 0, which is bodyA here.
        info.normal = FromBullet(manifold->getContactPoint(touching).m_normalWorldOnB);
        callback(info);
    }
}

}  // namespace platform
