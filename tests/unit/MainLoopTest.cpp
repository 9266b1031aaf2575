// The main thread's loop: how it ends and what it returns; the engine lock's holds.
#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

#include "engine/DesktopEngine.h"
#include "engine/EngineLock.h"
#include "engine/VnStartMainLoop.h"

namespace {

std::vector<unsigned> seen;

platform::LResult Record(platform::WindowHandle window, unsigned message, platform::WParam wParam,
                         platform::LParam lParam) {
    seen.push_back(message);
    return platform::DefWindowProc(window, message, wParam, lParam);
}

TEST(MainLoopTest, ReturnsTheQuitMessagesCodeAfterDispatchingWhatCameBefore) {
    ASSERT_TRUE(platform::RegisterWindowClass({"MainLoopTestWindow", Record}));
    platform::WindowCreateParams params;
    params.className = "MainLoopTestWindow";
    params.kind = platform::WindowKind::MessageOnly;
    platform::WindowHandle window = platform::CreateWindow(params);
    ASSERT_NE(window, nullptr);
    seen.clear();
    platform::PostMessage(window, platform::WM_USER + 1, 0, 0);
    platform::PostMessage(window, platform::WM_CHAR, '?', 0);  // no Alt: not an accelerator
    platform::PostQuitMessage(7);
    EXPECT_EQ(RunMainLoop({{true, L'?', 120}, {true, L'/', 120}}), 7);
    EXPECT_EQ(seen, (std::vector<unsigned>{platform::WM_USER + 1, platform::WM_CHAR}));
    platform::DestroyWindow(window);
    platform::UnregisterWindowClass("MainLoopTestWindow");
}

TEST(MainLoopTest, EndsWithZeroWhenTheEngineAsksToQuit) {
    DesktopEngine engine(nullptr);
    engine.quitRequest = true;
    EXPECT_EQ(RunMainLoop({}), 0);
}

// A handler of the engine thread may hold the lock while its own dialog is open: the main
// loop still sees the quit request.
TEST(MainLoopTest, SeesTheQuitRequestWhileAnotherThreadHoldsTheEngineLock) {
    DesktopEngine engine(nullptr);
    std::promise<void> held, loopEnded;
    std::thread holder([&] {
        EngineLockGuard hold(EngineLock());
        held.set_value();
        loopEnded.get_future().wait();
    });
    held.get_future().wait();
    engine.RequestQuit();
    const int code = RunMainLoop({});
    loopEnded.set_value();
    holder.join();
    EXPECT_EQ(code, 0);
}

// A second hold of the engine lock by this thread. The lock is recursive; clang's analysis
// knows no recursive locks, so this hold is kept from it.
void HoldAgain() NO_THREAD_SAFETY_ANALYSIS { EngineLock().lock(); }
void LetGoOnce() NO_THREAD_SAFETY_ANALYSIS { EngineLock().unlock(); }

TEST(EngineLockTest, ReleasedLetsGoOfEveryHoldAndTakesThemBack) {
    EngineLockGuard outer(EngineLock());
    HoldAgain();
    EXPECT_EQ(EngineLock().HoldsOfThisThread(), 2);
    {
        EngineLockReleased released;
        EXPECT_EQ(EngineLock().HoldsOfThisThread(), 0);
        // Another thread can take the lock now.
        std::thread other([] {
            EngineLockGuard hold(EngineLock());
            EXPECT_EQ(EngineLock().HoldsOfThisThread(), 1);
        });
        other.join();
    }
    EXPECT_EQ(EngineLock().HoldsOfThisThread(), 2);
    LetGoOnce();
}

}  // namespace
