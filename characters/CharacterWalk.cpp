// Turning and walking the character with the arrow keys, and the keys that request
// animations.
#include <algorithm>
#include <cmath>

#include "characters/AnimatedMesh.h"
#include "characters/AnimationPlaylist.h"
#include "characters/Character.h"
#include "characters/Ragdoll.h"
#include "characters/SegBehavior.h"
#include "engine/DebugLog.h"
#include "engine/Renderer.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kTurnPerFrame = 0.1f;  // radians, whatever the frame time
constexpr float kStepLength = 2.5f;
constexpr float kVerticalStepFactor = 0.75f;  // the floor recedes with height
constexpr float kAngleTolerance = 0.0001f;
// Pixels kept between the drawn figure and the screen's edges.
constexpr float kEdgeRoom = 1.0f;
// Pixels a frame by which a figure partly outside the screen slides in.
constexpr float kSlideInPerFrame = 6.0f;
// Pixels a frame by which a figure stopped by a side edge steps up to it once it stands.
constexpr float kStepUpPerFrame = 2.0f;
// Pixels it leaves between itself and that edge: its idle moves its arms and head by a few
// pixels, which must not take them past the edge.
constexpr float kIdleRoom = 10.0f;
// Pixels from there at which it has stepped up.
constexpr float kSteppedUp = 0.5f;

}  // namespace

float Character::WrapAngle2Pi(float a) {
    while (a < 0.0f) a += kTwoPi;
    while (a >= kTwoPi) a -= kTwoPi;
    return a;
}

bool Character::AngleInRange(float a, float b, float c) {
    const float low = std::fmin(a, b);
    const float high = std::fmax(a, b);
    for (int k = -1; k <= 1; ++k) {
        const float shift = kTwoPi * static_cast<float>(k);
        if (low + shift - kAngleTolerance <= c && c <= high + shift + kAngleTolerance) return true;
    }
    return false;
}

void Character::SetWalkDirection(float target, bool keepCurrent) {
    if (target != heading && (target != targetHeading || turnDirection == 0.0f)) {
        targetHeading = target;
        const float wrapped = WrapAngle2Pi(heading);
        if (std::fabs(wrapped - target) <= kPi) {
            turnDirection = target >= wrapped ? 1.0f : -1.0f;
        } else {
            // The shorter way crosses 0.
            turnDirection = target <= kPi ? 1.0f : -1.0f;
        }
    }
    if (!keepCurrent && behavior) behavior->RequestRun();
}

void Character::Walk(float target, const platform::Vector3& step) {
    SetWalkDirection(target, false);
    if (heading == target && !walkStepReady) {
        walkVector = step;
        walkStepReady = true;
    }
}

void Character::WalkDown() { Walk(0.0f, {0.0f, -0.5f, 0.0f}); }
void Character::WalkLeftDown() { Walk(kPi / 4.0f, {-0.5f, -0.5f, 0.0f}); }
void Character::WalkLeft() { Walk(kPi / 2.0f, {-0.5f, 0.0f, 0.0f}); }
void Character::WalkLeftUp() { Walk(3.0f * kPi / 4.0f, {-0.5f, 0.5f, 0.0f}); }
void Character::WalkUp() { Walk(kPi, {0.0f, 0.5f, 0.0f}); }
void Character::WalkRightUp() { Walk(5.0f * kPi / 4.0f, {0.5f, 0.5f, 0.0f}); }
void Character::WalkRight() { Walk(3.0f * kPi / 2.0f, {0.5f, 0.0f, 0.0f}); }
void Character::WalkRightDown() { Walk(7.0f * kPi / 4.0f, {0.5f, -0.5f, 0.0f}); }

void Character::WalkByArrowKeys(bool left, bool right, bool up, bool down) {
    if (left) {
        if (up)
            WalkLeftUp();
        else if (down)
            WalkLeftDown();
        else
            WalkLeft();
    } else if (right) {
        if (up)
            WalkRightUp();
        else if (down)
            WalkRightDown();
        else
            WalkRight();
    } else if (up) {
        WalkUp();
    } else if (down) {
        WalkDown();
    } else if (behavior) {
        behavior->SetInterrupt();
    }
}

void Character::HandleAnimationKey(int keyCode) {
    if (busy || !behavior) return;
    if (keyCode >= 0x31 && keyCode <= 0x3A) {
        behavior->RequestAction(keyCode - 0x31);
    } else if (keyCode >= 'A' && keyCode <= 'Z') {
        if (!behavior->RequestByHotKey(static_cast<char>(keyCode)) && keyCode == 'N')
            PlayNextInPlaylist();
    }
}

void Character::PlayNextInPlaylist() {
    if (currentPlaylist && behavior) behavior->RequestPlaylistEntry(currentPlaylist, -1);
}

bool Character::IsOffScreen(const platform::Vector3& p, const platform::Vector3& step) const {
    const Renderer* renderer = Renderer::instance;
    if (!renderer) return false;
    const platform::Vector3 q = renderer->Project(p);
    const float width = static_cast<float>(renderer->screenWidth);
    return (step.x > 0.0f && q.x >= width - marginX) || (step.x < 0.0f && q.x < marginX) ||
           (step.y < 0.0f && q.y > FloorRow()) || (step.y > 0.0f && q.y < marginY);
}

bool Character::StepLeavesScreen(const platform::Vector3& move) const {
    const Renderer* renderer = Renderer::instance;
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    if (!renderer || !renderer->DrawnScreenArea(&left, &top, &right, &bottom)) return false;
    const platform::Vector3 from = renderer->Project(position);
    const platform::Vector3 to = renderer->Project(position + move);
    left = std::min(left, from.x - strideLeft_);
    right = std::max(right, from.x + strideRight_);
    const float dx = to.x - from.x, dy = to.y - from.y;
    const float width = static_cast<float>(renderer->screenWidth);
    const float height = static_cast<float>(renderer->screenHeight);
    return (dx > 0.0f && right + dx > width - 1.0f - kEdgeRoom) ||
           (dx < 0.0f && left + dx < kEdgeRoom) ||
           (dy > 0.0f && bottom + dy > height - 1.0f - kEdgeRoom) ||
           (dy < 0.0f && top + dy < kEdgeRoom);
}

void Character::MeasureStride() {
    const Renderer* renderer = Renderer::instance;
    const bool walking =
        behavior && !physicsOn && !busy && mesh->currentSegment == behavior->runSegment;
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    if (!renderer || !walking || !renderer->DrawnScreenArea(&left, &top, &right, &bottom)) {
        if (!walking) strideLeft_ = strideRight_ = 0.0f;
        return;
    }
    // The root has not moved since the drawing.
    const float rootX = renderer->Project(position).x;
    strideLeft_ = std::max(strideLeft_, rootX - left);
    strideRight_ = std::max(strideRight_, right - rootX);
}

void Character::KeepWhole() {
    const Renderer* renderer = Renderer::instance;
    if (!renderer || !ragdoll || physicsOn || busy || ragdoll->dragging) return;
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    if (!renderer->DrawnScreenArea(&left, &top, &right, &bottom)) return;
    const float lastColumn = static_cast<float>(renderer->screenWidth) - 1.0f - kEdgeRoom;
    const float lastRow = static_cast<float>(renderer->screenHeight) - 1.0f - kEdgeRoom;
    float dx = 0.0f, dy = 0.0f;
    if (left < kEdgeRoom) {
        dx = kEdgeRoom - left;
    } else if (right > lastColumn) {
        dx = lastColumn - right;
    }
    // A figure stopped by the top while walking may stand taller than it walked (a hat held
    // higher): it slides down until whole, unless what it stands on holds it where it is.
    if (bottom > lastRow) {
        dy = lastRow - bottom;
    } else if (top < kEdgeRoom && footing != Footing::kObstacle) {
        dy = kEdgeRoom - top;
    }
    if (dx == 0.0f && dy == 0.0f) return;
    dx = std::clamp(dx, -kSlideInPerFrame, kSlideInPerFrame);
    dy = std::clamp(dy, -kSlideInPerFrame, kSlideInPerFrame);
    const platform::Vector3 at = renderer->Project(position);
    position = renderer->Unproject({at.x + dx, at.y + dy, at.z});
}

void Character::StepUpToEdge() {
    if (edgeAhead_ == 0) return;
    const Renderer* renderer = Renderer::instance;
    if (!renderer || !ragdoll || !behavior || physicsOn || busy || ragdoll->dragging ||
        turnDirection != 0.0f) {
        edgeAhead_ = 0;
        return;
    }
    // The stride is as wide as the step that the edge refused: it has to close first, or the
    // figure would cross the edge at its widest.
    if (mesh->currentSegment == behavior->runSegment || mesh->BlendingSegments()) return;
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    if (!renderer->DrawnScreenArea(&left, &top, &right, &bottom)) return;
    const float lastColumn = static_cast<float>(renderer->screenWidth) - 1.0f - kEdgeRoom;
    const float gap = (edgeAhead_ < 0 ? left - kEdgeRoom : lastColumn - right) - kIdleRoom;
    if (gap <= kSteppedUp) {
        edgeAhead_ = 0;
        return;
    }
    const platform::Vector3 at = renderer->Project(position);
    const float dx = static_cast<float>(edgeAhead_) * std::min(gap, kStepUpPerFrame);
    position = renderer->Unproject({at.x + dx, at.y, at.z});
}

void Character::UpdateWalk() {
    steppedLastUpdate = false;
    if (turnDirection != 0.0f) {
        edgeAhead_ = 0;
        walkVector.z = -1.0f;
        const float previous = heading;
        heading += turnDirection * kTurnPerFrame;
        LogNumber("mRotation", WrapAngle2Pi(heading));
        if (AngleInRange(previous, heading, targetHeading)) {
            heading = targetHeading;
            turnDirection = 0.0f;
        }
        heading = WrapAngle2Pi(heading);
        mesh->yaw = heading + baseYaw;
        mesh->ApplyYaw();
        return;
    }
    if (!walkStepReady) return;
    platform::Vector3 move(walkVector.x * kStepLength, 0.0f, 0.0f);
    // An obstacle's top is a line: on it there is no walking up or down.
    if (footing != Footing::kObstacle) move.y = walkVector.y * kVerticalStepFactor * kStepLength;
    if (!IsOffScreen(position + walkVector, walkVector) && !StepLeavesScreen(move)) {
        position += move;
        steppedLastUpdate = true;
        edgeAhead_ = 0;
        // Walked up or down, it stands where the step took it.
        if (move.y != 0.0f) settling_ = false;
    } else if (move.x != 0.0f && StepLeavesScreen({move.x, 0.0f, 0.0f})) {
        const Renderer* renderer = Renderer::instance;
        const float toward = renderer->Project(position + platform::Vector3(move.x, 0.0f, 0.0f)).x -
                             renderer->Project(position).x;
        edgeAhead_ = toward < 0.0f ? -1 : 1;
    }
    walkStepReady = false;
}
