// The renderer's record of the frames the window keeps: found by key, within a byte budget;
// a full budget takes a new frame only in place of frames gone unshown for a while.
#include <gtest/gtest.h>

#include <vector>

#include "engine/ReplayedFrames.h"

namespace {

ReplayedFrames::Frame FrameOf(int width, int height) { return {{0, 0, width, height}, {}}; }

TEST(ReplayedFramesTest, AFullBudgetTakesNewFramesOnlyInPlaceOfStaleOnes) {
    ReplayedFrames frames(3 * 100 * 4, 10);  // three 10 x 10 pictures; stale after 10 frames
    std::vector<std::uint64_t> dropped;
    for (std::uint64_t key = 1; key <= 3; ++key) {
        EXPECT_TRUE(frames.Add(key, FrameOf(10, 10), 400, &dropped));
        frames.NextFrame();
    }
    // A loop longer than the budget: the kept part stays, the rest is not kept.
    EXPECT_FALSE(frames.Add(4, FrameOf(10, 10), 400, &dropped));
    EXPECT_EQ(frames.Find(4), nullptr);
    EXPECT_TRUE(dropped.empty());
    EXPECT_EQ(frames.Bytes(), 3u * 400u);

    // Shown now and then, a frame stays; ones unshown past the limit make room, the least
    // recently shown first, as many as the new one needs.
    for (int i = 0; i < 11; ++i) {
        ASSERT_NE(frames.Find(2), nullptr);
        frames.NextFrame();
    }
    EXPECT_TRUE(frames.Add(5, FrameOf(10, 20), 800, &dropped));
    EXPECT_EQ(dropped, (std::vector<std::uint64_t>{1, 3}));
    EXPECT_EQ(frames.Find(1), nullptr);
    ASSERT_NE(frames.Find(5), nullptr);
    EXPECT_EQ(frames.Find(5)->box.bottom, 20);

    // Kept again under its key a frame replaces itself; a frame over the whole budget is not
    // kept; Clear hands back every key.
    dropped.clear();
    EXPECT_TRUE(frames.Add(5, FrameOf(10, 10), 400, &dropped));
    EXPECT_EQ(frames.Bytes(), 2u * 400u);
    EXPECT_FALSE(frames.Add(6, FrameOf(100, 100), 40000, &dropped));
    EXPECT_EQ(frames.Clear(), (std::vector<std::uint64_t>{5, 2}));
    EXPECT_EQ(frames.Bytes(), 0u);
    EXPECT_EQ(frames.Find(5), nullptr);
}

}  // namespace
