#pragma once
// Frame pacing. A frame runs only once 0.03 s have accumulated; its physics step is the
// accumulated time held within 0.8 to 1.2 times the previous step and to at most 0.05 s; its
// animation step is the time since the previous paced frame, at most 0.1 s. The state and the
// timer are process-wide: a pause between two engine runs counts as accumulated time.
#include <functional>

// The frame timer: the absolute time, and the time elapsed since its own previous elapsed
// query (the first one measures from the timer's creation).
class FrameTimer {
  public:
    using Clock = std::function<double()>;  // seconds of a monotonic clock

    explicit FrameTimer(Clock clock);
    double AbsoluteTime();
    double ElapsedTime();

  private:
    Clock clock_;
    double lastElapsedQuery_;
};

struct PacingState {
    double frameTimeAccumulator = 0.0;
    double previousPhysicsStep = 0.0;  // 0 before the first paced frame
    double previousCallTime = 0.0;     // taken from the timer at the first call
    bool hasPreviousCall = false;
};

struct PacedStep {
    bool run = false;  // false: the gate held this pass back, nothing advances
    float physicsStep = 0.0f;
    double animationStep = 0.0;
};

inline constexpr float kFrameGateSeconds = 0.03f;
inline constexpr float kMaxPhysicsStepSeconds = 0.05f;
inline constexpr double kMaxAnimationStepSeconds = 0.1;

PacedStep PaceFrame(PacingState& state, FrameTimer& timer);

// Seconds from now until the gate will let the next frame through (0: it would now).
double SecondsUntilFrameDue(const PacingState& state, FrameTimer& timer);

// The process's pacing state and frame timer (on the monotonic clock).
PacingState& ProcessPacingState();
FrameTimer& ProcessFrameTimer();
