// The animation's clock: whole ticks of a binary fraction of a second whatever the frame times
// and the speed, at the clock's pace; and what it is for: a standing character's idle loop
// passes through exactly the same animation states, and so the same poses, every time round.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <tuple>
#include <vector>

#include "characters/AnimatedMesh.h"
#include "characters/AnimationClock.h"
#include "characters/Character.h"
#include "characters/Ragdoll.h"
#include "engine/DebugLog.h"
#include "engine/DesktopEngine.h"
#include "engine/EngineLock.h"
#include "engine/Renderer.h"
#include "engine/StringHelpers.h"
#include "tests/support/CharacterScene.h"
#include "tests/support/SoundTestSupport.h"

namespace {

TEST(AnimationClockTest, FrameTimesBecomeWholeTicksThatKeepTheClocksPace) {
    struct Case {
        const char* name;
        std::vector<double> frames;
        std::vector<int> ticks;
    };
    const double tick = AnimationClock::kTick;
    const Case cases[] = {
        {"a tick a frame", {tick, tick, tick}, {1, 1, 1}},
        {"frames a little longer than a tick move one each, and two once half a tick ahead",
         std::vector<double>(14, 0.031),
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1}},
        {"frames of the pacing gate move a tick each", std::vector<double>(60, 0.030),
         std::vector<int>(60, 1)},
        {"a long frame", {0.1, 0.0}, {3, 0}},
        {"nothing for no time and for a negative or unknown one",
         {0.0, -0.5, std::nan("")},
         {0, 0, 0}},
        {"under half a tick waits", {0.01, 0.01}, {0, 1}},
    };
    for (const Case& c : cases) {
        AnimationClock clock;
        std::vector<int> ticks;
        for (double seconds : c.frames) ticks.push_back(clock.Take(seconds, 1.0).count);
        EXPECT_EQ(ticks, c.ticks) << c.name;
    }
}

// At every speed each frame of the game's pace moves the animation on, by whole ticks of a
// binary fraction of a second, and over many frames the animation keeps the slowed pace.
TEST(AnimationClockTest, EveryFrameMovesOnAtEverySpeedAndTheAverageStaysExact) {
    struct Speed {
        const char* name;
        double divisor;
        double tick;  // the tick the speed moves in
    };
    const double tick = AnimationClock::kTick;
    // The speed keys step the divisor by the single-precision 0.1.
    const double twoByKeys = 1.0 + 10 * double(0.1f);
    const double oneByKeys = 1.0 + double(0.1f) - double(0.1f);
    const Speed speeds[] = {
        {"normal", 1.0, tick},
        {"back to normal by the keys", oneByKeys, tick},
        {"a little slower", 1.1, tick / 2},
        {"half speed by the keys", twoByKeys, tick / 2},
        {"a third", 3.0, tick / 4},
        {"a fifth", 5.0, tick / 8},
        {"a tenth", 10.0, tick / 16},
        {"five times as fast by the keys", 1.0 - 8 * double(0.1f), tick},
    };
    for (const Speed& speed : speeds) {
        EXPECT_EQ(AnimationClock::TickAt(speed.divisor), speed.tick) << speed.name;
        AnimationClock clock;
        std::mt19937 random(7);
        std::uniform_real_distribution<double> frameTime(0.030, 0.034);
        double seconds = 0.0, animated = 0.0;
        int stillFrames = 0;
        for (int frame = 0; frame < 10000; ++frame) {
            const double step = frameTime(random);
            seconds += step;
            const AnimationClock::Steps steps = clock.Take(step, speed.divisor);
            EXPECT_EQ(steps.tick, speed.tick) << speed.name;
            if (steps.count < 1) ++stillFrames;
            animated += steps.count * steps.tick;
        }
        EXPECT_EQ(stillFrames, 0) << speed.name;
        EXPECT_NEAR(animated, seconds / speed.divisor, speed.tick / 2) << speed.name;
    }
}

class IdleLoopTest : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        OpenDebugLogAt(folder.path() + "debugLog.txt");
        character = LoadGameCharacter(GetParam(), renderer, engine);
        ASSERT_NE(character, nullptr);
    }
    void TearDown() override {
        character.reset();
        CloseDebugLog();
    }

    TempFolder folder;
    Renderer renderer;
    DesktopEngine engine{nullptr};
    std::unique_ptr<Character> character;
};

// The enabled tracks' sets, times within the set and weights.
using TrackStates = std::vector<std::tuple<int, double, float>>;

TEST_P(IdleLoopTest, EachTimeRoundTheIdleComesBackToTheSameStatesAndPoses) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> frameTime(0.030, 0.034);
    const platform::AnimationController& controller = *character->mesh->controller;
    // Pose: every bone's matrix, its translation taken from the character's position.
    std::map<TrackStates, std::vector<platform::Matrix4>> seen;
    int later = 0, again = 0;
    float worstPoseGap = 0.0f;
    double time = 0.0;
    while (time < 30.0) {
        const double step = frameTime(random);
        time += step;
        EngineLockGuard hold(EngineLock());  // the frame's hold
        character->Update(step, renderer.world);
        renderer.UpdateCamera();
        TrackStates states;
        for (const platform::TrackDescription& state : character->mesh->posedTracks) {
            if (!state.enabled) continue;
            states.emplace_back(state.animationSet,
                                std::fmod(state.position, controller.Period(state.animationSet)),
                                state.weight);
        }
        // The loop plays on either track in turn.
        std::sort(states.begin(), states.end());
        std::vector<platform::Matrix4> pose = character->mesh->boneMatrices;
        for (platform::Matrix4& bone : pose)
            bone.SetTranslation(bone.Translation() - character->position);
        if (time < 6.0) continue;  // the first time round
        if (time < 11.0) {         // once round the longest loop (4.8 s)
            seen.emplace(states, pose);
            continue;
        }
        ++later;
        const auto earlier = seen.find(states);
        if (earlier == seen.end()) continue;
        ++again;
        for (std::size_t bone = 0; bone < pose.size(); ++bone) {
            for (int row = 0; row < 4; ++row) {
                for (int column = 0; column < 4; ++column) {
                    worstPoseGap =
                        std::max(worstPoseGap, std::fabs(pose[bone].m[row][column] -
                                                         earlier->second[bone].m[row][column]));
                }
            }
        }
    }
    // Only a loop whose restart fell a tick later than before brings new states, for its blend.
    EXPECT_GT(again, later * 8 / 10) << again << " of " << later << " frames";
    EXPECT_LT(worstPoseGap, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Characters, IdleLoopTest, ::testing::Values("Pip", "Bramble", "Nova"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
