// The character's physical life after the mouse or the gravity let go of it: the rest
// tracking and the landing, the recovery that blends the physics pose back into the
// animation, the respawn on the floor when it left the screen, and the fade-in after it.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <glm/geometric.hpp>
#include <string>

#include "characters/AnimatedMesh.h"
#include "characters/Character.h"
#include "characters/Ragdoll.h"
#include "characters/SegBehavior.h"
#include "engine/DebugLog.h"
#include "engine/DesktopEngine.h"
#include "engine/Renderer.h"

namespace {

// Window alpha gained per second of the fade-in: full after about 1.42 s.
constexpr double kFadeInPerSecond = 180.0;
constexpr float kFullAlpha = 255.0f;
// The landed body is lifted a little so that the recovery does not start inside the floor.
constexpr float kLandingLift = 2.0f;
// Share of the physics pose that is left after one second of the recovery: e^-8.
constexpr double kRecoveryBlendRate = 8.0;
constexpr double kRecoverySeconds = 3.0;
// The pose halfway between physics and animation when the recovery starts.
constexpr float kLandingBlend = 0.5f;
// Pixels a frame by which a character that got up comes onto what holds it up, and the
// distance that counts as on it.
constexpr float kSettlePerFrame = 2.0f;
constexpr float kSettled = 0.5f;
// Share of the rest of the way it goes in a frame.
constexpr float kSettleShare = 0.12f;
// Seconds into the recovery after which a body getting up on the floor rises toward its
// standing height: the physics floor lies below the line its feet stand on.
constexpr double kRiseFrom = 1.0;

const char* FootingName(Footing footing) {
    switch (footing) {
        case Footing::kFloor:
            return "the floor";
        case Footing::kObstacle:
            return "an obstacle";
        case Footing::kNothing:
            break;
    }
    return "nothing";
}

}  // namespace

void Character::ResetHeading() {
    if (heading == 0.0f) return;
    heading = 0.0f;
    mesh->yaw = baseYaw;
    mesh->ApplyYaw();
}

void Character::ResetToFloor(bool randomRecovery) {
    ComputeFloorPosition(nullptr);
    if (DesktopEngine* engine = DesktopEngine::instance) engine->windowAlpha = 0.0f;
    if (randomRecovery) {
        behavior->RequestRandom();
    } else {
        behavior->RequestDefault();
    }
    if (ragdoll) {
        ragdoll->restTime = 0.0f;
        ragdoll->thrown = false;
        ragdoll->blend = 0.0f;
    }
    physicsOn = false;
    footing = Footing::kFloor;
    fadingIn = true;
    busy = false;
    ResetHeading();
}

void Character::ResetRagdoll() {
    if (!ragdoll) return;
    const platform::Vector3 gravity =
        ragdoll->simulator ? ragdoll->simulator->Gravity() : ragdoll->gravity;
    ragdoll->DestroyBodies(false);
    ragdoll->Reset();
    ragdoll->SetGravity(gravity.x, gravity.y, gravity.z);
    needsFloorPlacement = true;
    // The new world holds the bodies in their rest pose and knows of no throw, so nothing
    // would ever land: the character stands again on its floor place.
    physicsOn = false;
    busy = false;
    fallTimer = 0.0;
}

void Character::UpdateFade(double step) {
    if (busy) return;
    if (ragdoll) ragdoll->TrackRest();
    if (!fadingIn) return;
    fadeTimer_ += step;
    DesktopEngine* engine = DesktopEngine::instance;
    const double alpha = kFadeInPerSecond * fadeTimer_;
    if (engine) engine->windowAlpha = static_cast<float>(alpha);
    if (alpha > kFullAlpha) {
        if (engine) engine->windowAlpha = kFullAlpha;
        fadingIn = false;
        fadeTimer_ = 0.0;
    }
}

void Character::KeepOnScreen() {
    const Renderer* renderer = Renderer::instance;
    if (!renderer) return;
    if (screenPosition.x > static_cast<float>(renderer->screenWidth) ||
        screenPosition.y > static_cast<float>(renderer->screenHeight) || screenPosition.x < 0.0f ||
        screenPosition.y < 0.0f)
        ResetToFloor(true);
}

void Character::UpdateFall(double step) {
    if (fadingIn || !ragdoll) return;
    if (ragdoll->HasLanded() && !busy) {
        busy = true;
        // The recovery animation sounds even though the physics is still on.
        behavior->RequestRandom();
        ragdoll->blend = kLandingBlend;
        position.y += kLandingLift;
        ragdoll->thrown = false;
    }
    if (!busy) return;
    if (ragdoll->dragging) {
        // Taken again by the mouse: the recovery is abandoned.
        ragdoll->thrown = false;
        ragdoll->restTime = 0.0f;
        busy = false;
        fallTimer = 0.0;
        return;
    }
    fallTimer += step;
    ragdoll->blend *= static_cast<float>(std::exp(-kRecoveryBlendRate * step));
    ResetHeading();
    if (fallTimer > kRiseFrom) RiseTowardFloorLine();
    if (fallTimer > kRecoverySeconds) {
        ragdoll->restTime = 0.0f;
        ragdoll->thrown = false;
        fallTimer = 0.0;
        busy = false;
        ragdoll->blend = 0.0f;
        physicsOn = false;
        // Got up beside what it lay on: it falls on.
        footing = ragdoll->gravityFactor > 0.0f ? ragdoll->FindFooting() : Footing::kFloor;
        LogText(std::string("Got up on ") + FootingName(footing));
        settling_ = footing != Footing::kNothing;
        if (footing == Footing::kNothing) ragdoll->Activate();
    }
}

void Character::RiseTowardFloorLine() {
    const Renderer* renderer = Renderer::instance;
    if (!renderer || !hasStandingPelvis_ || ragdoll->anchor.x == FLT_MAX ||
        ragdoll->gravityFactor <= 0.0f || ragdoll->FindFooting() != Footing::kFloor)
        return;
    // Where the root stands, with the pelvis as far above or below its standing height as the
    // get-up has it now. It only rises: a line below the physics floor would push the bodies
    // into it; the move onto the line after the get-up takes it down there.
    const platform::Vector3 at = renderer->Project(position);
    const platform::Vector3 line = renderer->Unproject({at.x, FloorRow(), at.z});
    const float standingY = line.y + ragdoll->anchor.y - standingPelvis_;
    if (standingY > position.y) Settle({position.x, standingY, position.z});
}

void Character::KeepFooting() {
    const Renderer* renderer = Renderer::instance;
    if (!renderer || !ragdoll || physicsOn || busy || ragdoll->dragging) {
        settling_ = false;
        return;
    }
    // The height of the pelvis above the root while it stands on the floor: the pose a get-up
    // rises toward.
    if (footing == Footing::kFloor && !settling_ && ragdoll->anchor.x != FLT_MAX) {
        standingPelvis_ = ragdoll->anchor.y;
        hasStandingPelvis_ = true;
    }
    if (footing == Footing::kObstacle && ragdoll->gravityFactor > 0.0f) {
        float lift = 0.0f;
        if (ragdoll->FindFooting(&lift) != Footing::kObstacle) {
            LogText("What it stood on has gone: it falls");
            footing = Footing::kNothing;
            settling_ = false;
            ragdoll->Activate();
            return;
        }
        if (settling_) Settle({position.x, position.y + lift, position.z});
    } else if (settling_) {
        // Back to the floor line and the depth of its floor place, where it first stood (a
        // throw or a kick leaves it nearer or further).
        const platform::Vector3 at = renderer->Project(position);
        const float row = FloorRow();
        Settle(renderer->Unproject({at.x, row, FloorDepthAt(row)}));
    }
}

void Character::Settle(const platform::Vector3& target) {
    const Renderer* renderer = Renderer::instance;
    const platform::Vector3 at = renderer->Project(position);
    const platform::Vector3 to = renderer->Project(target);
    const float unitsPerPixel =
        glm::length(renderer->Unproject({at.x + 1.0f, at.y, at.z}) - position);
    const float distance = glm::length(target - position);
    if (std::fabs(to.x - at.x) < kSettled && std::fabs(to.y - at.y) < kSettled &&
        distance < kSettled * unitsPerPixel) {
        position = target;
        settling_ = false;
        return;
    }
    // A share of the way, at least a little, at most the whole of it.
    const float step =
        std::min(distance, std::max(kSettleShare * distance, kSettlePerFrame * unitsPerPixel));
    position += (target - position) * (step / distance);
}
