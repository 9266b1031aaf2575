// The character's physical life after the mouse or the gravity let go of it: the rest
// tracking and the landing, the recovery that blends the physics pose back into the
// animation, the respawn on the floor when it left the screen, and the fade-in after it.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <glm/geometric.hpp>
#include <string>

#include "characters/AnimatedMesh.h"
#include "characters/AnimationSegment.h"
#include "characters/Character.h"
#include "characters/MeshFrame.h"
#include "characters/Ragdoll.h"
#include "characters/RecoveryFit.h"
#include "characters/SegBehavior.h"
#include "engine/DebugLog.h"
#include "engine/DesktopEngine.h"
#include "engine/Renderer.h"
#include "engine/StringHelpers.h"

namespace {

// Window alpha gained per second of the fade-in: full after about 1.42 s.
constexpr double kFadeInPerSecond = 180.0;
constexpr float kFullAlpha = 255.0f;
// The landed body is lifted a little so that the recovery does not start inside the floor.
constexpr float kLandingLift = 2.0f;
// Share of the physics pose that is left after one second of the recovery: e^-8.
constexpr double kRecoveryBlendRate = 8.0;
constexpr double kRecoverySeconds = 3.0;
// The recovery starts from the pose the body lies in: a share of the animated pose from its
// first frame on would turn and move the lying figure at once.
constexpr float kLandingBlend = 1.0f;
// Pixels a frame by which a character that got up comes onto what holds it up, and the
// distance that counts as on it.
constexpr float kSettlePerFrame = 2.0f;
constexpr float kSettled = 0.5f;
// Share of the rest of the way it goes in a frame.
constexpr float kSettleShare = 0.12f;
// Seconds into the recovery after which a body getting up on the floor rises toward its
// standing height: the physics floor lies below the line its feet stand on.
constexpr double kRiseFrom = 1.0;
// Up to this angle from upright (cosine of 35 degrees) a get-up turned to fit the body's lie
// turns back to face the viewer.
constexpr float kUprightCosine = 0.82f;
constexpr float kDegreesPerRadian = 57.29578f;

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

void Character::UpdateFall(double step, const platform::Matrix4& world) {
    if (fadingIn || !ragdoll) return;
    if (ragdoll->HasLanded() && !busy) {
        busy = true;
        ragdoll->blend = kLandingBlend;
        position.y += kLandingLift;
        ragdoll->thrown = false;
        ragdoll->HoldLie();
        // The recovery animation sounds even though the physics is still on.
        StartRecovery(world);
    }
    if (!busy) return;
    if (ragdoll->dragging) {
        // Taken again by the mouse: the recovery is abandoned.
        ragdoll->thrown = false;
        ragdoll->restTime = 0.0f;
        busy = false;
        fallTimer = 0.0;
        TurnToViewer();
        return;
    }
    fallTimer += step;
    ragdoll->blend *= static_cast<float>(std::exp(-kRecoveryBlendRate * step));
    if (RecoveryPoseUpright()) TurnToViewer();
    if (fallTimer > kRiseFrom) RiseTowardFloorLine();
    if (fallTimer > kRecoverySeconds) {
        ragdoll->restTime = 0.0f;
        ragdoll->thrown = false;
        fallTimer = 0.0;
        busy = false;
        ragdoll->blend = 0.0f;
        physicsOn = false;
        TurnToViewer();
        // Got up beside what it lay on: it falls on.
        footing = ragdoll->gravityFactor > 0.0f ? ragdoll->FindFooting() : Footing::kFloor;
        LogText(std::string("Got up on ") + FootingName(footing));
        settling_ = footing != Footing::kNothing;
        if (footing == Footing::kNothing) ragdoll->Activate();
    }
}

void Character::StartRecovery(const platform::Matrix4& world) {
    MeshFrame* root = ragdoll->physBones.empty() ? nullptr : ragdoll->physBones[0].frame;
    if (!root || behavior->recoveryList.empty()) {
        ResetHeading();
        behavior->RequestRandom();
        return;
    }
    // Each get-up starts lying one way: the one whose first pose, turned about the vertical,
    // comes nearest to how the body lies is played, turned that way, so that the body blends
    // into it without a turn or a jump.
    const platform::Matrix4 lying = root->physicsCombined;
    heading = 0.0f;
    mesh->yaw = baseYaw;
    mesh->ApplyYaw();
    AnimationSegment* chosen = nullptr;
    LieFit best;
    for (int index : behavior->recoveryList) {
        AnimationSegment* segment = behavior->segments[static_cast<std::size_t>(index)].get();
        mesh->PoseSegmentStart(*segment, world);
        const LieFit fit = FitLie(root->combined, lying);
        if (fit.score > best.score) {
            best = fit;
            chosen = segment;
        }
    }
    if (!chosen) {
        // A lie no get-up fits (its orientation is no number): a random animation takes over.
        LogText("No get-up fits how the body lies");
        behavior->RequestRandom();
        return;
    }
    behavior->RequestRecovery(chosen);
    heading = WrapAngle2Pi(best.turn);
    targetHeading = heading;
    turnDirection = 0.0f;
    mesh->yaw = heading + baseYaw;
    mesh->ApplyYaw();
    // The bones ease their turns relative to their parents, and the root, parent of the
    // first body, has just turned: eased, the lying body would swing round with it.
    for (PhysBone& bone : ragdoll->physBones) bone.smoothed.x = FLT_MAX;
    // The frames hold the chosen first pose until the animation has moved on to it.
    mesh->PoseSegmentStart(*chosen, world);
    LogText("Getting up with " + WideToNarrow(chosen->segmentName) + ", turned " +
            std::to_string(std::lround(best.turn * kDegreesPerRadian)) + " degrees");
}

bool Character::RecoveryPoseUpright() const {
    const PhysBone& bone = ragdoll->physBones.front();
    if (!bone.frame) return false;
    // The root bone's axis that points up while it stands, where the animation has it now.
    const platform::Vector3 standingUp =
        platform::TransformNormal({0.0f, 1.0f, 0.0f}, bone.inverseLoad);
    const platform::Vector3 up = platform::TransformNormal(standingUp, bone.frame->combined);
    const float length = glm::length(up);
    return length > 0.0f && up.y / length > kUprightCosine;
}

void Character::TurnToViewer() {
    if (heading != 0.0f && turnDirection == 0.0f) SetWalkDirection(0.0f, true);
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
