/*
 * Runs the collision mode as a small state machine: requests start a fade, and repeated calls of
 * Advance step through the colliders until the mode settles at on or off.
 */
#include "interface/CollisionFade.h"

#include "interface/GdiComponents.h"

bool CollisionFade::Request(int requested) {
    if (requested < kCollisionOff || requested > kCollisionOn) return false;
    const bool fromOff = mode_ == kCollisionOff && requested != kCollisionFadingOut;
    const bool fromOn = mode_ == kCollisionOn && requested != kCollisionFadingIn;
    if (!fromOff && !fromOn) return false;
    mode_ = requested;
    return true;
}

void CollisionFade::Force(int mode) {
    if (mode >= kCollisionOff && mode <= kCollisionOn) mode_ = mode;
}

void CollisionFade::Restart() {
    index_ = 0;
    timer_ = 0.0f;
}

CollisionFade::Step CollisionFade::Advance(float seconds, std::size_t count) {
    Step stepped;
    if (mode_ != kCollisionFadingOut && mode_ != kCollisionFadingIn) return stepped;
    stepped.alpha = mode_ == kCollisionFadingIn ? 255 : 0;
    timer_ += seconds;
    // At most one collider per call, and time beyond the step is dropped: a 0.35 s frame still
    // steps one.
    if (timer_ > kStepSeconds && index_ < count) {
        stepped.index = static_cast<int>(index_);
        ++index_;
        timer_ = 0.0f;
    }
    // ">=": a list that shrank during the fade must still end it.
    if (index_ >= count) {
        // With three colliders, the call that returns index 2 also ends the fade.
        Restart();
        mode_ = mode_ == kCollisionFadingOut ? kCollisionOff : kCollisionOn;
    }
    return stepped;
}
