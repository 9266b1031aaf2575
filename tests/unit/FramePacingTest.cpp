#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "engine/FramePacing.h"

namespace {

struct Pass {
    double now;  // clock reading at this call
    bool run;
    double physicsStep;    // checked when run
    double animationStep;  // checked when run
};

struct PacingCase {
    const char* name;
    double timerCreated;
    std::vector<Pass> passes;
};
void PrintTo(const PacingCase& c, std::ostream* out) { *out << c.name; }

// The gate is the single-precision 0.03 (0.0299999993...).
const double kGate = double(0.03f);

const PacingCase kCases[] = {
    {"GateHoldsUntilThirtyMillisecondsAccumulate",
     0.0,
     {{0.0, false, 0, 0}, {0.01, false, 0, 0}, {0.02, false, 0, 0}, {0.035, true, 0.035, 0.035}}},
    // 0.0299999999 passes the single-precision gate (it would not pass 0.03 as a double).
    {"GateUsesTheSinglePrecisionValue",
     0.0,
     {{0.0, false, 0, 0}, {0.0299999999, true, 0.0299999999, 0.0299999999}}},
    {"JustBelowTheGateWaits", 0.0, {{0.0, false, 0, 0}, {kGate - 1e-10, false, 0, 0}}},
    {"FirstStepIsOnlyCapped", 0.0, {{0.0, false, 0, 0}, {0.4, true, double(0.05f), 0.1}}},
    {"StepGrowsAtMostTwentyPercent",
     0.0,
     {{0.0, false, 0, 0}, {0.035, true, 0.035, 0.035}, {0.095, true, 0.042, 0.06}}},
    {"StepShrinksAtMostTwentyPercent",
     0.0,
     {{0.0, false, 0, 0}, {0.045, true, 0.045, 0.045}, {0.076, true, 0.036, 0.031}}},
    {"StepNeverExceedsFiftyMilliseconds",
     0.0,
     {{0.0, false, 0, 0},
      {0.048, true, 0.048, 0.048},
      {0.108, true, double(0.05f), 0.06},
      {0.208, true, double(0.05f), 0.1}}},
    {"AnimationStepMeasuresFromThePreviousPacedFrame",
     0.0,
     {{0.0, false, 0, 0},
      {0.04, true, 0.04, 0.04},
      {0.05, false, 0, 0},
      {0.075, true, 0.035, 0.035}}},
    // The state is process-wide: the pause between two engine runs is accumulated time. The
    // first frame after it is still held to 1.2 x the previous step and the animation to 0.1 s.
    {"PauseBetweenRunsIsHeldByThePreviousStep",
     0.0,
     {{0.0, false, 0, 0},
      {0.04, true, 0.04, 0.04},
      {5.04, true, 0.048, 0.1},
      {5.08, true, 0.04, 0.04}}},
    {"AnimationStepStartsAtTheTimersCreation",
     10.0,
     {{10.5, false, 0, 0}, {10.6, true, double(0.05f), 0.1}}},
};

class PaceFrameTable : public ::testing::TestWithParam<PacingCase> {};

TEST_P(PaceFrameTable, Passes) {
    const PacingCase& c = GetParam();
    double now = c.timerCreated;
    FrameTimer timer([&now] { return now; });
    PacingState state;
    for (size_t i = 0; i < c.passes.size(); ++i) {
        const Pass& pass = c.passes[i];
        now = pass.now;
        PacedStep step = PaceFrame(state, timer);
        SCOPED_TRACE("pass " + std::to_string(i) + " at " + std::to_string(pass.now));
        ASSERT_EQ(step.run, pass.run);
        if (!pass.run) continue;
        EXPECT_NEAR(step.physicsStep, pass.physicsStep, 1e-6);
        EXPECT_NEAR(step.animationStep, pass.animationStep, 1e-9);
        EXPECT_EQ(state.frameTimeAccumulator, 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(FramePacing, PaceFrameTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FramePacing, StepsStayInBoundsOverAJitteryRun) {
    double now = 0.0;
    FrameTimer timer([&now] { return now; });
    PacingState state;
    double previous = 0.0;
    int frames = 0;
    // Passes every 4 to 23 ms, with a 0.3 s stall in the middle.
    for (int i = 0; i < 400; ++i) {
        now += 0.004 + 0.001 * ((i * 7) % 20) + (i == 200 ? 0.3 : 0.0);
        PacedStep step = PaceFrame(state, timer);
        if (!step.run) continue;
        ++frames;
        EXPECT_LE(step.physicsStep, 0.05f);
        EXPECT_LE(step.animationStep, 0.1);
        if (previous != 0.0) {
            EXPECT_LE(step.physicsStep, 1.2 * previous + 1e-7);
            EXPECT_GE(step.physicsStep, 0.8 * previous - 1e-7);
        }
        previous = step.physicsStep;
    }
    EXPECT_GT(frames, 50);
}

// The engine thread sleeps until the due time: waking then lets the frame through, and not
// a moment earlier.
TEST(FramePacing, DueTimeIsWhenTheGateOpens) {
    double now = 0.0;
    FrameTimer timer([&now] { return now; });
    PacingState state;
    EXPECT_EQ(SecondsUntilFrameDue(state, timer), 0.0);  // nothing paced yet
    ASSERT_FALSE(PaceFrame(state, timer).run);
    for (int frame = 0; frame < 3; ++frame) {
        const double due = SecondsUntilFrameDue(state, timer);
        EXPECT_NEAR(due, kGate, 1e-9);
        now += due * 0.5;
        ASSERT_FALSE(PaceFrame(state, timer).run);
        EXPECT_NEAR(SecondsUntilFrameDue(state, timer), due * 0.5, 1e-9);
        now += SecondsUntilFrameDue(state, timer) - 1e-6;
        ASSERT_FALSE(PaceFrame(state, timer).run);
        now += SecondsUntilFrameDue(state, timer);
        ASSERT_TRUE(PaceFrame(state, timer).run);
    }
}

}  // namespace
