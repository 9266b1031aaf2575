// The pre-step: the mouse kicks, grabs, drags and throws the ragdoll's bodies by setting
// their velocities and angular momenta.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <glm/geometric.hpp>

#include "characters/AnimatedMesh.h"
#include "characters/Character.h"
#include "characters/MouseData.h"
#include "characters/Ragdoll.h"
#include "characters/RagdollGeometry.h"
#include "engine/Renderer.h"
#include "engine/SoundManager.h"

namespace {

using platform::Vector3;

constexpr float kWheelPush = 25.0f;
constexpr float kKickUp = 20.0f;
constexpr float kKickAway = 250.0f;
constexpr float kSmallTurn = 0.3141593f;  // pi / 10
constexpr float kLargeTurn = 1.0471976f;  // pi / 3
constexpr float kFastTurnGain = 35.0f;
constexpr float kSlowTurnGain = 5.0f;
constexpr float kHeldTurnShare = 0.2f;

Vector3 CameraPosition() {
    return Renderer::instance ? Renderer::instance->cameraPosition : Vector3(0.0f);
}

}  // namespace

// Works only while no body is held; during a hold the wheel value is left unconsumed. Otherwise it
// is cleared after use, so one movement pushes once. The push replaces the root body's velocity,
// sideways motion included.
void Ragdoll::ApplyWheelForce() {
    MouseData* mouse = MouseData::instance;
    if (!mouse || pickedBody != -1) return;
    if (!bodies.empty() && bodies[0]) {
        if (mouse->wheel > 0.0f) bodies[0]->SetVelocity({0.0f, 0.0f, kWheelPush * impulseScale});
        if (mouse->wheel < 0.0f) bodies[0]->SetVelocity({0.0f, 0.0f, -kWheelPush * impulseScale});
    }
    mouse->wheel = 0.0f;
}

// Handles the wheel, then a kick, a grab and a release, and last steers the body still held. The
// order lets a body grabbed in this step be dragged at once and one released in this step go
// without a further pull.
void Ragdoll::PreStep() {
    MouseData* mouse = MouseData::instance;
    if (!mouse || !owner || !simulator) return;
    const int bodyCount = static_cast<int>(bodies.size());
    const auto valid = [&](int index) {
        return index >= 0 && index < bodyCount && bodies[index] != nullptr;
    };

    ApplyWheelForce();
    dragTime += AnimationStep();

    if ((mouse->middleDown && mouse->middleChanged) || mouse->doubleClick) {
        // Cleared before the bone is checked, so a double click that hits no body is not tried
        // again in the next step.
        mouse->doubleClick = false;
        const int b = mouse->pickedBone;
        if (!valid(b)) return;
        dragTime = 0.0f;
        owner->physicsOn = true;
        TakeOverFromAnimation();
        if (SoundManager* sound = SoundManager::instance) sound->PlayHit();
        bodies[b]->SetVelocity({0.0f, kKickUp * impulseScale, kKickAway * impulseScale});
        blend = 1.0f;
        owner->busy = false;
        owner->fallTimer = 0.0;
        // A rest counted before the kick, up to a landing, is no rest of this flight.
        restTime = 0.0f;
        thrown = true;
    }

    if ((mouse->dragging && pickedBody == -1) ||
        (mouse->leftDown && mouse->leftChanged && (thrown || owner->physicsOn))) {
        int b = mouse->pickedBone;
        if (b == -1) b = mouse->grabBone;
        if (!valid(b)) return;
        dragTime = 0.0f;
        owner->physicsOn = true;
        TakeOverFromAnimation();
        blend = 1.0f;
        pickedBody = b;
        dragging = true;
        thrown = false;
        owner->fallTimer = 0.0;
        owner->busy = false;
        // Taken during a get-up, it had rested long enough to land: let go, it rests afresh
        // before it lands again, or it would get up wherever it was let go.
        restTime = 0.0f;
        // The gap between the cursor's point and the body's centre, kept so the body does not jump
        // to the cursor. Grabbed at x 12 with its centre at 10, the offset is 2; a cursor moved to
        // 15 then asks for 15 - 10 - 2 = 3.
        grabOffset =
            (CameraPosition() + mouse->pickDirection * mouse->hitDistance) - bodies[b]->Position();
    }

    if (!mouse->leftDown && mouse->leftChanged) {
        pickedBody = -1;
        if (dragging) {
            thrown = true;
            dragging = false;
        }
    }

    if (!valid(pickedBody)) return;
    platform::RigidBody* held = bodies[pickedBody];

    // Renewed in each step of a hold, because the post-step multiplies the velocities by blend and
    // a lower value would weaken the drag.
    blend = 1.0f;
    const Vector3 target = CameraPosition() + mouse->pickDirection * mouse->hitDistance;
    const Vector3 p = held->Position();
    Vector3 v = target - p - grabOffset;

    const ContactRecord& contact = contacts[pickedBody];
    if (touching && contact.otherBody) {
        const platform::PhysicsBody* other = contact.otherBody;
        Vector3 n = Vec3Normalized(contactNormal.x, contactNormal.y, contactNormal.z);
        if (environment.size() > kRightWallBody && other == environment[kRightWallBody]) {
            // Drops the part of the pull along the wall's normal so that the body slides: with n
            // (1, 0, 0), a pull of (3, 4, 0) becomes (0, 4, 0).
            v -= n * glm::dot(n, v);
        } else {
            const Vector3 o = other->Position();
            const Vector3 d(o.x - p.x, o.y - p.y, 0.0f);
            if (glm::dot(n, d) < 0.0f) n = -n;
            const bool ceiling =
                environment.size() > kCeilingBody && other == environment[kCeilingBody];
            // Only a pull towards the other body's centre loses its normal part; a pull away stays
            // whole, so the body can be lifted off. At the ceiling nothing is removed.
            if (glm::dot(d, v) >= 0.0f && !ceiling) v -= n * glm::dot(n, v);
        }
    }

    float turn = 0.0f;
    if (bodies[0]) {
        const platform::Matrix4 root = bodies[0]->WorldTransform();
        const float zx = root.m[2][0];
        // Rounding can push the cosine just past 1, where acos would return NaN.
        const float a = std::clamp(root.m[2][2], -1.0f, 1.0f);
        const float baseYaw = owner->baseYaw;
        float d = baseYaw - std::acos(a);
        // acos gives no direction, so the sign comes from the x part of the root's z axis. With
        // baseYaw 0 and the root turned by 0.5 towards positive x, d goes from -0.5 to 0.5.
        if ((zx > 0.0f && std::fabs(baseYaw) < 0.001f) ||
            (zx < 0.0f && std::fabs(baseYaw) > 0.001f))
            d = -d;
        const float previous = previousTurn == FLT_MAX ? d : previousTurn;
        // A change of sign near zero means the turn has arrived, and d becomes 0. Near half a turn
        // it is only the angle wrapping: from 3.0 to -3.1 the sum is -0.1, so d becomes 3.1 and
        // the body keeps turning the same way.
        if ((previous < 0.0f && d > 0.0f) || (previous > 0.0f && d < 0.0f)) {
            if (std::fabs(d) <= kSmallTurn) {
                d = 0.0f;
            } else if (std::fabs(previous + d) < kSmallTurn) {
                d = -d;
            }
        }
        previousTurn = d;
        // A d of 1.2 gives 42 and 0.5 gives 2.5; 0.2 leaves turn at 0, which stops trembling
        // around the goal.
        if (std::fabs(d) > kLargeTurn) {
            turn = kFastTurnGain * d;
        } else if (std::fabs(d) > kSmallTurn) {
            turn = kSlowTurnGain * d;
        }
    }

    held->SetVelocity(v * impulseScale);
    // Runs after the held body's velocity is set, so that body loses its depth motion too.
    // Clearing the momentum about y leaves the turn below as its only source.
    for (platform::RigidBody* body : bodies) {
        if (!body) continue;
        body->SetTorque(body->Torque());
        body->SetForce(body->Force());
        Vector3 momentum = body->AngularMomentum();
        momentum.y = 0.0f;
        body->SetAngularMomentum(momentum);
        Vector3 velocity = body->Velocity();
        velocity.z = 0.0f;
        body->SetVelocity(velocity);
    }
    if (pickedBody > 0) {
        const auto turnY = [](platform::RigidBody* body, float value) {
            if (!body) return;
            Vector3 momentum = body->AngularMomentum();
            momentum.y = value;
            body->SetAngularMomentum(momentum);
        };
        // The held body comes first: if it is also body 1, the full turn then overwrites its
        // fifth. For a turn of 42 that share is 8.4.
        turnY(held, kHeldTurnShare * turn);
        if (bodyCount > 1) turnY(bodies[1], turn);
        turnY(bodies[0], turn);
    }
}
