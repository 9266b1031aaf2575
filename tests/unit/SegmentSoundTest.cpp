/*
 * Plays animation segments on a mesh and checks, through the sound manager, whose sound runs
 * afterwards. SetUp starts the manager, loads the quad model and registers one wave per segment
 * under an id derived from the segment's own. PlaySegment then acts on the segment's flags and
 * file name. The mesh is not handed the manager here, so the tests see the effect only through
 * IsPlaying.
 */
#include <gtest/gtest.h>

#include "characters/AnimatedMesh.h"
#include "characters/AnimationSegment.h"
#include "engine/SoundManager.h"
#include "engine/StringHelpers.h"
#include "tests/support/RenderFixtures.h"
#include "tests/support/SoundTestSupport.h"

namespace {

constexpr std::size_t kSecond = 44100;

// The quad model and a sound manager on a loopback output; segments "a" and "b" with sounds.
class SegmentSound : public ::testing::Test {
  protected:
    SegmentSound()
        : manager(
              []() -> std::unique_ptr<platform::AudioDevice> {
                  return platform::LoopbackAudioDevice::Open();
              },
              NarrowToWide(folder.path() + "Sound/")) {}

    void SetUp() override {
        manager.Init();
        WriteFile(folder.path() + "Quad.x", FixtureModelText());
        ASSERT_TRUE(mesh.LoadMeshHierarchy(NarrowToWide(folder.path() + "Quad.x")));
        for (AnimationSegment* segment : {&a, &b}) {
            segment->endTime = 1.0;
            segment->sound = "s.wav";
            segment->playSound = true;
            const std::string path = folder.path() + std::to_string(segment->id) + ".wav";
            WriteFileBytes(path, ConstantWave(0.5, 0.5, 4 * kSecond));
            manager.LoadSound(Id(*segment), NarrowToWide(path), false);
        }
    }
    // Has to give the id that PlaySegment uses for the segment's sound, or IsPlaying would ask
    // about a sound that is never started.
    static SoundId Id(const AnimationSegment& segment) { return 1000 + segment.id; }

    TempFolder folder;
    SoundManager manager;
    AnimatedMesh mesh;
    AnimationSegment a, b;
};

TEST_F(SegmentSound, LoopingSegmentKeepsItsSoundAcrossRepeatsAndAnotherSegmentStopsIt) {
    a.loopSound = true;
    ASSERT_TRUE(mesh.PlaySegment(true, &a, false, 0.0, 0.33));
    EXPECT_TRUE(manager.IsPlaying(Id(a)));
    ASSERT_TRUE(mesh.PlaySegment(true, &a, false, 0.0, 0.33));
    EXPECT_TRUE(manager.IsPlaying(Id(a)));

    a.playSound = false;  // the same call with play-now clear stops it
    ASSERT_TRUE(mesh.PlaySegment(true, &a, false, 0.0, 0.33));
    EXPECT_FALSE(manager.IsPlaying(Id(a)));
    a.playSound = true;
    ASSERT_TRUE(mesh.PlaySegment(true, &a, false, 0.0, 0.33));
    EXPECT_TRUE(manager.IsPlaying(Id(a)));

    // The loop flag of a does not protect its sound once a different segment plays.
    ASSERT_TRUE(mesh.PlaySegment(true, &b, false, 0.0, 0.33));
    EXPECT_FALSE(manager.IsPlaying(Id(a)));
    EXPECT_TRUE(manager.IsPlaying(Id(b)));
    // Without a name b starts nothing, yet playing it still has to end the sound of a.
    b.sound.clear();  // no file name: silent
    ASSERT_TRUE(mesh.PlaySegment(true, &a, false, 0.0, 0.33));
    a.playSound = false;
    ASSERT_TRUE(mesh.PlaySegment(true, &b, false, 0.0, 0.33));
    EXPECT_FALSE(manager.IsPlaying(Id(a)));
    EXPECT_FALSE(manager.IsPlaying(Id(b)));
}

}  // namespace
