// gtest first: the X headers define macros (None, Bool) that its own headers use as names.
// clang-format off
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include "platform/desktop/TrayIcon.h"
#include "tests/support/NotificationDaemon.h"
#include "tests/support/XvfbSession.h"

namespace {

using platform::TrayMouseEvent;

// Polls every 20 ms, because the tray and the X server change state in their own processes. The
// check after the loop gives a condition that turned true during the last sleep one more chance,
// so even a timeout of 0 evaluates it once.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 15000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

// Each image is a full square of one colour: size 16 gives 16 * 16 = 256 pixels. A solid colour
// survives any scaling, so the drawing test can sample a single pixel and expect 0xFF0000 whatever
// size the tray picks.
std::vector<platform::TrayIconImage> RedIcon() {
    std::vector<platform::TrayIconImage> images;
    for (int size : {16, 32}) {
        images.push_back({size, std::vector<std::uint32_t>(size_t(size * size), 0xFFFF0000u)});
    }
    return images;
}

class TrayIconTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp skips the test body but still runs TearDown, which is why
        // TearDown checks display_ for null.
        ASSERT_TRUE(xvfb_.ok());
        display_ = XOpenDisplay(xvfb_.display().c_str());
        ASSERT_NE(display_, nullptr);
        // With False the atom is created even if no tray has used the name yet, so the waits for
        // an owner or for None always ask about a valid selection.
        selection_ = XInternAtom(display_, "_NET_SYSTEM_TRAY_S0", False);
    }
    void TearDown() override {
        // The icon's callback uses mutex_, changed_ and events_. These are declared after icon_
        // and so would be destroyed before it; resetting the icon here ends it while they still
        // exist.
        icon_.reset();
        tray_.reset();
        if (display_ != nullptr) XCloseDisplay(display_);
    }
    void StartTray() {
        tray_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"trayer", "--edge", "top", "--align", "right", "--height",
                                     "24", "--widthtype", "request"},
            std::vector<std::string>{"DISPLAY=" + xvfb_.display()});
        ASSERT_TRUE(tray_->started());
        // A tray announces itself by owning this selection. Returning earlier would let a test
        // make its icon before the tray is known, and DrawsTheIconAndReportsClicks expects
        // TrayPresent() at once.
        ASSERT_TRUE(WaitUntil([&] { return XGetSelectionOwner(display_, selection_) != None; }));
    }
    void StopTray() {
        tray_.reset();
        // The server drops the selection when the tray's connection closes, which the test sees
        // only by asking, so the helper waits for it.
        ASSERT_TRUE(WaitUntil([&] { return XGetSelectionOwner(display_, selection_) == None; }));
    }
    void MakeIcon() {
        icon_ = platform::TrayIcon::Create(xvfb_.display(), RedIcon(), "Glimmerons",
                                           [this](TrayMouseEvent event, int, int) {
                                               // The lock covers the append, so WaitForEvents on
                                               // the test's thread never compares a half-changed
                                               // list.
                                               std::lock_guard lock(mutex_);
                                               events_.push_back(event);
                                               changed_.notify_all();
                                           });
        ASSERT_NE(icon_, nullptr);
    }
    // Judges the icon from both sides: the object must say it is docked, and the server must show
    // it viewable under a parent other than the root window. IsViewable also needs every ancestor
    // to be mapped, so an icon embedded in a hidden tray does not count.
    bool IconShown() {
        XWindowAttributes attributes;
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        if (!XGetWindowAttributes(display_, icon_->NativeWindow(), &attributes)) return false;
        if (!XQueryTree(display_, icon_->NativeWindow(), &root, &parent, &children, &count)) {
            return false;
        }
        // XQueryTree allocates the child list, which the caller must free; it is null when the
        // window has no children.
        if (children != nullptr) XFree(children);
        return icon_->Docked() && attributes.map_state == IsViewable && parent != root;
    }
    void Xdotool(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "xdotool");
        ChildProcess tool(arguments, {"DISPLAY=" + xvfb_.display()});
        // Waiting for the exit means xdotool has sent its input before the next step. A failure
        // here leaves only this helper; the test itself goes on.
        ASSERT_EQ(tool.Wait(15000), 0);
    }
    // Compares the whole list, so a missing, additional or reordered event keeps it waiting until
    // the 15 seconds are over and then gives false. The predicate is checked before the first
    // wait, so events that came in before the call count too.
    bool WaitForEvents(const std::vector<TrayMouseEvent>& expected) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(15),
                                 [&] { return events_ == expected; });
    }
    void ClearEvents() {
        std::lock_guard lock(mutex_);
        events_.clear();
    }

    XvfbSession xvfb_;
    Display* display_ = nullptr;
    Atom selection_ = None;
    std::unique_ptr<ChildProcess> tray_;
    std::unique_ptr<platform::TrayIcon> icon_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // Read and written under mutex_ only.
    std::vector<TrayMouseEvent> events_;
};

TEST_F(TrayIconTest, DocksWhenATrayAppearsAndAgainAfterTheTrayRestarts) {
    // No tray runs yet, so this also checks that Create gives an icon object without one.
    MakeIcon();
    EXPECT_FALSE(icon_->TrayPresent());
    EXPECT_FALSE(icon_->Docked());
    StartTray();
    EXPECT_TRUE(WaitUntil([&] { return IconShown(); }));

    StopTray();
    EXPECT_TRUE(WaitUntil([&] { return !icon_->Docked(); }));
    // The server hands the icon back to the root window: it must not stay on the desktop.
    EXPECT_TRUE(WaitUntil([&] {
        XWindowAttributes attributes;
        XGetWindowAttributes(display_, icon_->NativeWindow(), &attributes);
        return attributes.map_state == IsUnmapped;
    }));

    StartTray();
    EXPECT_TRUE(WaitUntil([&] { return IconShown(); }));
}

TEST_F(TrayIconTest, DrawsTheIconAndReportsClicks) {
    StartTray();
    MakeIcon();
    // Known at once: the program says whether a tray runs right after making its icon.
    EXPECT_TRUE(icon_->TrayPresent());
    ASSERT_TRUE(WaitUntil([&] { return IconShown(); }));

    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(display_, icon_->NativeWindow(), &attributes));
    EXPECT_GE(attributes.width, 16);
    unsigned long centre = 0;
    // The window can be viewable before its picture is drawn, so the pixel is polled. centre lives
    // outside the lambda so that a failure prints the last colour read.
    EXPECT_TRUE(WaitUntil([&] {
        XImage* image = XGetImage(display_, icon_->NativeWindow(), attributes.width / 2,
                                  attributes.height / 2, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr) return false;
        // Keeps the 24 colour bits; what a visual puts above them does not matter here.
        centre = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return centre == 0xFF0000;
    })) << std::hex
        << centre;

    std::string window = std::to_string(icon_->NativeWindow());
    // The pointer stays on the icon after this, so the later click commands need no move of their
    // own.
    Xdotool({"mousemove", "--window", window, "4", "4", "click", "3"});
    EXPECT_TRUE(WaitForEvents({TrayMouseEvent::RightButtonDown, TrayMouseEvent::RightButtonUp}));

    ClearEvents();
    // With 60 ms between the clicks the second press arrives as a double click in place of a
    // second LeftButtonDown; its release is still a plain LeftButtonUp.
    Xdotool({"click", "--repeat", "2", "--delay", "60", "1"});
    EXPECT_TRUE(
        WaitForEvents({TrayMouseEvent::LeftButtonDown, TrayMouseEvent::LeftButtonUp,
                       TrayMouseEvent::LeftButtonDoubleClick, TrayMouseEvent::LeftButtonUp}));

    // Two slow clicks stay two single clicks.
    ClearEvents();
    Xdotool({"click", "--repeat", "2", "--delay", "900", "1"});
    EXPECT_TRUE(WaitForEvents({TrayMouseEvent::LeftButtonDown, TrayMouseEvent::LeftButtonUp,
                               TrayMouseEvent::LeftButtonDown, TrayMouseEvent::LeftButtonUp}));
}

// With a painter the icon is drawn at the very size the tray gives it: a one-pixel
// checkerboard comes through unscaled, and the painter is asked once for that size.
TEST_F(TrayIconTest, APainterDrawsTheIconAtTheTraysSize) {
    StartTray();
    std::vector<int> asked;
    std::mutex askedMutex;
    icon_ = platform::TrayIcon::Create(
        xvfb_.display(), RedIcon(), "Glimmerons", [](TrayMouseEvent, int, int) {},
        [&](int size) {
            std::lock_guard lock(askedMutex);
            asked.push_back(size);
            platform::TrayIconImage image{size, {}};
            // Pixels are appended row by row: (0, 0) has an even sum and is yellow, (1, 0) is
            // blue, and the next row starts with blue.
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    image.pixels.push_back((x + y) % 2 ? 0xFF0000FFu : 0xFFFFFF00u);
            return image;
        });
    ASSERT_NE(icon_, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return IconShown(); }));
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(display_, icon_->NativeWindow(), &attributes));
    // The square picture is expected in the middle of the window. A 30 by 24 window, for instance,
    // gives size 24, left 3 and top 0.
    const int size = std::min(attributes.width, attributes.height);
    const int left = (attributes.width - size) / 2, top = (attributes.height - size) / 2;
    EXPECT_TRUE(WaitUntil([&] {
        XImage* image = XGetImage(display_, icon_->NativeWindow(), left, top, unsigned(size),
                                  unsigned(size), AllPlanes, ZPixmap);
        if (image == nullptr) return false;
        // Scaling or a shift by one pixel would break the alternation somewhere, so each pixel
        // must match; both loops stop at the first that does not.
        bool exact = true;
        for (int y = 0; y < size && exact; ++y)
            for (int x = 0; x < size && exact; ++x)
                exact =
                    (XGetPixel(image, x, y) & 0xFFFFFF) == ((x + y) % 2 ? 0x0000FFu : 0xFFFF00u);
        XDestroyImage(image);
        return exact;
    }));
    std::lock_guard lock(askedMutex);
    // As a set, repeated requests for the same size collapse into one, while a request for any
    // other size makes the comparison fail.
    EXPECT_EQ(std::set<int>(asked.begin(), asked.end()), std::set<int>{size});
}

TEST_F(TrayIconTest, TooltipShowsTheTitleWhileThePointerRestsOnTheIcon) {
    StartTray();
    MakeIcon();
    ASSERT_TRUE(WaitUntil([&] { return IconShown(); }));
    // Needs both a zero exit status and a printed window id. status starts at -1, so it cannot
    // pass for success by itself.
    auto tooltipShown = [&] {
        int status = -1;
        std::string found =
            RunAndCapture({"xdotool", "search", "--onlyvisible", "--class", "TrayTooltip"},
                          {"DISPLAY=" + xvfb_.display()}, &status);
        return status == 0 && !found.empty();
    };
    // The pointer has not been moved to the icon yet, so a tooltip here would not be an answer to
    // hovering.
    EXPECT_FALSE(tooltipShown());
    Xdotool({"mousemove", "--window", std::to_string(icon_->NativeWindow()), "5", "5"});
    EXPECT_TRUE(WaitUntil(tooltipShown));
    // The chained getwindowname works on the window that search found; xdotool ends the name with
    // a newline, hence the one in the comparison.
    std::string name = RunAndCapture(
        {"xdotool", "search", "--onlyvisible", "--class", "TrayTooltip", "getwindowname"},
        {"DISPLAY=" + xvfb_.display()});
    EXPECT_EQ(name, "Glimmerons\n");
    // Goes to the left edge, well below the tray bar at the top, so the pointer leaves the icon.
    Xdotool({"mousemove", "0", "500"});
    EXPECT_TRUE(WaitUntil([&] { return !tooltipShown(); }));
}

}  // namespace
