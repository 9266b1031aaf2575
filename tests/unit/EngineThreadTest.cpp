#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "engine/EngineThread.h"

namespace {

using namespace std::chrono_literals;

// A run that reports its start-up, then runs until told to end.
struct FakeEngine {
    std::atomic<int> threadStarts{0}, threadEnds{0}, runs{0}, concurrentRuns{0}, maxConcurrent{0};
    std::atomic<bool> releaseStartup{true}, endRun{false};
    std::set<std::thread::id> threadIds;
    std::unique_ptr<EngineThread> thread;

    FakeEngine() {
        thread = std::make_unique<EngineThread>(EngineThread::Procedures{
            [this] { ++threadStarts; },
            [this] {
                threadIds.insert(std::this_thread::get_id());
                ++runs;
                maxConcurrent = std::max(maxConcurrent.load(), ++concurrentRuns);
                while (!releaseStartup) std::this_thread::sleep_for(1ms);
                thread->MarkRunning();
                while (!endRun) std::this_thread::sleep_for(1ms);
                endRun = false;
                thread->MarkStopping();
                --concurrentRuns;
            },
            [this] { ++threadEnds; },
        });
    }
};

TEST(EngineThread, OneRunPerStartOnOnePersistentThread) {
    FakeEngine engine;
    for (int cycle = 0; cycle < 3; ++cycle) {
        ASSERT_TRUE(engine.thread->StartRun());
        EXPECT_FALSE(engine.thread->StartRun());  // no second run while one is active
        engine.thread->WaitWhileStarting();
        EXPECT_EQ(engine.thread->State(), RunState::Running);
        EXPECT_FALSE(engine.thread->StartRun());
        engine.endRun = true;
        ASSERT_TRUE(engine.thread->WaitRunEnded(std::nullopt));
        EXPECT_EQ(engine.thread->State(), RunState::Stopped);
    }
    EXPECT_EQ(engine.runs, 3);
    EXPECT_EQ(engine.maxConcurrent, 1);
    EXPECT_EQ(engine.threadIds.size(), 1u);
    EXPECT_EQ(engine.threadStarts, 1);
    EXPECT_TRUE(engine.thread->Terminate(5s));
    EXPECT_EQ(engine.threadEnds, 1);
    EXPECT_FALSE(engine.thread->StartRun());  // ended for good
}

TEST(EngineThread, StartWhileStartingIsRefusedAndStopWaitsWithTimeout) {
    FakeEngine engine;
    engine.releaseStartup = false;
    ASSERT_TRUE(engine.thread->StartRun());
    EXPECT_EQ(engine.thread->State(), RunState::Starting);
    EXPECT_FALSE(engine.thread->StartRun());
    EXPECT_FALSE(engine.thread->WaitRunEnded(50ms));  // still starting: the wait times out
    engine.releaseStartup = true;
    engine.thread->WaitWhileStarting();
    EXPECT_FALSE(engine.thread->WaitRunEnded(50ms));  // running until the run ends itself
    engine.endRun = true;
    EXPECT_TRUE(engine.thread->WaitRunEnded(10s));
    EXPECT_EQ(engine.runs, 1);
    EXPECT_TRUE(engine.thread->Terminate(5s));
}

TEST(EngineThread, TerminateGivesUpOnARunThatDoesNotEnd) {
    auto engine = std::make_unique<FakeEngine>();
    ASSERT_TRUE(engine->thread->StartRun());
    engine->thread->WaitWhileStarting();
    EXPECT_FALSE(engine->thread->Terminate(50ms));
    // The abandoned thread still uses its objects: let it finish before they go.
    engine->endRun = true;
    EXPECT_TRUE(engine->thread->WaitRunEnded(10s));
    for (int i = 0; i < 1000 && engine->threadEnds == 0; ++i) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(engine->threadEnds, 1);
    // As at shutdown, what an abandoned thread may still touch is kept, never destroyed.
    engine.release();
}

}  // namespace
