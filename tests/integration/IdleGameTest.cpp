// The idling character in the running game, read back from its own window: each time round
// its idle loop shows the very same pictures (the game shows kept pictures again instead of
// drawing them anew), it keeps moving, and after a while of idling it is still grabbed,
// dragged and let go as before, with no picture of the idle left behind in its window.
#include "tests/support/GameSession.h"
#include "tests/support/SanitizedBuild.h"
// clang-format off
#include <X11/Xutil.h>
// clang-format on

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// The window's own picture: its pixels with their alpha, as the compositor gets them.
struct WindowPicture {
    std::string pixels;  // 32-bit ARGB, rows top-down
    int width = 0, height = 0;
    int shown = 0;              // pixels not fully transparent
    double cx = 0.0, cy = 0.0;  // their centre, window pixels
    int top = 0, bottom = -1;   // their first and last rows
};

struct CharacterIdle {
    const char* name;
    int row;
};
void PrintTo(const CharacterIdle& c, std::ostream* out) { *out << c.name; }

class IdleGameTest : public GameSessionTest, public ::testing::WithParamInterface<CharacterIdle> {
  protected:
    IdleGameTest() : GameSessionTest("1280x1024") {}

    WindowPicture Read(Window window) {
        WindowPicture picture;
        const Geometry g = GeometryOf(window);
        XImage* image = XGetImage(display_, window, 0, 0, unsigned(g.width), unsigned(g.height),
                                  AllPlanes, ZPixmap);
        if (!image) return picture;
        picture.width = g.width;
        picture.height = g.height;
        picture.pixels.resize(std::size_t(g.width) * g.height * 4);
        double sx = 0.0, sy = 0.0;
        for (int y = 0; y < g.height; ++y) {
            for (int x = 0; x < g.width; ++x) {
                const auto pixel = static_cast<std::uint32_t>(XGetPixel(image, x, y));
                std::memcpy(&picture.pixels[(std::size_t(y) * g.width + x) * 4], &pixel, 4);
                if ((pixel >> 24) == 0) continue;
                if (picture.shown == 0) picture.top = y;
                picture.bottom = y;
                ++picture.shown;
                sx += x;
                sy += y;
            }
        }
        XDestroyImage(image);
        if (picture.shown > 0) picture.cx = sx / picture.shown, picture.cy = sy / picture.shown;
        return picture;
    }
};

TEST_P(IdleGameTest, EachTimeRoundTheIdleShowsTheSamePicturesAndTheMouseStillTakesIt) {
    GameFolder folder("idle");
    StartGameAndChoose(folder, GetParam().row);
    const Window window = WaitForCharacter();
    ASSERT_NE(window, 0u);

    // Idling read as fast as the window can be read (several times a frame). The first time
    // round starts from the start-up pose, not from the end of the loop, so it goes through
    // poses of its own; the longest idle loop takes 4.8 s, so the 5 s spans from 5.5 s on each
    // hold every pose of the loop once. A frame moves the animation on by a whole tick or more:
    // on a slow machine (or under the sanitizers) frames skip ticks, so one time round shows
    // only some of the loop's poses and a few rounds show most of them. The pictures of the
    // last span are looked up among those of the spans before it.
    const int rounds = kSanitizedBuild ? 3 : 2;
    const double rememberedUntil = 5.5 + 5.0 * rounds, watchedFor = rememberedUntil + 4.5;
    const auto start = Clock::now();
    std::set<std::string> firstPictures;
    std::string previous;
    int changes = 0, laterPictures = 0, laterSeenBefore = 0, smallest = 1 << 30, largest = 0;
    double longestStill = 0.0;
    auto changedAt = Clock::now();
    while (Seconds(start) < watchedFor) {
        const WindowPicture picture = Read(window);
        ASSERT_GT(picture.shown, 0) << "the character went from its window";
        if (picture.pixels == previous) continue;
        longestStill = std::max(longestStill, Seconds(changedAt));
        changedAt = Clock::now();
        previous = picture.pixels;
        ++changes;
        smallest = std::min(smallest, picture.shown);
        largest = std::max(largest, picture.shown);
        if (Seconds(start) < 5.5) continue;
        if (Seconds(start) < rememberedUntil) {
            firstPictures.insert(picture.pixels);
        } else {
            ++laterPictures;
            if (firstPictures.count(picture.pixels)) ++laterSeenBefore;
        }
    }
    std::cout << changes << " pictures in " << watchedFor << " s, " << firstPictures.size()
              << " different ones from 5.5 s to " << rememberedUntil << " s; of the "
              << laterPictures << " after them " << laterSeenBefore
              << " were shown before; the longest still " << longestStill << " s; drawn pixels "
              << smallest << "-" << largest << "\n";
    EXPECT_GT(changes, int(watchedFor * 15 / kSlowness)) << "the idle hardly moves";
    EXPECT_LT(longestStill, 1.0) << "the idle stood still";
    // Those that do not come back are poses the earlier spans skipped, and the start of a loop
    // that starts again a tick later than before, which blends in new pictures.
    EXPECT_GE(laterSeenBefore, laterPictures * 6 / 10)
        << "the idle does not come back to its pictures";

    // Pressed on the body after all this idling, it is grabbed and follows the pointer; its
    // window never holds more than one figure, as a picture of the idle left behind would add.
    const Geometry at = GeometryOf(window);
    const WindowPicture standing = Read(window);
    const int pressX = at.x + int(standing.cx), pressY = at.y + int(standing.cy);
    MovePointer(pressX, pressY);
    std::this_thread::sleep_for(100ms);
    Button(true);
    int x = pressX, y = pressY, mostShown = 0;
    for (int step = 1; step <= 20; ++step) {
        x = pressX - 8 * step;
        y = pressY - 6 * step;
        MovePointer(x, y);
        std::this_thread::sleep_for(40ms);
        mostShown = std::max(mostShown, Read(window).shown);
    }
    // 40 pixels for a figure of Pip's size (about 195 pixels tall), more for a bigger one,
    // which hangs further below the pointer.
    const int height = standing.bottom - standing.top + 1;
    const double reach = 40.0 * std::max(1.0, height / 195.0) * kSlowness;
    double gap = 0.0;
    const bool followed = WaitUntil(
        [&] {
            const Geometry now = GeometryOf(window);
            const WindowPicture held = Read(window);
            gap = std::hypot(now.x + held.cx - x, now.y + held.cy - y);
            mostShown = std::max(mostShown, held.shown);
            return gap < reach;
        },
        int(3000 * kSlowness));
    EXPECT_TRUE(followed) << "the drawn centre stays " << gap << " px from the pointer";
    EXPECT_LT(mostShown, largest * 13 / 10) << "more was drawn than one figure while held";
    Button(false);

    // It falls, lies, gets up and idles again, one figure moving in its window: watched from
    // the moment it stands again after having lain, however long a busy machine takes.
    const auto upright = [&] {
        const WindowPicture now = Read(window);
        return now.shown > 0 && now.bottom - now.top + 1 >= height * 85 / 100;
    };
    EXPECT_TRUE(WaitUntil([&] { return !upright(); }, int(20000 * kSlowness)))
        << "it never lay after the drop";
    EXPECT_TRUE(WaitUntil(upright, int(30000 * kSlowness))) << "it did not stand up";
    const auto again = Clock::now();
    int changesAgain = 0, shownAgain = 0;
    previous.clear();
    while (Seconds(again) < 2.0) {
        const WindowPicture picture = Read(window);
        shownAgain = std::max(shownAgain, picture.shown);
        if (picture.pixels != previous) ++changesAgain;
        previous = picture.pixels;
    }
    EXPECT_GT(changesAgain, 2 * 15) << "it stands still after getting up";
    EXPECT_LT(shownAgain, largest * 13 / 10) << "more than one figure after getting up";
    EXPECT_GT(shownAgain, smallest * 7 / 10) << "it did not stand up again";
}

INSTANTIATE_TEST_SUITE_P(Characters, IdleGameTest,
                         ::testing::Values(CharacterIdle{"Pip", 0}, CharacterIdle{"Bramble", 1},
                                           CharacterIdle{"Nova", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
