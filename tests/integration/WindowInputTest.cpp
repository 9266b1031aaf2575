/*
 * Feeds pointer and key input into windows on an X display and checks the Win32-style messages
 * that come out. The fixture creates windows at fixed screen positions on a WindowThread, and each
 * window carries a TestWindowData, whose recorder keeps its messages and whose react hook lets a
 * test answer them. Input goes in through driver_ and is handled on another thread, so a test
 * first waits for the last message it expects and only then compares the recorded list. The data
 * is declared before the thread in each test so that it is destroyed after it.
 */
#include "platform/window/Input.h"
#include "platform/window/MessageLoop.h"
#include "platform/window/Window.h"
#include "tests/integration/WindowTestSupport.h"

namespace {

using namespace platform;
using namespace windowtest;

class WindowInputTest : public XvfbTest {
  protected:
    // The two classes differ only in the last value, which asks for double-click messages;
    // comparing them shows that the choice belongs to the class.
    static void SetUpTestSuite() {
        RegisterWindowClass({"InputTestDouble", RecordingProc, true});
        RegisterWindowClass({"InputTestSingle", RecordingProc, false});
    }

    // Creates the window inside Call, so it belongs to the given thread and its messages are
    // handled there. The popup has no frame, so client coordinates are screen coordinates minus x
    // and y: a click at (150, 130) on a window at (100, 100) is (50, 30).
    WindowHandle MakeWindow(WindowThread& thread, TestWindowData* data, const char* className,
                            int x, int y, int width = 200, int height = 150) {
        return thread.Call([&] {
            WindowCreateParams params{className, "", WindowKind::Popup};
            params.topmost = true;
            params.x = x, params.y = y, params.width = width, params.height = height;
            params.userData = data;
            WindowHandle window = CreateWindow(params);
            ShowWindow(window, true);
            return window;
        });
    }
};

std::vector<unsigned> Ids(const std::vector<Message>& messages) {
    std::vector<unsigned> ids;
    for (const auto& m : messages) ids.push_back(m.message);
    return ids;
}

// Filter for exact comparisons. Moves, focus and other messages are left out, since their number
// and timing would make the sequences vary.
const std::vector<unsigned> kButtons = {WM_LBUTTONDOWN, WM_LBUTTONUP,   WM_LBUTTONDBLCLK,
                                        WM_RBUTTONDOWN, WM_RBUTTONUP,   WM_MBUTTONDOWN,
                                        WM_MBUTTONUP,   WM_CONTEXTMENU, WM_MOUSEWHEEL};

TEST_F(WindowInputTest, WindowsOnTwoThreadsGetTheirOwnMouseInput) {
    TestWindowData a, b;  // outlives the thread
    WindowThread first, second;
    WindowHandle left = MakeWindow(first, &a, "InputTestSingle", 100, 100);
    WindowHandle right = MakeWindow(second, &b, "InputTestDouble", 400, 100);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);

    driver_->Click(150, 130);        // left click at client (50, 30)
    driver_->DoubleClick(450, 140);  // on the class that asks for it
    driver_->Click(150, 130);        // two clicks on the class that does not: no double
    driver_->Click(150, 130);
    driver_->MoveTo(170, 160);
    // X reports the wheel as presses of buttons 4 and 5, one press and release for each notch.
    driver_->Button(4, true);  // wheel away from the user
    driver_->Button(4, false);
    driver_->Button(5, true);
    driver_->Button(5, false);
    driver_->Click(460, 150, 3);  // right click: context menu at the screen point
    driver_->Click(460, 150, 2);

    // The windows sit on two threads, which finish independently, so each recorder is awaited for
    // its own last message: the middle release for b, the backward wheel notch for a.
    ASSERT_TRUE(b.recorder.WaitForMessage(WM_MBUTTONUP));
    ASSERT_TRUE(a.recorder.WaitFor([](const Message& m) {
        return m.message == WM_MOUSEWHEEL && WheelDeltaFromWParam(m.wParam) < 0;
    }));

    auto leftMessages = a.recorder.Only(kButtons);
    ASSERT_EQ(Ids(leftMessages),
              (std::vector<unsigned>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP,
                                     WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSEWHEEL, WM_MOUSEWHEEL}));
    EXPECT_EQ(XFromLParam(leftMessages[0].lParam), 50);
    EXPECT_EQ(YFromLParam(leftMessages[0].lParam), 30);
    // The button mask tells the state after the event, so the bit is set on the press and clear on
    // the release.
    EXPECT_EQ(leftMessages[0].wParam & MK_LBUTTON, MK_LBUTTON);
    EXPECT_EQ(leftMessages[1].wParam & MK_LBUTTON, 0u);
    // One notch counts 120, positive away from the user and negative towards them.
    EXPECT_EQ(WheelDeltaFromWParam(leftMessages[6].wParam), 120);
    EXPECT_EQ(WheelDeltaFromWParam(leftMessages[7].wParam), -120);
    EXPECT_EQ(XFromLParam(leftMessages[6].lParam), 170);  // wheel: screen point
    EXPECT_EQ(YFromLParam(leftMessages[6].lParam), 160);

    auto rightMessages = b.recorder.Only(kButtons);
    ASSERT_EQ(Ids(rightMessages),
              (std::vector<unsigned>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP,
                                     WM_RBUTTONDOWN, WM_RBUTTONUP, WM_CONTEXTMENU, WM_MBUTTONDOWN,
                                     WM_MBUTTONUP}));
    // Index 6 is the context menu message, which follows the right button's release and names the
    // window in wParam.
    EXPECT_EQ(rightMessages[6].wParam, reinterpret_cast<WParam>(right));
    EXPECT_EQ(XFromLParam(rightMessages[6].lParam), 460);
    EXPECT_EQ(YFromLParam(rightMessages[6].lParam), 150);
}

TEST_F(WindowInputTest, KeysGoToTheClickedWindowAsVirtualKeys) {
    TestWindowData data;  // outlives the thread
    WindowThread thread;
    WindowHandle window = MakeWindow(thread, &data, "InputTestSingle", 100, 100);
    driver_->Click(150, 150);
    // Keys go to the window with the focus, so none may be sent before the click has brought it.
    ASSERT_TRUE(data.recorder.WaitForMessage(WM_SETFOCUS));
    EXPECT_EQ(thread.Call([] { return GetForegroundWindow(); }), window);

    // Virtual keys name the key and not the character: a and Shift+a both give 'A', and Shift+1
    // still gives '1'.
    struct KeyCase {
        KeySym keysym;
        bool shift;
        unsigned virtualKey;
    } cases[] = {{XK_a, false, 'A'},         {XK_a, true, 'A'},
                 {XK_7, false, '7'},         {XK_1, true, '1'},
                 {XK_KP_Add, false, VK_ADD}, {XK_KP_Subtract, false, VK_SUBTRACT},
                 {XK_Left, false, VK_LEFT},  {XK_Down, false, VK_DOWN}};
    for (const KeyCase& c : cases) {
        if (c.shift) driver_->Key(XK_Shift_L, true);
        driver_->Tap(c.keysym);
        if (c.shift) driver_->Key(XK_Shift_L, false);
    }
    // Tapped last, so its context menu message shows that the keys before it have been handled.
    driver_->Tap(XK_Menu);  // the menu key: context menu with no point
    ASSERT_TRUE(data.recorder.WaitForMessage(WM_CONTEXTMENU));

    std::vector<unsigned> expected;
    for (const KeyCase& c : cases) expected.push_back(c.virtualKey);
    std::vector<unsigned> got;
    for (const auto& m : data.recorder.Only({WM_KEYDOWN})) {
        // The shifted cases also press Shift itself, which arrives as a key of its own and is no
        // part of the expected list.
        if (m.wParam != VK_SHIFT) got.push_back(static_cast<unsigned>(m.wParam));
    }
    expected.push_back(VK_APPS);
    EXPECT_EQ(got, expected);
    auto menu = data.recorder.Only({WM_CONTEXTMENU});
    ASSERT_EQ(menu.size(), 1u);
    // A context menu opened from the keyboard carries -1 for both coordinates, which tells it from
    // one at a real screen point.
    EXPECT_EQ(XFromLParam(menu[0].lParam), -1);
    EXPECT_EQ(YFromLParam(menu[0].lParam), -1);
}

TEST_F(WindowInputTest, HeldArrowKeyReadsDownUntilReleased) {
    TestWindowData data;  // outlives the thread
    WindowThread thread;
    MakeWindow(thread, &data, "InputTestSingle", 100, 100);
    driver_->Click(150, 150);
    driver_->Key(XK_Right, true);
    // GetKeyState sets the top bit of its result while the key is down, which makes the value
    // negative. It is asked on the window's own thread, where the key is handled.
    auto down = [&] { return thread.Call([] { return GetKeyState(VK_RIGHT) < 0; }); };
    EXPECT_TRUE(down());
    EXPECT_FALSE(thread.Call([] { return GetKeyState(VK_LEFT) < 0; }));
    // While a key is held, X by default repeats it as pairs of release and press; these must not
    // make the key read as up.
    std::this_thread::sleep_for(700ms);  // past the auto-repeat delay
    EXPECT_TRUE(down());
    driver_->Key(XK_Right, false);
    EXPECT_FALSE(down());
}

TEST_F(WindowInputTest, CaptureKeepsMouseInputUntilReleased) {
    TestWindowData a, b;  // outlives the thread
    WindowThread thread;
    // Takes the capture on the press and gives it up on the release, as a window does while it is
    // dragged.
    a.react = [](WindowHandle window, unsigned message, WParam, LParam, bool*) -> LResult {
        if (message == WM_LBUTTONDOWN) SetCapture(window);
        if (message == WM_LBUTTONUP) ReleaseCapture();
        return 0;
    };
    MakeWindow(thread, &a, "InputTestSingle", 100, 100);
    MakeWindow(thread, &b, "InputTestSingle", 400, 100);
    driver_->MoveTo(150, 150);
    driver_->Button(1, true);
    ASSERT_TRUE(a.recorder.WaitForMessage(WM_LBUTTONDOWN));
    driver_->MoveTo(450, 160);  // over the other window
    driver_->Button(1, false);
    // This message results from the ReleaseCapture in the release handler, so the button-up has
    // reached the window by now.
    ASSERT_TRUE(a.recorder.WaitForMessage(WM_CAPTURECHANGED));
    auto up = a.recorder.Only({WM_LBUTTONUP});
    ASSERT_EQ(up.size(), 1u);
    // The release at screen (450, 160) minus the window's origin (100, 100) gives (350, 60),
    // beyond its width of 200.
    EXPECT_EQ(XFromLParam(up[0].lParam), 350);  // relative to the capturing window
    EXPECT_EQ(YFromLParam(up[0].lParam), 60);
    EXPECT_TRUE(b.recorder.Only({WM_LBUTTONDOWN, WM_LBUTTONUP}).empty());

    driver_->Click(450, 160);  // after release the other window gets clicks again
    EXPECT_TRUE(b.recorder.WaitForMessage(WM_LBUTTONUP));
}

// A busy thread handles a press late, or its release: a press the user makes meanwhile on
// another window is that window's, not the capturing one's.
TEST_F(WindowInputTest, APressOrReleaseHandledLateTakesNoLaterPressAway) {
    for (const bool pressLate : {true, false}) {
        SCOPED_TRACE(pressLate ? "the press handled after its release"
                               : "the release handled after the next click");
        TestWindowData a, b;  // outlives the thread
        WindowThread thread;
        // Counted on the window's thread and read by the test's, hence atomic.
        std::atomic<int> pressesOnFirst = 0;
        std::promise<void> pressHandled, otherClicked;
        std::shared_future<void> mayGoOn = otherClicked.get_future().share();
        a.react = [&](WindowHandle window, unsigned message, WParam, LParam, bool*) -> LResult {
            // Only the first press blocks. A promise can be set just once, so a second press
            // landing here by mistake must be counted without setting it again.
            if (message == WM_LBUTTONDOWN && ++pressesOnFirst == 1) {
                SetCapture(window);
                pressHandled.set_value();
                mayGoOn.wait();  // the thread is busy while the user goes on
            }
            if (message == WM_LBUTTONUP) ReleaseCapture();
            return 0;
        };
        // Both windows on one thread, as the game's character and interface are.
        const WindowHandle first = MakeWindow(thread, &a, "InputTestSingle", 100, 100);
        const WindowHandle second = MakeWindow(thread, &b, "InputTestSingle", 400, 100);

        if (pressLate) {
            // Busy while the first window is clicked: the thread sees the press after the
            // server has seen the release.
            std::promise<void> busyNow, clicked;
            std::shared_future<void> busyUntil = clicked.get_future().share();
            // Call returns only when its function has finished, so a helper thread makes the
            // blocking call and leaves the test free to click meanwhile.
            std::thread busy([&] {
                thread.Call([&] {
                    busyNow.set_value();
                    busyUntil.wait();
                    return 0;
                });
            });
            // The window's thread must really be occupied before the click, or it could handle the
            // press before the release has happened.
            busyNow.get_future().wait();
            driver_->Click(150, 150);
            clicked.set_value();
            busy.join();
            // The handler has now taken the capture for a button that is already up, and it waits
            // inside the message.
            ASSERT_EQ(pressHandled.get_future().wait_for(10s), std::future_status::ready);
        } else {
            // Captured while the button is down; busy when it goes up.
            driver_->MoveTo(150, 150);
            driver_->Button(1, true);
            ASSERT_EQ(pressHandled.get_future().wait_for(10s), std::future_status::ready);
            driver_->Button(1, false);
        }
        driver_->Click(450, 160);  // while the first window's release still waits
        // Lets the first window's handler return. Its own release comes next and ends the capture,
        // and the second window's click must still reach that window.
        otherClicked.set_value();

        ASSERT_TRUE(b.recorder.WaitForMessage(WM_LBUTTONUP))
            << "the click on the other window went to the one that captured";
        EXPECT_EQ(b.recorder.Only({WM_LBUTTONDOWN}).size(), 1u);
        // The first window keeps exactly its own press and release; a higher count would mean that
        // it took the other window's click.
        EXPECT_EQ(pressesOnFirst, 1);
        EXPECT_EQ(a.recorder.Only({WM_LBUTTONUP}).size(), 1u);
        // Destroyed on the thread that made them, and before a and b go out of scope, since the
        // windows refer to that data. The next round puts its windows at the same places.
        thread.Call([&] {
            DestroyWindow(first);
            DestroyWindow(second);
            return 0;
        });
    }
}

}  // namespace
