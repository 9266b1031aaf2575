/*
 * Checks FadeStep, which moves a FadeState forward by one time step. The table test applies one
 * step to each row's starting state and compares the result field by field. The last test repeats
 * steps on a single state, fading in and then out, so its second half starts from what the first
 * left behind. Both hold the engine lock while they work on the state.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "engine/EngineLock.h"
#include "engine/Fades.h"

namespace {

struct FadeCase {
    const char* name;
    FadeState before;
    double dt;
    FadeState after;
};
// GoogleTest finds this overload by argument type, so a failing row prints its name instead of the
// raw bytes of the struct.
void PrintTo(const FadeCase& c, std::ostream* out) { *out << c.name; }

// Trailing flags default to false, so a row lists them only up to the last one it sets.
// exitRequest comes last here although it sits before the other flags in the struct, whose order
// the designated initialisers must follow.
FadeState Make(float alpha, float progress, float elapsed, bool restoring, bool fadingOut,
               bool keepRunning = false, bool uiOnly = false, bool keepAlpha = false,
               bool exitRequest = false) {
    // Made whole at once: the flags are the engine lock's once the state exists.
    return FadeState{.windowAlpha = alpha,
                     .fadeProgress = progress,
                     .fadeElapsed = elapsed,
                     .exitRequest = exitRequest,
                     .restoring = restoring,
                     .fadingOut = fadingOut,
                     .minimisedKeepRunning = keepRunning,
                     .uiOnly = uiOnly,
                     .keepAlpha = keepAlpha};
}

// A step of 0.1 s moves progress by 0.222 and alpha by 255 * 0.222 = 56.61. A fade-out from 255
// therefore lands on 198.39, while a fade-in stays at 0 until its elapsed time has passed 0.2 s.
const FadeCase kCases[] = {
    {"FadeInWaitsTwoTenths", Make(0, 0, 0.1f, true, false), 0.1, Make(0, 0, 0.2f, true, false)},
    {"FadeInAdvancesPastTwoTenths", Make(0, 0, 0.15f, true, false), 0.1,
     Make(56.61f, 0.222f, 0.25f, true, false)},
    {"FadeInClampsAtOne", Make(250, 0.99f, 0.5f, true, false), 0.1,
     Make(255, 1, 0.6f, true, false)},
    {"FadeInEndsOneStepAfterFullProgress", Make(255, 1, 0.7f, true, false, true, true, true), 0.03,
     Make(255, 1, 0, false, false, false, false, false)},
    {"FadeOutAdvances", Make(255, 1, 0, false, true), 0.1,
     Make(198.39f, 0.778f, 0.1f, false, true)},
    {"FadeOutEndsTheRun", Make(0, 0, 0.5f, false, true), 0.03,
     Make(0, 0, 0, false, false, false, false, false, true)},
    {"FadeOutOfTheInterfaceOnlyKeepsTheRunAndTheAlpha",
     Make(255, 0, 0.5f, false, true, true, false, true), 0.03,
     Make(255, 0, 0, false, false, true, false, false, false)},
    {"FadeOutToInterfaceOnlyKeepsTheRun", Make(0, 0, 0.5f, false, true, false, true), 0.03,
     Make(0, 0, 0, false, false, false, true, false, false)},
    // Without keepAlpha the fade-out waits for the window alpha too.
    {"FadeOutWaitsForTheAlpha", Make(100, 0, 0.4f, false, true), 0.1,
     Make(43.39f, 0, 0.5f, false, true)},
    {"KeepAlphaHoldsTheCharacterVisible", Make(255, 0.5f, 0.1f, false, true, false, false, true),
     0.1, Make(255, 0.278f, 0.2f, false, true, false, false, true)},
    {"IdleChangesNothing", Make(255, 1, 0, false, false), 0.1, Make(255, 1, 0, false, false)},
};

class FadeStepTable : public ::testing::TestWithParam<FadeCase> {};

TEST_P(FadeStepTable, OneStep) {
    const FadeCase& c = GetParam();
    EngineLockGuard lock(EngineLock());  // the frame's hold
    FadeState s = c.before;
    FadeStep(s, c.dt);
    // Alpha runs up to 255 and progress only to 1, so single-precision rounding is larger here and
    // the tolerance is wider.
    EXPECT_NEAR(s.windowAlpha, c.after.windowAlpha, 1e-3);
    EXPECT_NEAR(s.fadeProgress, c.after.fadeProgress, 1e-5);
    EXPECT_NEAR(s.fadeElapsed, c.after.fadeElapsed, 1e-5);
    EXPECT_EQ(s.restoring, c.after.restoring);
    EXPECT_EQ(s.fadingOut, c.after.fadingOut);
    EXPECT_EQ(s.minimisedKeepRunning, c.after.minimisedKeepRunning);
    EXPECT_EQ(s.uiOnly, c.after.uiOnly);
    EXPECT_EQ(s.keepAlpha, c.after.keepAlpha);
    EXPECT_EQ(s.exitRequest, c.after.exitRequest);
}

INSTANTIATE_TEST_SUITE_P(Fades, FadeStepTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Runs steps of dt until the flag (one of s's) clears; returns the fade time in seconds.
double RunWhile(FadeState& s, double dt, const bool& flag) REQUIRES(EngineLock()) {
    double t = 0.0;
    // flag refers into s, so the loop sees FadeStep clear it. The 10 s cap ends a fade that never
    // finishes, and the callers' upper bounds then fail.
    while (flag && t < 10.0) {
        FadeStep(s, dt);
        t += dt;
    }
    return t;
}

TEST(Fades, WholeFadeInAndOutTakeTheirTimes) {
    const double dt = 1.0 / 30.0;
    EngineLockGuard lock(EngineLock());  // the frame's hold
    FadeState s;
    s.restoring = true;
    double fadeIn = RunWhile(s, dt, s.restoring);
    // 0.2 s wait, about 0.45 s of fade, one more frame to end.
    EXPECT_GT(fadeIn, 0.6);
    EXPECT_LT(fadeIn, 0.8);
    EXPECT_EQ(s.windowAlpha, 255.0f);
    EXPECT_EQ(s.fadeProgress, 1.0f);

    // Progress falls by about 0.074 per step of 1/30 s, so 14 steps, about 0.47 s, bring it to
    // zero.
    s.fadingOut = true;
    double fadeOut = RunWhile(s, dt, s.fadingOut);
    EXPECT_GT(fadeOut, 0.4);
    EXPECT_LT(fadeOut, 0.6);
    EXPECT_EQ(s.windowAlpha, 0.0f);
    EXPECT_TRUE(s.exitRequest);
}

}  // namespace
