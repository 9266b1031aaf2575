// The animation's clock: whole ticks of 1/32 s whatever the frame times, at the clock's pace;
// and what it is for: a standing character's idle loop passes through exactly the same
// animation states, and so the same poses, every time round.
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
        {"short frames lose a tick once they lag by half of one",
         std::vector<double>(14, 0.030),
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1}},
        {"a long frame", {0.1, 0.0}, {3, 0}},
        {"nothing for no time and for a negative or unknown one",
         {0.0, -0.5, std::nan("")},
         {0, 0, 0}},
        {"under half a tick waits", {0.01, 0.01}, {0, 1}},
    };
    for (const Case& c : cases) {
        AnimationClock clock;
        std::vector<int> ticks;
        for (double seconds : c.frames) ticks.push_back(clock.Take(seconds));
        EXPECT_EQ(ticks, c.ticks) << c.name;
    }

    // Over many uneven frames the ticks stay within half a tick of the time.
    AnimationClock clock;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> frameTime(0.030, 0.034);
    double seconds = 0.0;
    long ticks = 0;
    for (int frame = 0; frame < 10000; ++frame) {
        const double step = frameTime(random);
        seconds += step;
        const int taken = clock.Take(step);
        EXPECT_LE(taken, 2);
        ticks += taken;
    }
    EXPECT_NEAR(double(ticks) * tick, seconds, tick / 2);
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
