/*
 * Turns irregular calls into paced frames: PaceFrame gathers elapsed time in PacingState until the
 * gate opens, then spends it all on one step. SecondsUntilFrameDue predicts that moment without
 * changing the state, provided both are given the same timer.
 */
#include "engine/FramePacing.h"

#include <algorithm>
#include <utility>

#include "platform/system/MonotonicClock.h"

FrameTimer::FrameTimer(Clock clock) : clock_(std::move(clock)), lastElapsedQuery_(clock_()) {}

double FrameTimer::AbsoluteTime() { return clock_(); }

double FrameTimer::ElapsedTime() {
    double now = clock_();
    double elapsed = now - lastElapsedQuery_;
    lastElapsedQuery_ = now;
    return elapsed;
}

PacedStep PaceFrame(PacingState& state, FrameTimer& timer) {
    double now = timer.AbsoluteTime();
    // The first call has no earlier time to measure from, so it adds 0.
    if (!state.hasPreviousCall) {
        state.previousCallTime = now;
        state.hasPreviousCall = true;
    }
    state.frameTimeAccumulator += now - state.previousCallTime;
    state.previousCallTime = now;
    // The gate and the cap are single-precision constants compared in double.
    if (state.frameTimeAccumulator < double(kFrameGateSeconds)) return {};

    double step = state.frameTimeAccumulator;
    // After a step of 0.04 s, a gathered 0.1 s is held to 0.048 s and 0.031 s is raised to 0.032
    // s.
    if (state.previousPhysicsStep != 0.0) {
        if (step > 1.2 * state.previousPhysicsStep) step = 1.2 * state.previousPhysicsStep;
        if (step < 0.8 * state.previousPhysicsStep) step = 0.8 * state.previousPhysicsStep;
    }
    step = std::min(step, double(kMaxPhysicsStepSeconds));
    state.previousPhysicsStep = step;
    // The whole gathered time goes, even what the step left out, so a long pause causes no burst
    // of catch-up frames.
    state.frameTimeAccumulator = 0.0;

    PacedStep paced;
    paced.run = true;
    paced.physicsStep = float(step);
    paced.animationStep = std::min(timer.ElapsedTime(), kMaxAnimationStepSeconds);
    return paced;
}

double SecondsUntilFrameDue(const PacingState& state, FrameTimer& timer) {
    if (!state.hasPreviousCall) return 0.0;
    const double gathered =
        state.frameTimeAccumulator + (timer.AbsoluteTime() - state.previousCallTime);
    return std::max(0.0, double(kFrameGateSeconds) - gathered);
}

PacingState& ProcessPacingState() {
    static PacingState state;
    return state;
}

FrameTimer& ProcessFrameTimer() {
    static FrameTimer timer(platform::MonotonicSeconds);
    return timer;
}
