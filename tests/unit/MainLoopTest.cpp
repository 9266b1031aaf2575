// The main thread's loop: how it ends and what it returns.
#include <gtest/gtest.h>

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
    {
        EngineLockGuard hold(EngineLock());
        engine.quitRequest = true;
    }
    EXPECT_EQ(RunMainLoop({}), 0);
}

}  // namespace
