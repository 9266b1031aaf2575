/*
 * Checks message boxes from outside, through the X server: one test runs a separate probe program,
 * the other opens a box on a window thread of this process. Both find the box by its title with
 * WaitForBox, then send real key presses or clicks through driver_. Input must wait until that
 * call returns non-zero, because it goes to whatever holds the focus or lies under the pointer.
 * The result comes back as the probe's exit code in the first test and through an atomic in the
 * second.
 */
#include "platform/window/MessageBox.h"
#include "tests/integration/WindowTestSupport.h"

namespace {

using namespace platform;
using namespace windowtest;

// The probe program is built next to the test executable.
std::string ExeDirectory() {
    char path[4096] = {};
    // readlink adds no terminator, so the string is built from the returned length. On failure exe
    // is empty, rfind gives npos, npos + 1 wraps to 0, and the result is an empty string.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string exe(path, length > 0 ? static_cast<size_t>(length) : 0);
    return exe.substr(0, exe.rfind('/') + 1);
}

class MessageBoxTest : public XvfbTest {
  protected:
    std::unique_ptr<ChildProcess> StartProbe(const std::string& text, const std::string& caption) {
        // The process id keeps parallel test processes apart, but successive probes of one process
        // share this path.
        const std::string log =
            ::testing::TempDir() + "glim-msgbox-" + std::to_string(getpid()) + ".txt";
        return std::make_unique<ChildProcess>(
            std::vector<std::string>{ExeDirectory() + "MessageBoxProbe", text, caption, log},
            std::vector<std::string>{"DISPLAY=" + xvfb_.display()});
    }

    // The top-level window titled caption, waiting for it to be mapped and to hold the
    // keyboard focus (keys typed before that would go elsewhere).
    ::Window WaitForBox(const std::string& caption, XWindowAttributes* attributes) {
        Display* display = driver_->display();
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline) {
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
            ::Window found = 0;
            // Only direct children of the root are searched, so the attributes' x and y are screen
            // coordinates, which the callers use for pixels and clicks.
            for (unsigned i = 0; i < count && !found; ++i) {
                char* name = nullptr;
                if (XFetchName(display, children[i], &name) && name && caption == name &&
                    XGetWindowAttributes(display, children[i], attributes) &&
                    attributes->map_state == IsViewable) {
                    found = children[i];
                }
                if (name) XFree(name);
            }
            if (children) XFree(children);
            ::Window focus = 0;
            int revert = 0;
            XGetInputFocus(display, &focus, &revert);
            // A mapped box without the focus is not enough; the tree is queried afresh on the next
            // pass.
            if (found && focus == found) return found;
            std::this_thread::sleep_for(10ms);
        }
        return 0;
    }
};

TEST_F(MessageBoxTest, FreshProcessShowsErrorBoxClosedByEnterOrOk) {
    for (bool byKeyboard : {true, false}) {
        SCOPED_TRACE(byKeyboard ? "Enter" : "OK button");
        auto probe = StartProbe("Something went wrong.\nThe report was written.", "Zelmo");
        ASSERT_TRUE(probe->started());
        XWindowAttributes box{};
        ASSERT_NE(WaitForBox("Zelmo", &box), 0u);
        // The error icon: a red disc left of the text.
        EXPECT_TRUE(driver_->WaitForPixel(box.x + 36, box.y + 26, 0xDB2929, 12));
        EXPECT_TRUE(probe->Running());
        if (byKeyboard) {
            driver_->Tap(XK_Return);
        } else {
            // Aims at the horizontal middle, 29 pixels above the bottom edge: a box at y 100 with
            // height 150 is clicked at y 221.
            driver_->Click(box.x + box.width / 2, box.y + box.height - 14 - 15);
        }
        EXPECT_EQ(probe->Wait(10000), IDOK);
    }
}

TEST_F(MessageBoxTest, ThreadWindowsStayServedWhileTheBoxIsOpen) {
    RegisterWindowClass({"BoxOwner", RecordingProc, false});
    TestWindowData data;  // outlives the thread
    WindowThread thread;
    WindowHandle owner = thread.Call([&] {
        WindowCreateParams params{"BoxOwner", "", WindowKind::MessageOnly};
        params.userData = &data;
        return CreateWindow(params);
    });
    // -1 means the box has not returned yet. Atomic, since the window's thread writes it while the
    // test polls it.
    std::atomic<int> result = -1;
    data.react = [&](WindowHandle window, unsigned message, WParam, LParam,
                     bool* handled) -> LResult {
        if (message == WM_USER) {
            result = MessageBox(window, "Waiting", "Owner box", MB_OK | MB_ICONINFORMATION);
            *handled = true;
        }
        return 0;
    };
    PostMessage(owner, WM_USER, 0, 0);  // opens the box from inside a handler
    XWindowAttributes box{};
    ASSERT_NE(WaitForBox("Owner box", &box), 0u);
    // Posted and sent messages reach the thread while its box is modal.
    PostMessage(owner, WM_USER + 1, 0, 0);
    EXPECT_TRUE(data.recorder.WaitForMessage(WM_USER + 1));
    LResult answer = 0;
    EXPECT_TRUE(SendMessageTimeout(owner, WM_USER + 2, 0, 0, 5000, &answer));
    driver_->Tap(XK_Escape);
    // Waits at most about 5 seconds (500 × 10 ms).
    for (int i = 0; i < 500 && result == -1; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(result, IDOK);
}

}  // namespace
