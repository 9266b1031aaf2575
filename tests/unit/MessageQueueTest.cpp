/*
 * Checks the window message queue: class names, the order in which messages come out, sends within
 * and across threads, and service from a GLib main context. The windows share one procedure,
 * TestProc, whose replies and recordings show which thread ran a message and in what order. The
 * test's thread owns the windows from MakeWindow, while Pump adds a second thread with its own
 * window for the cross-thread cases.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "platform/window/MessageLoop.h"
#include "platform/window/Window.h"

namespace {

using namespace platform;
using namespace std::chrono_literals;

constexpr unsigned kAsk = WM_USER + 1;      // answers with the handling thread's hash
constexpr unsigned kSlow = WM_USER + 2;     // sleeps 2 s
constexpr unsigned kForward = WM_USER + 3;  // sends kAsk to the window in wParam
constexpr unsigned kNested = WM_USER + 4;   // runs the main context until kRecord arrived
constexpr unsigned kRecord = WM_USER + 5;

// Per thread, so messages handled on the pump's thread never land in the test's vector; null means
// nothing is recorded. kNested reads it without a check, so it must be set before that message is
// handled.
thread_local std::vector<unsigned>* seen = nullptr;

LResult TestProc(WindowHandle window, unsigned message, WParam wParam, LParam lParam) {
    if (seen) seen->push_back(message);
    switch (message) {
        case kAsk:
            return static_cast<LResult>(std::hash<std::thread::id>()(std::this_thread::get_id()) &
                                        0x7FFFFFFF);
        case kSlow:
            std::this_thread::sleep_for(2s);
            return 1;
        case kForward:
            return SendMessage(reinterpret_cast<WindowHandle>(wParam), kAsk, 0, 0);
        case kNested:
            // A modal loop inside a handler: the queue must keep being served.
            for (int i = 0;
                 i < 200 && std::find(seen->begin(), seen->end(), kRecord) == seen->end(); ++i) {
                // FALSE returns at once when nothing is ready, so the loop stays bounded: at most
                // 200 rounds with a 1 ms sleep each, then the handler gives up.
                g_main_context_iteration(nullptr, FALSE);
                std::this_thread::sleep_for(1ms);
            }
            return 0;
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}

class MessageQueueTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { RegisterWindowClass({"QueueTest", TestProc, false}); }
    void TearDown() override { ShutdownWindowThread(); }
    static WindowHandle MakeWindow() {
        return CreateWindow({"QueueTest", "", WindowKind::MessageOnly});
    }
};

// A thread with one message-only window, pumping until told to stop.
class Pump {
  public:
    // The window is created on the new thread, which makes that thread its owner, and the promise
    // carries the handle back. The constructor returns only once it has arrived, so window is
    // ready for use.
    Pump() {
        thread_ = std::thread([this] {
            window_.set_value(CreateWindow({"QueueTest", "", WindowKind::MessageOnly}));
            while (!stop_) {
                Message message;
                while (PeekMessage(&message)) DispatchMessage(message);
                // Stopping sets a flag and posts nothing, so the loop needs this wait to end by
                // itself to look at stop_ again.
                WaitMessage(10);
            }
            ShutdownWindowThread();
        });
        window = window_.get_future().get();
    }
    // The flag goes first or the join would wait forever; the join is needed because destroying a
    // std::thread that is still joinable ends the program.
    ~Pump() {
        stop_ = true;
        thread_.join();
    }
    WindowHandle window = nullptr;

  private:
    std::promise<WindowHandle> window_;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

TEST_F(MessageQueueTest, ClassNamesAreUniqueAndHeldByTheirWindows) {
    EXPECT_FALSE(RegisterWindowClass({"QueueTest", TestProc, false}));
    EXPECT_FALSE(RegisterWindowClass({"", TestProc, false}));
    EXPECT_EQ(CreateWindow({"NoSuchClass", "", WindowKind::MessageOnly}), nullptr);

    ASSERT_TRUE(RegisterWindowClass({"GDI_20018", TestProc, false}));
    WindowHandle window = CreateWindow({"GDI_20018", "", WindowKind::MessageOnly});
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetWindowClassName(window), "GDI_20018");
    EXPECT_FALSE(UnregisterWindowClass("GDI_20018"));  // a window still uses it
    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_TRUE(UnregisterWindowClass("GDI_20018"));
    EXPECT_FALSE(UnregisterWindowClass("GDI_20018"));
    EXPECT_TRUE(RegisterWindowClass({"GDI_20018", TestProc, false}));  // free again
    EXPECT_TRUE(UnregisterWindowClass("GDI_20018"));
}

// Posted messages come out first in posting order, then a single paint for the two invalidations,
// and the quit last although it was posted first.
TEST_F(MessageQueueTest, PostedThenOnePaintThenQuit) {
    WindowHandle window = MakeWindow();
    PostQuitMessage(3);
    PostMessage(window, WM_USER + 10, 0, 0);
    InvalidateWindow(window);
    InvalidateWindow(window);
    PostMessage(window, WM_USER + 11, 7, 8);
    std::vector<Message> taken;
    Message message;
    while (PeekMessage(&message)) {
        taken.push_back(message);
        if (message.message == WM_QUIT) break;
        DispatchMessage(message);
    }
    ASSERT_EQ(taken.size(), 4u);
    EXPECT_EQ(taken[0].message, WM_USER + 10);
    EXPECT_EQ(taken[1].message, WM_USER + 11);
    EXPECT_EQ(taken[1].wParam, 7u);
    EXPECT_EQ(taken[1].lParam, 8);
    EXPECT_EQ(taken[2].message, WM_PAINT);
    EXPECT_EQ(taken[3].message, WM_QUIT);
    EXPECT_EQ(taken[3].wParam, 3u);
    EXPECT_FALSE(PeekMessage(&message));

    PostQuitMessage(0);
    // GetMessage reports WM_QUIT by returning false but still fills in the message.
    EXPECT_FALSE(GetMessage(&message));
    EXPECT_EQ(message.message, WM_QUIT);
    seen = nullptr;
}

TEST_F(MessageQueueTest, DestroyedWindowDropsItsMessagesAndRefusesNewOnes) {
    WindowHandle window = MakeWindow();
    PostMessage(window, WM_USER, 0, 0);
    ASSERT_TRUE(DestroyWindow(window));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(PostMessage(window, WM_USER, 0, 0));
    LResult result = 5;
    EXPECT_FALSE(SendMessageTimeout(window, kAsk, 0, 0, 100, &result));
    Message message;
    EXPECT_FALSE(PeekMessage(&message));
    EXPECT_NE(MakeWindow(), window);  // handles are not reused
}

TEST_F(MessageQueueTest, SendRunsOnTheOwnerThreadAndCanTimeOut) {
    Pump pump;
    const LResult here = SendMessage(MakeWindow(), kAsk, 0, 0);
    const LResult there = SendMessage(pump.window, kAsk, 0, 0);
    EXPECT_NE(here, there);
    EXPECT_EQ(there, SendMessage(pump.window, kAsk, 0, 0));

    LResult result = 0;
    const auto start = std::chrono::steady_clock::now();
    // The handler sleeps 2 s and the wait is 100 ms, so returning under 1900 ms shows the sender
    // did not sit the handler out. Pump's destructor still does, as it joins the thread.
    EXPECT_FALSE(SendMessageTimeout(pump.window, kSlow, 0, 0, 100, &result));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1900ms);
}

TEST_F(MessageQueueTest, TwoThreadsSendingToEachOtherDoNotDeadlock) {
    Pump pump;
    WindowHandle mine = MakeWindow();
    // The pump's handler sends back to this thread while this thread waits for it.
    LResult result = 0;
    // This thread must answer kAsk while it waits here: the pump cannot finish kForward before it
    // has that reply, which it passes back as result. The 5000 ms limit turns a deadlock into a
    // failed test.
    ASSERT_TRUE(SendMessageTimeout(pump.window, kForward, reinterpret_cast<WParam>(mine), 0, 5000,
                                   &result));
    EXPECT_EQ(result, SendMessage(mine, kAsk, 0, 0));
}

TEST_F(MessageQueueTest, MainContextSourceServesTheQueueInsideNestedLoops) {
    WindowHandle window = MakeWindow();
    std::vector<unsigned> order;
    // TestProc notes a message before acting on it, so kNested stands first in order even when
    // kRecord arrives while its handler runs.
    seen = &order;
    ASSERT_TRUE(AttachQueueToMainContext());
    PostMessage(window, kNested, 0, 0);
    PostMessage(window, kRecord, 0, 0);
    PostQuitMessage(0);
    for (int i = 0; i < 50 && order.size() < 2; ++i) g_main_context_iteration(nullptr, FALSE);
    EXPECT_EQ(order, (std::vector<unsigned>{kNested, kRecord}));
    // WM_QUIT stays for the thread's own loop.
    Message message;
    ASSERT_TRUE(PeekMessage(&message));
    EXPECT_EQ(message.message, WM_QUIT);
    DetachQueueFromMainContext();
    // The pointer refers to a local vector, so it is cleared before that vector goes away.
    seen = nullptr;
}

TEST_F(MessageQueueTest, RegisteredMessagesAreStablePerName) {
    const unsigned taskbar = RegisterWindowMessage("TaskbarCreated");
    EXPECT_GE(taskbar, kFirstRegisteredMessage);
    EXPECT_EQ(RegisterWindowMessage("TaskbarCreated"), taskbar);
    EXPECT_NE(RegisterWindowMessage("Other"), taskbar);
}

}  // namespace
