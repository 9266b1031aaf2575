#include <gtest/gtest.h>

#include "engine/SoundSet.h"
#include "platform/audio/AudioVoice.h"
#include "tests/support/SoundTestSupport.h"

namespace {

// An overlap-limited set of two voices; whether a start was let through is read from the
// voices (all are stopped before each start).
class OverlapLimit : public ::testing::Test {
  protected:
    void SetUp() override {
        device = platform::LoopbackAudioDevice::Open();
        ASSERT_NE(device, nullptr);
        WriteFileBytes(folder.path() + "hit.wav", ConstantWave(0.1, 0.1, 44100));
        for (int i = 0; i < 2; ++i)
            set.AddVoice(device->LoadVoice(folder.path() + "hit.wav"), true);
    }

    bool Starts(std::uint32_t nowMs) {
        set.Stop();
        set.Play(0, 0, false, nowMs);
        return set.IsPlaying();
    }

    TempFolder folder;
    std::unique_ptr<platform::LoopbackAudioDevice> device;
    SoundSet set;  // after the device: its voices go first
};

// The newest play time older than the window stays after pruning, so once the list has
// been pruned a start needs the previous one to be more than 100 ms old.
TEST_F(OverlapLimit, KeepsTheNewestOldPlayTimeWhenPruning) {
    struct Step {
        const char* what;
        bool prune;  // else start
        std::uint32_t ms;
        bool starts;
    };
    const Step steps[] = {
        {"first start", false, 1000, true},
        {"second start at once", false, 1001, true},
        {"third start refused", false, 1002, false},
        {"prune: 1000 is old, but is the newest old one", true, 1101, false},
        {"still two entries", false, 1101, false},
        {"prune: 1001 is old now and drops 1000", true, 1102, false},
        {"one entry: a start", false, 1102, true},
        {"two entries again", false, 1103, false},
        {"prune after a pause keeps 1102", true, 5000, false},
        {"a start after the pause", false, 5000, true},
        {"a second start within 100 ms of it is refused", false, 5050, false},
        {"prune: 5000 is not yet older than 100 ms", true, 5100, false},
        {"still refused", false, 5100, false},
        {"prune: 5000 is 101 ms old", true, 5101, false},
        {"a start again", false, 5101, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.prune)
            set.PrunePlayTimes(step.ms);
        else
            EXPECT_EQ(Starts(step.ms), step.starts);
    }
}

TEST_F(OverlapLimit, PrunesAcrossTheTickCountWrap) {
    EXPECT_TRUE(Starts(0xFFFFFFF0u));
    EXPECT_TRUE(Starts(0xFFFFFFF8u));
    set.PrunePlayTimes(0x00000010u);  // 32 ms after the first: nothing is old
    EXPECT_FALSE(Starts(0x00000010u));
    set.PrunePlayTimes(0x00000060u);  // both old: the newer stays
    EXPECT_TRUE(Starts(0x00000060u));
}

}  // namespace
