// The character's physical life in the running game, driven with the pointer the way a user
// drives it and watched on the composited screen: grabbed and dragged it follows the
// pointer with hanging limbs, let go it flies, falls, lies still on the floor, gets up and
// stands where it landed, at several screen sizes.
#include "tests/support/GameSession.h"
// clang-format off
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
// clang-format on

#include <chrono>
#include <cmath>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// What the character's drawn pixels look like at one moment.
struct Drawn {
    int count = 0;
    double cx = 0.0, cy = 0.0;  // centre, screen pixels
    int top = 0, bottom = 0, left = 0, right = 0;
    int Height() const { return bottom - top + 1; }
    int Width() const { return right - left + 1; }
};

class PhysicsGameTest : public GameSessionTest, public ::testing::WithParamInterface<const char*> {
  protected:
    PhysicsGameTest() : GameSessionTest(GetParam()) {}

    // The character's pixels: those inside its window that differ from the desktop.
    Drawn Look(Window window) {
        Drawn d;
        const Geometry g = GeometryOf(window);
        const int screenWidth = DisplayWidth(display_, 0);
        const int screenHeight = DisplayHeight(display_, 0);
        const int x0 = std::max(g.x, 0), y0 = std::max(g.y, 0);
        const int x1 = std::min(g.x + g.width, screenWidth);
        const int y1 = std::min(g.y + g.height, screenHeight);
        if (x1 <= x0 || y1 <= y0) return d;
        const unsigned long desktop = DesktopColour();
        // The interface panel is drawn above the character.
        const Geometry panel = GeometryOf(InterfacePanel());
        const auto onPanel = [&](int px, int py) {
            return px >= panel.x && px < panel.x + panel.width && py >= panel.y &&
                   py < panel.y + panel.height;
        };
        XImage* image = XGetImage(display_, DefaultRootWindow(display_), x0, y0, unsigned(x1 - x0),
                                  unsigned(y1 - y0), AllPlanes, ZPixmap);
        if (!image) return d;
        d.top = y1, d.left = x1;
        double sx = 0.0, sy = 0.0;
        for (int y = 0; y < y1 - y0; ++y) {
            for (int x = 0; x < x1 - x0; ++x) {
                if ((XGetPixel(image, x, y) & 0xFFFFFF) == desktop || onPanel(x0 + x, y0 + y))
                    continue;
                ++d.count;
                sx += x0 + x;
                sy += y0 + y;
                d.top = std::min(d.top, y0 + y);
                d.bottom = std::max(d.bottom, y0 + y);
                d.left = std::min(d.left, x0 + x);
                d.right = std::max(d.right, x0 + x);
            }
        }
        XDestroyImage(image);
        if (d.count > 0) d.cx = sx / d.count, d.cy = sy / d.count;
        return d;
    }

    void MovePointer(int x, int y) {
        XTestFakeMotionEvent(display_, 0, x, y, CurrentTime);
        XFlush(display_);
    }
    void Button(bool down) {
        XTestFakeButtonEvent(display_, 1, down, CurrentTime);
        XFlush(display_);
    }

    // Waits until the drawn picture keeps its place and shape for `stillFor` seconds.
    Drawn WaitStill(Window window, double stillFor, double timeout) {
        const auto start = Clock::now();
        Drawn last = Look(window);
        auto stillSince = Clock::now();
        while (Seconds(start) < timeout) {
            std::this_thread::sleep_for(50ms);
            const Drawn now = Look(window);
            if (std::abs(now.cx - last.cx) > 4.0 || std::abs(now.cy - last.cy) > 4.0 ||
                std::abs(now.Height() - last.Height()) > 6) {
                stillSince = Clock::now();
            } else if (Seconds(stillSince) >= stillFor) {
                return now;
            }
            last = now;
        }
        ADD_FAILURE() << "the character never came to rest";
        return last;
    }
};

TEST_P(PhysicsGameTest, DraggedItFollowsThePointerAndThrownItFallsRestsAndStandsUp) {
    GameFolder folder("physics");
    StartGameAndChoose(folder, 0);
    const Window window = WaitForCharacter();
    ASSERT_NE(window, 0u);
    const Drawn standing = WaitStill(window, 1.0, 20.0);
    ASSERT_GT(standing.count, 500);

    // Press on the body and drag 300 pixels up and to the left over a second, in three legs;
    // after each leg the pointer rests a moment and the drawn centre must have caught up.
    const Geometry standingWindow = GeometryOf(window);
    const int pressX = static_cast<int>(standing.cx), pressY = static_cast<int>(standing.cy);
    MovePointer(pressX, pressY);
    std::this_thread::sleep_for(100ms);
    Button(true);
    constexpr int kStepsPerLeg = 8;
    const double step = 100.0 / std::sqrt(2.0) / kStepsPerLeg;
    double worstMovingLag = 0.0;
    int hangingLooks = 0, looks = 0;
    int x = pressX, y = pressY;
    for (int leg = 0; leg < 3; ++leg) {
        for (int i = 1; i <= kStepsPerLeg; ++i) {
            const int n = leg * kStepsPerLeg + i;
            x = pressX - static_cast<int>(std::lround(step * n));
            y = pressY - static_cast<int>(std::lround(step * n));
            MovePointer(x, y);
            std::this_thread::sleep_for(30ms);
            const Drawn held = Look(window);
            ++looks;
            worstMovingLag = std::max(worstMovingLag, std::hypot(held.cx - x, held.cy - y));
            if (std::abs(held.Height() - standing.Height()) > 8 ||
                std::abs(held.Width() - standing.Width()) > 8)
                ++hangingLooks;
        }
        // Resting, the pointer is caught up with.
        Drawn held;
        const bool caughtUp = WaitUntil(
            [&] {
                held = Look(window);
                return std::hypot(held.cx - x, held.cy - y) < 40.0;
            },
            1500);
        EXPECT_TRUE(caughtUp) << "after leg " << leg << " the drawn centre stays at " << held.cx
                              << "," << held.cy << ", the pointer is at " << x << "," << y;
    }
    std::cout << "largest distance of the drawn centre from the moving pointer: " << worstMovingLag
              << " px\n";
    EXPECT_GT(hangingLooks, looks / 2) << "the held character kept its standing shape";

    // A fast flick up and to the right, away from the interface panel, then let go.
    for (int i = 1; i <= 8; ++i) {
        MovePointer(x + 20 * i, y - 8 * i);
        std::this_thread::sleep_for(25ms);
    }
    const Drawn released = Look(window);
    Button(false);
    std::this_thread::sleep_for(150ms);
    const Drawn flying = Look(window);
    EXPECT_GT(flying.cx, released.cx) << "it did not fly on to the right";

    // It lies on the physics floor, whose top is 50 pixels below the floor line (the
    // character's screen position when it stood).
    const Drawn resting = WaitStill(window, 0.5, 20.0);
    const auto restedAt = Clock::now();
    const int floorTop = standingWindow.y + standingWindow.height / 2 + 50;
    std::cout << "standing line " << standing.bottom << ", physics floor " << floorTop
              << ", lowest pixel at rest " << resting.bottom << "\n";
    // Ears and hat are no bodies of their own and may dip into the floor.
    EXPECT_GE(resting.bottom, floorTop - 10) << "it did not come down to the floor";
    EXPECT_LE(resting.bottom, floorTop + 40) << "it sank through the floor";
    EXPECT_GT(resting.cx, released.cx) << "it did not land where it was thrown";

    // It gets up again: its picture stands upright and stays so.
    double stoodAfter = -1.0;
    while (Seconds(restedAt) < 10.0) {
        const Drawn now = Look(window);
        if (now.Height() >= standing.Height() * 9 / 10) {
            stoodAfter = Seconds(restedAt);
            break;
        }
        std::this_thread::sleep_for(50ms);
    }
    std::cout << "upright " << stoodAfter << " s after coming to rest\n";
    ASSERT_GE(stoodAfter, 0.0) << "it never stood up again";
    // Once the recovery is over it stands where it got up.
    std::this_thread::sleep_for(3500ms);
    const Drawn stood = Look(window);
    EXPECT_GE(stood.Height(), standing.Height() * 85 / 100) << "it fell over again";
    EXPECT_NEAR(stood.cx, resting.cx, 60) << "it stood up somewhere else";
}

// The sound output is made afresh for every engine run. After a stop and a start, a throw
// against the ceiling still finds the hit sounds it plays (a missing one is logged).
TEST_P(PhysicsGameTest, ThrownAgainstTheCeilingAfterAStopAndStartItsHitsAreFound) {
    if (std::string(GetParam()) != "1024x768") GTEST_SKIP() << "one screen size shows it";
    GameFolder folder("hit-sounds");
    StartGameAndChoose(folder, 0);
    WaitForCharacter();
    TrayMinMaxAll();
    ASSERT_TRUE(WaitUntil([&] { return FindAll("ZelmoObjectWindow").empty(); }));
    TrayMinMaxAll();
    const Window window = WaitForCharacter();
    ASSERT_NE(window, 0u);
    // A flick straight up; how high it flies depends on the pointer's pace, so up to six.
    int highest = DisplayHeight(display_, 0);
    for (int attempt = 0; attempt < 6 && highest >= 40; ++attempt) {
        const Drawn lying = WaitStill(window, 1.0, 20.0);
        ASSERT_GT(lying.count, 500);
        const int x = static_cast<int>(lying.cx), y = static_cast<int>(lying.cy);
        MovePointer(x, y);
        std::this_thread::sleep_for(100ms);
        Button(true);
        for (int i = 1; i <= 8; ++i) {
            MovePointer(x, y - 50 * i);
            std::this_thread::sleep_for(25ms);
        }
        Button(false);
        const auto thrown = Clock::now();
        while (Seconds(thrown) < 2.0) {
            highest = std::min(highest, Look(window).top);
            std::this_thread::sleep_for(20ms);
        }
    }
    std::cout << "highest drawn pixel after the throws: " << highest << "\n";
    EXPECT_LT(highest, 40) << "it never reached the ceiling";
    WaitStill(window, 0.5, 20.0);
    const std::string log = folder.DebugLog();
    EXPECT_EQ(log.find("can't find sound"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Screens, PhysicsGameTest,
                         ::testing::Values("1024x768", "1280x1024", "1920x1080"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
