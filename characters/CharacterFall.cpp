// The character's physical life after the mouse or the gravity let go of it: the rest
// tracking and the landing, the recovery that blends the physics pose back into the
// animation, the respawn on the floor when it left the screen, and the fade-in after it.
#include <cmath>

#include "characters/AnimatedMesh.h"
#include "characters/Character.h"
#include "characters/Ragdoll.h"
#include "characters/SegBehavior.h"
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
    if (fallTimer > kRecoverySeconds) {
        ragdoll->restTime = 0.0f;
        ragdoll->thrown = false;
        fallTimer = 0.0;
        busy = false;
        ragdoll->blend = 0.0f;
        physicsOn = false;
    }
}
