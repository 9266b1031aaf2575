/*
 * Checks the window layer against an Xvfb server: stacking, move and size messages, lookup by
 * class, event filters, X error routing and the work area. Windows are made inside
 * WindowThread::Call, so they belong to a thread that pumps messages. Results come back through
 * the Recorder in the window's user data, through pixels read over the driver's separate
 * connection, or through direct queries. Where a test has both, TestWindowData is declared before
 * WindowThread: locals die in reverse order, and the thread must be joined while the data still
 * exists.
 */
#include <X11/Xatom.h>

#include "platform/window/NativeX11.h"
#include "platform/window/Screen.h"
#include "tests/integration/WindowTestSupport.h"

namespace {

using namespace platform;
using namespace windowtest;

class WindowPlacementTest : public XvfbTest {
  protected:
    // Runs once, before the first test's SetUp has pointed DISPLAY at its server, so registering a
    // class must not need a display.
    static void SetUpTestSuite() {
        RegisterWindowClass({"PlacementTest", RecordingProc, false});
        RegisterWindowClass({"ZelmoObjectWindow", RecordingProc, true});
    }

    // A shown popup filled with one colour (0xAARRGGBB in memory order BGRA).
    static WindowHandle Solid(int x, int y, int size, uint32_t colour, WindowHandle owner,
                              TestWindowData* data) {
        WindowCreateParams params{"PlacementTest", "", WindowKind::Popup};
        params.topmost = true;
        params.owner = owner;
        params.x = x, params.y = y, params.width = size, params.height = size;
        params.userData = data;
        WindowHandle window = CreateWindow(params);
        std::vector<uint32_t> pixels(size * size, colour);
        PresentPixels(window, reinterpret_cast<unsigned char*>(pixels.data()), size, size,
                      size * 4);
        ShowWindow(window, true);
        return window;
    }
};

TEST_F(WindowPlacementTest, OwnedWindowsStayAboveTheirOwnerWhenItIsRaised) {
    TestWindowData data;
    WindowThread thread;
    WindowHandle owner =
        thread.Call([&] { return Solid(100, 100, 200, 0xFFFF0000, nullptr, &data); });
    // Covers 150 to 199 on both axes, so (160, 160) shows this window, while (130, 130) lies in
    // the owner alone.
    thread.Call([&] { return Solid(150, 150, 50, 0xFF00FF00, owner, &data); });
    EXPECT_TRUE(driver_->WaitForPixel(160, 160, 0x00FF00));
    // Another window covers both; raising the owner brings the owned window along on top.
    thread.Call([&] { return Solid(120, 120, 150, 0xFF0000FF, nullptr, &data); });
    EXPECT_TRUE(driver_->WaitForPixel(160, 160, 0x0000FF));
    // The flags make the zero position and size irrelevant; just the stacking changes.
    thread.Call([&] { return SetWindowPos(owner, true, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); });
    EXPECT_TRUE(driver_->WaitForPixel(160, 160, 0x00FF00));
    EXPECT_TRUE(driver_->WaitForPixel(130, 130, 0xFF0000));
    // Destroying the owner takes the owned window with it.
    thread.Call([&] { return DestroyWindow(owner); });
    // The blue window has no owner, so it survives and shows through again.
    EXPECT_TRUE(driver_->WaitForPixel(160, 160, 0x0000FF));
}

TEST_F(WindowPlacementTest, MovesNotifyOnlyWhenTheRectangleChanges) {
    TestWindowData data;
    WindowThread thread;
    WindowHandle window =
        thread.Call([&] { return Solid(100, 100, 50, 0xFFFF0000, nullptr, &data); });
    thread.Call([&] {
        MoveWindow(window, 100, 100, 50, 50);  // unchanged: nothing happens
        MoveWindow(window, 300, 200, 50, 50);
        return SetWindowPos(window, false, 0, 0, 80, 60, SWP_NOMOVE | SWP_NOZORDER);
    });
    // The recorder was not cleared after Solid, so a count of two also requires that creating and
    // showing the window recorded neither message. Nothing waits here either: both must be
    // recorded by the time Call returns.
    auto moves = data.recorder.Only({WM_MOVE, WM_SIZE});
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].message, WM_MOVE);
    EXPECT_EQ(XFromLParam(moves[0].lParam), 300);
    EXPECT_EQ(moves[1].message, WM_SIZE);
    EXPECT_EQ(XFromLParam(moves[1].lParam), 80);
    EXPECT_TRUE(driver_->WaitForPixel(310, 210, 0xFF0000));
    Rect rect;
    ASSERT_TRUE(GetWindowRect(window, &rect));
    EXPECT_EQ(rect.left, 300);
    // Top 200 from the move plus height 60 from the resize.
    EXPECT_EQ(rect.bottom, 260);
}

TEST_F(WindowPlacementTest, AnotherProcessFindsTheUntitledWindowOfAClass) {
    TestWindowData data;
    WindowThread thread;
    // Returns the X id, since the lookups below compare ids on another connection. The window is
    // never shown, so the lookup has to find unmapped windows too.
    auto make = [&](const char* title) {
        return thread.Call([&] {
            WindowCreateParams params{"ZelmoObjectWindow", title, WindowKind::Popup};
            params.userData = &data;
            return NativeWindow(CreateWindow(params));
        });
    };
    EXPECT_EQ(FindTopLevelWindow(driver_->display(), "ZelmoObjectWindow"), 0u);
    const XWindowId titled = make("Has a title");
    EXPECT_NE(titled, 0u);
    EXPECT_EQ(FindTopLevelWindow(driver_->display(), "ZelmoObjectWindow"), 0u);
    const XWindowId untitled = make("");
    EXPECT_EQ(FindTopLevelWindow(driver_->display(), "ZelmoObjectWindow"), untitled);
    EXPECT_EQ(FindTopLevelWindow(driver_->display(), "OtherClass"), 0u);
}

TEST_F(WindowPlacementTest, FiltersSeeClientMessagesAndEventsOfWindowsThatAreNotOurs) {
    TestWindowData data;
    WindowThread thread;
    // Atomic because the filters count on the window thread while the test thread polls.
    std::atomic<int> clientMessages = 0, foreignExposes = 0;
    const XWindowId ours = thread.Call([&] {
        WindowCreateParams params{"ZelmoObjectWindow", "", WindowKind::Popup};
        params.userData = &data;
        WindowHandle window = CreateWindow(params);
        const XWindowId id = NativeWindow(window);
        // The filter outlives this lambda, so id is captured by value; the counters belong to the
        // test body and can be referenced.
        AddXEventFilter([&, id](XEvent& event) {
            if (event.type == ClientMessage && event.xclient.window == id) {
                ++clientMessages;
                return true;
            }
            return false;
        });
        // A window of the thread's own connection that the window layer does not know.
        Display* display = ThreadDisplay();
        ::Window foreign =
            XCreateSimpleWindow(display, DefaultRootWindow(display), 10, 10, 20, 20, 0, 0, 0);
        // Selected before mapping, because the Expose that mapping causes would otherwise not be
        // reported.
        XSelectInput(display, foreign, ExposureMask);
        XMapWindow(display, foreign);
        AddXEventFilter([&, foreign](XEvent& event) {
            if (event.type == Expose && event.xexpose.window == foreign) ++foreignExposes;
            return false;
        });
        return id;
    });
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = ours;
    event.xclient.message_type = XInternAtom(driver_->display(), "GLIM_TEST", False);
    event.xclient.format = 32;
    // With an empty event mask the server delivers to the client that created the window, here the
    // window thread's connection.
    XSendEvent(driver_->display(), ours, False, NoEventMask, &event);
    XSync(driver_->display(), False);
    // Gives up after 500 waits of 10 ms, about 5 s.
    for (int i = 0; i < 500 && (clientMessages == 0 || foreignExposes == 0); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(clientMessages, 1);
    EXPECT_GE(foreignExposes, 1);
    // Needed explicitly: the counters were declared after the thread, so they would be destroyed
    // before its destructor joins it, with the filters still referring to them.
    thread.Stop();
}

int foreignErrors = 0;
int CountForeignError(Display*, XErrorEvent*) {
    ++foreignErrors;
    return 0;
}

TEST_F(WindowPlacementTest, ErrorHandlerSwallowsOurErrorsAndPassesOthersOn) {
    foreignErrors = 0;                    // the test may run repeatedly in one process
    // Must come before the install, which takes the handler it finds as its fallback.
    XSetErrorHandler(CountForeignError);  // stands for the toolkit's handler
    InstallXErrorHandler();
    InstallXErrorHandler();  // installing again keeps the toolkit's handler as fallback
    Display* ours = ThreadDisplay();
    ASSERT_NE(ours, nullptr);
    XDestroyWindow(ours, 0x1FFFFF);  // no such window: an error on our connection
    // XDestroyWindow has no reply, so the error arrives during this round trip, before the counter
    // is read.
    XSync(ours, False);
    EXPECT_EQ(foreignErrors, 0);
    XDestroyWindow(driver_->display(), 0x1FFFFF);
    XSync(driver_->display(), False);
    EXPECT_EQ(foreignErrors, 1);
    // The test thread opened its own connection through ThreadDisplay, so it does the shutdown
    // that WindowThread::Run does elsewhere.
    ShutdownWindowThread();
}

TEST_F(WindowPlacementTest, ScreenSizeAndWorkArea) {
    WindowThread thread;
    const ScreenSize size = thread.Call([] { return PrimaryScreenSize(); });
    EXPECT_EQ(size.width, 1280);
    EXPECT_EQ(size.height, 1024);
    Rect area = thread.Call([] { return WorkArea(); });
    // No work area is published yet, so the whole screen is expected.
    EXPECT_EQ(area.right, 1280);
    EXPECT_EQ(area.bottom, 1024);
    // A desktop with a panel at the bottom publishes its work area.
    long workArea[8] = {0, 0, 1280, 1024, 0, 0, 1280, 990};
    // Index of the current desktop: it selects the second group of four, {0, 0, 1280, 990}. Both
    // values are long because Xlib takes format 32 data as longs, whatever their size.
    long desktop = 1;
    Display* display = driver_->display();
    XChangeProperty(display, DefaultRootWindow(display),
                    XInternAtom(display, "_NET_WORKAREA", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(workArea), 8);
    XChangeProperty(display, DefaultRootWindow(display),
                    XInternAtom(display, "_NET_CURRENT_DESKTOP", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&desktop), 1);
    // The window thread reads over another connection, so the server must have both properties
    // first.
    XSync(display, False);
    area = thread.Call([] { return WorkArea(); });
    EXPECT_EQ(area.bottom, 990);
    EXPECT_EQ(area.right, 1280);
}

}  // namespace
