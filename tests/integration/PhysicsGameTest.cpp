// The character's physical life in the running game, driven with the pointer the way a user
// drives it and watched on the composited screen: grabbed and dragged it follows the
// pointer with hanging limbs, let go it flies, falls, lies still on the floor, gets up and
// stands where it landed, at several screen sizes; its hat or wand stays on its bone.
#include "tests/support/GameSession.h"
#include "tests/support/GameThreadsTest.h"
#include "tests/support/MarkedModel.h"
#include "tests/support/SanitizedBuild.h"
// clang-format off
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
// clang-format on

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iostream>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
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
    // How strongly the picture stands out from the desktop: the window alpha times a fixed
    // amount for one pose.
    double contrast = 0.0;
    // The direction of its longest extent (degrees in (-90, 90], 0 along the rows, 90 up and
    // down).
    double axis = 0.0;
    // Its top row meets a collider picture, which is shown above the character: what is
    // higher may be hidden behind it.
    bool topHidden = false;
};

// A default collider picture and where a character can rest on it, in the picture's pixels:
// the columns of its regions and the highest and lowest of their tops.
struct ColliderPicture {
    const char* name;
    int setRow;  // its set's row in the "Colliders" tab (sets in name order)
    int width, height;
    int dropX;  // where the character is let go
    int left, right, highestTop, lowestTop;
};
// The plank, the books' tops and the pot: it may lie on any of them, or across.
const ColliderPicture kShelf{"shelf", 1, 260, 120, 145, 4, 256, 20, 82};
// The cloud's flat top between its big end puffs.
const ColliderPicture kCloud{"cloud", 0, 440, 120, 220, 49, 391, 26, 26};

class PhysicsSession : public GameSessionTest {
  protected:
    explicit PhysicsSession(const std::string& screen) : GameSessionTest(screen) {}

    // The character's pixels: those inside its window that differ from the desktop. A window
    // that moved while its pixels were read is read again at its new place, so the picture and
    // the place belong together.
    Drawn Look(Window window) {
        return ReadInPlace(window, [&](const Geometry& g) { return LookAt(g); });
    }

    // read(the window's place), again at the new place as long as the window moved across it.
    template <typename Read>
    Drawn ReadInPlace(Window window, const Read& read) {
        for (Geometry g = GeometryOf(window);;) {
            const Drawn d = read(g);
            const Geometry after = GeometryOf(window);
            if (after.x == g.x && after.y == g.y && after.width == g.width &&
                after.height == g.height)
                return d;
            g = after;
        }
    }

    Drawn LookAt(const Geometry& g) {
        const int screenWidth = DisplayWidth(display_, 0);
        const int screenHeight = DisplayHeight(display_, 0);
        const int x0 = std::max(g.x, 0), y0 = std::max(g.y, 0);
        const int x1 = std::min(g.x + g.width, screenWidth);
        const int y1 = std::min(g.y + g.height, screenHeight);
        if (x1 <= x0 || y1 <= y0) return {};
        const unsigned long desktop = DesktopColour();
        // The interface panel is drawn above the character.
        const Geometry panel = panelShown_ ? GeometryOf(InterfacePanel()) : Geometry{};
        const auto onPanel = [&](int px, int py) {
            return px >= panel.x && px < panel.x + panel.width && py >= panel.y &&
                   py < panel.y + panel.height;
        };
        XImage* image = XGetImage(display_, DefaultRootWindow(display_), x0, y0, unsigned(x1 - x0),
                                  unsigned(y1 - y0), AllPlanes, ZPixmap);
        if (!image) return {};
        const auto isCharacter = [&](int x, int y, unsigned long pixel) {
            return (pixel & 0xFFFFFF) != desktop && !onPanel(x0 + x, y0 + y) &&
                   !IsScenery(x0 + x, y0 + y, pixel);
        };
        Drawn d = Measure(image, x0, y0, desktop, isCharacter);
        // A shown pixel of a collider picture right above one of the character's top row.
        for (int x = d.left - x0; d.count > 0 && d.top > y0 && x <= d.right - x0; ++x) {
            const int y = d.top - y0;
            const unsigned long above = XGetPixel(image, x, y - 1);
            d.topHidden = d.topHidden ||
                          (isCharacter(x, y, XGetPixel(image, x, y)) &&
                           (above & 0xFFFFFF) != desktop && IsScenery(x0 + x, d.top - 1, above));
        }
        XDestroyImage(image);
        return d;
    }

    // What the game drew into its window, at the window's place: the compositor's picture of
    // the screen, which Look reads, may lag behind on a busy machine and show the figure where
    // the window was.
    Drawn LookInside(Window window) {
        return ReadInPlace(window, [&](const Geometry& g) { return LookInsideAt(window, g); });
    }

    Drawn LookInsideAt(Window window, const Geometry& g) {
        // Only the part on the screen can be read.
        const int x0 = std::max(g.x, 0), y0 = std::max(g.y, 0);
        const int x1 = std::min(g.x + g.width, DisplayWidth(display_, 0));
        const int y1 = std::min(g.y + g.height, DisplayHeight(display_, 0));
        if (x1 <= x0 || y1 <= y0) return {};
        XImage* image = XGetImage(display_, window, x0 - g.x, y0 - g.y, unsigned(x1 - x0),
                                  unsigned(y1 - y0), AllPlanes, ZPixmap);
        if (!image) return {};
        // The key colour (white) and, in a window with alpha, transparent black are not drawn.
        const Drawn d = Measure(image, x0, y0, DesktopColour(), [](int, int, unsigned long pixel) {
            return pixel != 0 && (pixel & 0xFFFFFF) != 0xFFFFFF;
        });
        XDestroyImage(image);
        return d;
    }

    // The character's pixels of a picture whose top left lies at (x0, y0) on the screen: their
    // count, bounds, contrast against the desktop, middle and direction.
    template <typename IsCharacter>
    static Drawn Measure(XImage* image, int x0, int y0, unsigned long desktop,
                         const IsCharacter& isCharacter) {
        Drawn d;
        d.top = y0 + image->height, d.left = x0 + image->width;
        double sx = 0.0, sy = 0.0, sxx = 0.0, syy = 0.0, sxy = 0.0;
        for (int y = 0; y < image->height; ++y) {
            for (int x = 0; x < image->width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                if (!isCharacter(x, y, pixel)) continue;
                for (int shift : {0, 8, 16}) {
                    d.contrast += std::abs(static_cast<int>((pixel >> shift) & 0xFF) -
                                           static_cast<int>((desktop >> shift) & 0xFF));
                }
                ++d.count;
                sx += x0 + x;
                sy += y0 + y;
                sxx += double(x) * x;
                syy += double(y) * y;
                sxy += double(x) * y;
                d.top = std::min(d.top, y0 + y);
                d.bottom = std::max(d.bottom, y0 + y);
                d.left = std::min(d.left, x0 + x);
                d.right = std::max(d.right, x0 + x);
            }
        }
        if (d.count == 0) return d;
        d.cx = sx / d.count, d.cy = sy / d.count;
        // The second moments about the centre give the direction of the longest extent.
        const double mx = d.cx - x0, my = d.cy - y0;
        const double xx = sxx / d.count - mx * mx, yy = syy / d.count - my * my;
        const double xy = sxy / d.count - mx * my;
        d.axis = 0.5 * std::atan2(2.0 * xy, xx - yy) * 180.0 / M_PI;
        return d;
    }

    // Pictures on the screen besides the character (collider windows), as read before it
    // came near them: a pixel that still shows them is not the character's.
    void TakeScenery(const Geometry& area) {
        XImage* image = XGetImage(display_, DefaultRootWindow(display_), area.x, area.y,
                                  unsigned(area.width), unsigned(area.height), AllPlanes, ZPixmap);
        ASSERT_NE(image, nullptr);
        std::vector<unsigned long> pixels;
        for (int y = 0; y < area.height; ++y) {
            for (int x = 0; x < area.width; ++x)
                pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
        }
        XDestroyImage(image);
        scenery_.push_back({area, std::move(pixels)});
    }
    // The band along the top of the screen, where the tray shows, as read while the character
    // stands far below it.
    void TakeTopBand() { TakeScenery({0, 0, DisplayWidth(display_, 0), 60}); }
    bool IsScenery(int x, int y, unsigned long pixel) const {
        for (const auto& [area, pixels] : scenery_) {
            if (x < area.x || y < area.y || x >= area.x + area.width || y >= area.y + area.height)
                continue;
            const std::size_t at =
                std::size_t(y - area.y) * std::size_t(area.width) + std::size_t(x - area.x);
            if (pixels[at] == (pixel & 0xFFFFFF)) return true;
        }
        return false;
    }

    // The pointer rests on the element a moment before the click, as a user's does.
    void ClickCentreOf(const char* className) {
        const Geometry g = GeometryOf(FindMapped(className));
        ASSERT_GT(g.width, 0) << "no " << className;
        MovePointer(g.x + g.width / 2, g.y + g.height / 2);
        std::this_thread::sleep_for(300ms);
        ClickAt(g.x + g.width / 2, g.y + g.height / 2);
    }
    // Drags with the left button in steps and lets go once the dragged element shows where it
    // ends (`arrived`): elements follow the pointer at the interface's tick, which a busy game
    // runs late, and only while the button is down.
    void Drag(int fromX, int fromY, int toX, int toY, int steps,
              const std::function<bool()>& arrived) {
        MovePointer(fromX, fromY);
        Button(true);
        for (int i = 1; i <= steps; ++i) {
            MovePointer(fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
            std::this_thread::sleep_for(30ms);
        }
        EXPECT_TRUE(WaitUntil(arrived, static_cast<int>(10000 * kSlowness)))
            << "the dragged element did not follow the pointer to " << toX << "," << toY;
        Button(false);
    }
    // Drags the window by a point of it; it ends moved by as much as the pointer.
    void DragWindow(Window window, int fromX, int fromY, int toX, int toY, int steps = 10) {
        const Geometry before = GeometryOf(window);
        Drag(fromX, fromY, toX, toY, steps, [&] {
            const Geometry now = GeometryOf(window);
            return now.x == before.x + toX - fromX && now.y == before.y + toY - fromY;
        });
    }
    // Drags a slider's knob (its window's class) along its track, which lies from 20 to 240
    // pixels right of the panel's left edge (Main.xml), until the knob's left edge is `offset`
    // pixels right of the panel's: the slider's value is then (offset - 20) / 220. The pointer
    // goes on `past` pixels beyond, where the end of the track holds the knob.
    void SlideKnob(const char* knobClass, int offset, int past = 0) {
        const Window knobWindow = FindMapped(knobClass);
        const Geometry knob = GeometryOf(knobWindow);
        ASSERT_GT(knob.width, 0) << "no knob " << knobClass;
        const int to = GeometryOf(InterfacePanel()).x + offset;
        const int fromX = knob.x + knob.width / 2, y = knob.y + knob.height / 2;
        Drag(fromX, y, fromX + to - knob.x + past, y, 10,
             [&] { return GeometryOf(knobWindow).x == to; });
    }
    // Antigravity at full: its knob dragged to the end of its track.
    void FullAntigravity() { SlideKnob("GDI_20009", 240, 60); }

    // Presses the middle button at (x, y), holds it until `kicked` holds and lets go: the
    // frame that sees the button down kicks, while a press and release between two frames
    // leave no edge. The condition's outcome.
    bool MiddlePress(int x, int y, const std::function<bool()>& kicked) {
        MovePointer(x, y);
        XTestFakeButtonEvent(display_, 2, True, CurrentTime);
        XFlush(display_);
        const bool seen = WaitUntil(kicked, static_cast<int>(3000 * kSlowness));
        XTestFakeButtonEvent(display_, 2, False, CurrentTime);
        XFlush(display_);
        return seen;
    }

    // After a respawn the window fades in from nothing to full: its own picture (every
    // visible pixel carries the window's alpha) goes faint, then climbs through the levels
    // between, frame by frame, to full. Measured in the game's own pictures, not in time: a
    // busy machine shows the same fade in fewer or later frames.
    void ExpectFadeIn(Window window) {
        std::vector<int> levels;  // the alphas seen since the last faint picture
        bool faint = false;
        const bool ended = WaitUntil(
            [&] {
                const int alpha = OwnAlpha(window);
                if (alpha < 255 / 5) {
                    faint = true;
                    levels.clear();
                } else if (faint && (levels.empty() || levels.back() != alpha)) {
                    levels.push_back(alpha);
                }
                return faint && alpha == 255;
            },
            static_cast<int>(30000 * kSlowness));
        std::cout << "fade-in:";
        for (int level : levels) std::cout << " " << level;
        std::cout << "\n";
        ASSERT_TRUE(faint) << "the window never went transparent";
        ASSERT_TRUE(ended) << "the window never came back to full";
        EXPECT_TRUE(std::is_sorted(levels.begin(), levels.end())) << "the fade went back";
        // 180 a second in steps of at most 0.1 s: a fade shows many levels between; a
        // window shown at once shows none (two are asked, for a slow test reading few).
        const auto between = std::count_if(
            levels.begin(), levels.end(), [](int level) { return level > 255 / 5 && level < 242; });
        EXPECT_GE(between, 2) << "the window was not faded in";
        EXPECT_GT(Look(window).contrast, 0.0) << "nothing shows after the fade";
    }

    // Waits until the drawn picture keeps its place and shape for `stillFor` seconds.
    // A swinging held body need not settle (`required` false): then it is used as it is.
    // With `lowerThan`, only a picture less tall than that counts (a body lying down).
    // A required rest is awaited for `timeout` seconds of the game's normal pace.
    Drawn WaitStill(Window window, double stillFor, double timeout, bool required = true,
                    int lowerThan = 0) {
        const double deadline = required ? timeout * kSlowness : timeout;
        const auto start = Clock::now();
        Drawn last = Look(window);
        auto stillSince = Clock::now();
        while (Seconds(start) < deadline) {
            std::this_thread::sleep_for(50ms);
            const Drawn now = Look(window);
            if (std::abs(now.cx - last.cx) > 4.0 || std::abs(now.cy - last.cy) > 4.0 ||
                std::abs(now.Height() - last.Height()) > 6 ||
                (lowerThan > 0 && now.Height() >= lowerThan)) {
                stillSince = Clock::now();
            } else if (Seconds(stillSince) >= stillFor) {
                return now;
            }
            last = now;
        }
        if (required) ADD_FAILURE() << "the character never came to rest";
        return last;
    }

    // Looks every 30 ms until the game says the character lies still and starts to get up
    // (logged after `logBefore`), and returns the last look taken before it said so: the game
    // waits for a rest of its own before it says so, so that look shows it at rest. A picture
    // that stays the same alone is no rest: a busy game may have drawn nothing for a while.
    // Looking every 30 ms leaves the processor to the game. Empty if it never gets up.
    template <typename Seen>
    std::optional<Seen> LastLookAtRest(const GameFolder& folder, std::size_t logBefore,
                                       const std::function<Seen()>& look) {
        std::optional<Seen> rest;
        for (const auto since = Clock::now(); Seconds(since) < 30.0 * kSlowness;) {
            Seen now = look();
            if (folder.DebugLog().find("Getting up with", logBefore) != std::string::npos)
                return rest;
            rest = std::move(now);
            std::this_thread::sleep_for(30ms);
        }
        return std::nullopt;
    }

    // Presses at (*x, *y) on the character drawn as `from` and pulls it 60 pixels up; returns
    // once its picture shows it lifted, with the pointer's place in *x, *y. A standing
    // character is taken only by a pull: until the picture rises, the press may not have
    // taken it.
    void TakeByItsMiddle(Window window, const Drawn& from, int* x, int* y) {
        MovePointer(*x, *y);
        Button(true);
        for (int i = 1; i <= 12; ++i) {
            MovePointer(*x, *y - 5 * i);
            std::this_thread::sleep_for(30ms);
        }
        *y -= 60;
        Drawn lifted;
        ASSERT_TRUE(WaitUntil(
            [&] {
                lifted = Look(window);
                return lifted.count > 500 && lifted.cy < from.cy - 20;
            },
            static_cast<int>(5000 * kSlowness)))
            << "the press at " << *x << "," << *y + 60 << " did not take the character: its "
            << "middle stays at " << lifted.cx << "," << lifted.cy;
    }

    // Carries the character from where it is drawn through the given points to hang with its
    // middle over the last one (x, y), and lets it go there without a swing.
    void CarryAndDrop(Window window, const std::vector<std::pair<int, int>>& path) {
        const Drawn from = Look(window);
        // How near its middle hangs below the pointer: 80 px for a character of Pip's size
        // (about 195 px tall), more for a bigger one. Near the top of the screen the ceiling
        // holds it down: its middle stays half its height below the top.
        const double reach = 80.0 * std::max(1.0, from.Height() / 195.0);
        const auto near = [&](const Drawn& held, int x, int y) {
            return std::hypot(held.cx - x, held.cy - std::max(y, from.Height() / 2)) < reach;
        };
        int atX = static_cast<int>(from.cx), atY = static_cast<int>(from.cy);
        TakeByItsMiddle(window, from, &atX, &atY);
        if (::testing::Test::HasFatalFailure()) return;
        for (const auto& [toX, toY] : path) {
            for (int i = 1; i <= 40; ++i) {
                MovePointer(atX + (toX - atX) * i / 40, atY + (toY - atY) * i / 40);
                std::this_thread::sleep_for(30ms);
            }
            atX = toX, atY = toY;
            // It follows with a lag: the next leg waits for it, so that it does not cut the
            // corner into what the path goes round.
            WaitUntil([&] { return near(Look(window), atX, atY); },
                      static_cast<int>(3000 * kSlowness));
        }
        const int x = atX, y = atY;
        Drawn held;
        EXPECT_TRUE(WaitUntil(
            [&] {
                held = Look(window);
                return near(held, x, y);
            },
            static_cast<int>(3000 * kSlowness)))
            << "carried to " << held.cx << "," << held.cy << " instead of " << x << "," << y;
        HangOver(window, x, y);
        Button(false);
    }

    // Moves the held body, hanging beside the pointer, until its middle is over x, and waits
    // until it hangs still there. After each move of the pointer the picture must first show
    // the body following it: a busy game can show a move late, a picture that has not changed
    // yet looks still, and a release before the move is seen throws the body.
    void HangOver(Window window, int x, int y) {
        int pointerX = x;
        for (int pass = 0; pass < 4; ++pass) {
            const Drawn held = WaitHangingStill(window, pointerX, y, 6.0);
            const double off = x - held.cx;
            if (std::abs(off) < 15.0) break;
            const int fromX = pointerX;
            pointerX += static_cast<int>(off);
            for (int i = 1; i <= 8; ++i) {
                MovePointer(fromX + (pointerX - fromX) * i / 8, y);
                std::this_thread::sleep_for(30ms);
            }
            WaitUntil([&] { return std::abs(Look(window).cx - held.cx) > std::abs(off) / 2; },
                      static_cast<int>(3000 * kSlowness));
        }
        // Let go only once it hangs still: a swinging body flies on and may slide off.
        WaitHangingStill(window, pointerX, y, 8.0 * kSlowness);
    }

    // Waits until the held body's middle keeps within 3 pixels of one place for half a second
    // while the game is seen drawing it, or `timeout` seconds pass; the picture then. Each look
    // is measured against where the still time began, not against the look before: the slow
    // end of a swing moves only a pixel or two between two looks. A picture that does not
    // change shows nothing of the body: the game's frames can stop for seconds (the thread
    // checker's runtime now and then stops the whole process while it clears its memory), and a
    // body that swung on behind a still picture flies when let go. So the pointer, at (x, y),
    // moves a pixel to and fro between looks, which a drawing game shows, and the still time
    // counts only with the pictures changing, the last look included.
    Drawn WaitHangingStill(Window window, int x, int y, double timeout) {
        const auto start = Clock::now();
        Drawn anchor = Look(window), now = anchor;
        auto stillSince = Clock::now();
        int changesSinceStill = 0;
        for (int look = 1; Seconds(start) < timeout; ++look) {
            MovePointer(x + look % 2, y);
            std::this_thread::sleep_for(50ms);
            const Drawn before = now;
            now = Look(window);
            const bool changed =
                now.count != before.count || now.cx != before.cx || now.cy != before.cy;
            if (std::hypot(now.cx - anchor.cx, now.cy - anchor.cy) > 3.0) {
                anchor = now;
                stillSince = Clock::now();
                changesSinceStill = 0;
            } else if (changed && ++changesSinceStill >= 3 && Seconds(stillSince) >= 0.5) {
                break;
            }
        }
        return now;
    }

    // Where a body was taken during its get-up: the press, and the side of it (1 right, -1
    // left) where the screen's middle lies.
    struct TakenDuringTheGetUp {
        int x = 0, y = 0, toMiddle = 1;
    };
    // Once the game says it starts to get up (logged after `logBefore`), presses on the
    // character's middle and lifts it 150 pixels, 100 toward the screen's middle, where
    // neither the interface panel nor an edge stops it; the body hangs from the pointer there.
    void TakeDuringTheGetUp(const GameFolder& folder, std::size_t logBefore, Window window,
                            TakenDuringTheGetUp* taken) {
        ASSERT_TRUE(WaitUntil(
            [&] {
                return folder.DebugLog().find("Getting up with", logBefore) != std::string::npos;
            },
            static_cast<int>(30000 * kSlowness)))
            << "no recovery began";
        const Drawn rising = Look(window);
        const int pressX = static_cast<int>(rising.cx), pressY = static_cast<int>(rising.cy);
        const int toMiddle = pressX < DisplayWidth(display_, 0) / 2 ? 1 : -1;
        *taken = {pressX, pressY, toMiddle};
        MovePointer(pressX, pressY);
        Button(true);
        // The game takes the body under the point where the button went down, however late it
        // sees the press.
        for (int i = 1; i <= 10; ++i) {
            MovePointer(pressX + toMiddle * 10 * i, pressY - 15 * i);
            std::this_thread::sleep_for(40ms);
        }
        Drawn held;
        EXPECT_TRUE(WaitUntil(
            [&] {
                held = Look(window);
                return std::hypot(held.cx - (pressX + toMiddle * 100), held.cy - (pressY - 150)) <
                       80.0 * kSlowness;
            },
            static_cast<int>(2000 * kSlowness)))
            << "the character did not follow the pointer from its recovery";
    }

    // Keeps the pointer still until the body hanging from it has stopped swinging: its middle
    // stays within half a pixel for a second and a half (a body the game counts as still moves
    // less than 8 px a second), or 20 s of the game's normal pace pass. A pointer moved
    // meanwhile, if only by a pixel, swings it again. The picture then.
    Drawn HoldStill(Window window) {
        const auto heldStill = Clock::now();
        Drawn hanging = Look(window);
        for (auto since = Clock::now();
             Seconds(since) < 1.5 && Seconds(heldStill) < 20.0 * kSlowness;) {
            std::this_thread::sleep_for(50ms);
            const Drawn now = Look(window);
            if (std::hypot(now.cx - hanging.cx, now.cy - hanging.cy) > 0.5) {
                hanging = now;
                since = Clock::now();
            }
        }
        std::cout << "held still for " << Seconds(heldStill) << " s\n";
        return hanging;
    }

    // Lets go of the body hanging from the pointer, drawn as `hanging`: it falls and lies still
    // before it gets up again, since the rest it had before it was taken does not count.
    void LetGoItRestsBeforeItGetsUp(const GameFolder& folder, Window window, const Drawn& hanging) {
        const std::size_t logBefore = folder.DebugLog().size();
        Button(false);
        const std::optional<Drawn> rest =
            LastLookAtRest<Drawn>(folder, logBefore, [&] { return Look(window); });
        const std::string log = folder.DebugLog();
        ASSERT_NE(log.find("Getting up with", logBefore), std::string::npos)
            << "let go, it never got up again";
        ASSERT_TRUE(rest) << "it started to get up the moment it was let go, where it hung";
        std::cout << "let go hanging at " << hanging.cx << "," << hanging.cy
                  << "; it got up from rest at " << rest->cx << "," << rest->cy << "\n";
        EXPECT_GT(rest->cy, hanging.cy + 50) << "it started to get up where it hung";
        EXPECT_EQ(log.find("Got up on nothing", logBefore), std::string::npos)
            << "it got up in the air";
    }

    // Drawn about as tall as it stands, or, where a collider picture hides its top, at least
    // half as tall.
    static bool Upright(const Drawn& d, int standingHeight) {
        return d.Height() >= standingHeight * 85 / 100 ||
               (d.topHidden && d.Height() >= standingHeight / 2);
    }

    // It stands upright and keeps still for `stillFor` seconds; the picture then.
    Drawn WaitStanding(Window window, int standingHeight, double stillFor = 1.0) {
        Drawn d;
        EXPECT_TRUE(WaitUntil(
            [&] {
                d = WaitStill(window, stillFor, 10.0 + stillFor, false);
                return d.count > 500 && Upright(d, standingHeight);
            },
            static_cast<int>(45000 * kSlowness)))
            << "it did not stand up; drawn " << d.Height() << " px tall, " << standingHeight
            << " standing";
        return d;
    }

    // A click on the character gives its window the keyboard.
    void FocusCharacter(Window window) {
        const Drawn d = Look(window);
        ClickAt(static_cast<int>(d.cx), static_cast<int>(d.cy));
        EXPECT_TRUE(WaitUntil([&] {
            Window focus = 0;
            int revert = 0;
            XGetInputFocus(display_, &focus, &revert);
            return focus == window;
        })) << "the click did not give the character the keyboard";
    }

    // Switches the given set of collider pictures on and returns the picture of the given size
    // once it has faded in. The set's pictures are then scenery.
    Geometry ShowColliders(const ColliderPicture& picture, Window character) {
        ShowInGameTab(1);
        DoubleClickInGameRow(picture.setRow);
        Window toggle = 0;
        EXPECT_TRUE(WaitUntil([&] { return (toggle = FindMapped("GDI_20006")) != 0; }));
        const Geometry switchArea = GeometryOf(toggle);
        ClickAt(switchArea.x + switchArea.width / 2, switchArea.y + switchArea.height / 2);
        Geometry g;
        EXPECT_TRUE(WaitUntil(
            [&] {
                for (const Geometry& shown : ColliderPictures()) {
                    if (shown.width != picture.width || shown.height != picture.height) continue;
                    g = shown;
                    return PaintedPixels(g) > g.width * g.height / 8;  // faded in
                }
                return false;
            },
            10000))
            << "the " << picture.name << " did not fade in";
        // The rest of the set fades in: its pictures are taken once they have stayed the same
        // for half a second, a dozen frames (outside the character's window, where the idle
        // moves).
        const Geometry drawn = GeometryOf(character);
        std::vector<unsigned long> previous;
        auto sameSince = Clock::now();
        EXPECT_TRUE(WaitUntil(
            [&] {
                std::vector<unsigned long> now;
                for (const Geometry& shown : ColliderPictures()) {
                    XImage* image = XGetImage(display_, DefaultRootWindow(display_), shown.x,
                                              shown.y, unsigned(shown.width),
                                              unsigned(shown.height), AllPlanes, ZPixmap);
                    if (!image) return false;
                    for (int y = 0; y < shown.height; ++y) {
                        for (int x = 0; x < shown.width; ++x) {
                            const bool onCharacter =
                                shown.x + x >= drawn.x && shown.x + x < drawn.x + drawn.width &&
                                shown.y + y >= drawn.y && shown.y + y < drawn.y + drawn.height;
                            if (!onCharacter) now.push_back(XGetPixel(image, x, y));
                        }
                    }
                    XDestroyImage(image);
                }
                if (now != previous) sameSince = Clock::now();
                previous = std::move(now);
                return Seconds(sameSince) >= 0.5;
            },
            static_cast<int>(10000 * kSlowness)))
            << "the collider set kept changing";
        for (const Geometry& shown : ColliderPictures()) TakeScenery(shown);
        return g;
    }
    // The collider pictures: mapped interface windows with automatic ids outside the panel
    // (whose own parts have such ids too).
    std::vector<Geometry> ColliderPictures() {
        std::vector<Geometry> found;
        const Window panelWindow = InterfacePanel();
        const Geometry panel = GeometryOf(panelWindow);
        for (Window w : FindAllMatching(
                 [](const std::string& name) { return name.rfind("GDI_AUTO_", 0) == 0; })) {
            XWindowAttributes attributes;
            if (w == panelWindow || !XGetWindowAttributes(display_, w, &attributes) ||
                attributes.map_state != IsViewable)
                continue;
            const Geometry g = GeometryOf(w);
            if (g.x >= panel.x && g.y >= panel.y && g.x + g.width <= panel.x + panel.width &&
                g.y + g.height <= panel.y + panel.height)
                continue;
            found.push_back(g);
        }
        return found;
    }

    std::vector<std::pair<Geometry, std::vector<unsigned long>>> scenery_;
    // Hidden, the panel stays mapped and shows nothing: its area is the character's.
    bool panelShown_ = true;
};

// A character (its row on the select screen) on a screen size.
struct CharacterOnScreen {
    const char* name;
    int row;
    const char* screen;
};
void PrintTo(const CharacterOnScreen& c, std::ostream* out) {
    *out << c.name << " at " << c.screen;
}

class PhysicsGameTest : public PhysicsSession,
                        public ::testing::WithParamInterface<CharacterOnScreen> {
  protected:
    PhysicsGameTest() : PhysicsSession(GetParam().screen) {}
};

GAME_THREADS_TEST_P(PhysicsGameTest, DraggedItFollowsThePointerAndThrownItFallsRestsAndStandsUp,
                    Pip_1280x1024) {
    GameFolder folder("physics");
    StartGameAndChoose(folder, GetParam().row);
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
    // How near the drawn centre comes to the pointer: 40 pixels for a character of Pip's
    // size (about 195 pixels tall), more for a bigger one, which hangs further from it.
    const double reach = 40.0 * std::max(1.0, standing.Height() / 195.0) * kSlowness;
    constexpr int kStepsPerLeg = 8;
    const double step = 100.0 / std::sqrt(2.0) / kStepsPerLeg;
    double worstMovingLag = 0.0;
    // Held, it hangs as a body from the pointer: its picture takes another outline than
    // standing's on every leg of the drag.
    const auto hanging = [&](const Drawn& held) {
        return std::abs(held.Height() - standing.Height()) > 8 ||
               std::abs(held.Width() - standing.Width()) > 8;
    };
    int x = pressX, y = pressY;
    for (int leg = 0; leg < 3; ++leg) {
        bool hung = false;
        for (int i = 1; i <= kStepsPerLeg; ++i) {
            const int n = leg * kStepsPerLeg + i;
            x = pressX - static_cast<int>(std::lround(step * n));
            y = pressY - static_cast<int>(std::lround(step * n));
            MovePointer(x, y);
            std::this_thread::sleep_for(30ms);
            const Drawn held = Look(window);
            worstMovingLag = std::max(worstMovingLag, std::hypot(held.cx - x, held.cy - y));
            hung = hung || hanging(held);
        }
        // Resting, the pointer is caught up with.
        Drawn held;
        const bool caughtUp = WaitUntil(
            [&] {
                held = Look(window);
                hung = hung || hanging(held);
                return std::hypot(held.cx - x, held.cy - y) < reach;
            },
            static_cast<int>(3000 * kSlowness));
        EXPECT_TRUE(caughtUp) << "after leg " << leg << " the drawn centre stays at " << held.cx
                              << "," << held.cy << ", the pointer is at " << x << "," << y;
        EXPECT_TRUE(hung || WaitUntil([&] { return hanging(Look(window)); },
                                      static_cast<int>(2000 * kSlowness)))
            << "on leg " << leg << " the held character kept its standing shape";
    }
    std::cout << "largest distance of the drawn centre from the moving pointer: " << worstMovingLag
              << " px\n";

    // A fast flick up and to the right, away from the interface panel, then let go.
    for (int i = 1; i <= 12; ++i) {
        MovePointer(x + 20 * i, y - 8 * i);
        std::this_thread::sleep_for(25ms * kSlowness);
    }
    const Drawn released = Look(window);
    const std::size_t logBefore = folder.DebugLog().size();
    Button(false);
    std::this_thread::sleep_for(150ms * kSlowness);
    const Drawn flying = Look(window);
    EXPECT_GT(flying.cx, released.cx) << "it did not fly on to the right";

    // It lies on the physics floor, whose top is 50 pixels below the floor line (the
    // character's screen position when it stood).
    const std::optional<Drawn> rest =
        LastLookAtRest<Drawn>(folder, logBefore, [&] { return Look(window); });
    ASSERT_TRUE(rest) << "it never came to rest";
    const Drawn& resting = *rest;
    const auto restedAt = Clock::now();
    const int floorTop = standingWindow.y + standingWindow.height / 2 + 50;
    std::cout << "standing line " << standing.bottom << ", physics floor " << floorTop
              << ", lowest pixel at rest " << resting.bottom << " (drawn from " << resting.left
              << "," << resting.top << " to " << resting.right << "," << resting.bottom
              << ", its window at " << GeometryOf(window).x << "," << GeometryOf(window).y << ")\n";
    // Ears and hat are no bodies of their own and may dip into the floor; the bodies of a
    // limb may be fuller than its skin.
    EXPECT_GE(resting.bottom, floorTop - standing.Height() / 10)
        << "it did not come down to the floor";
    EXPECT_LE(resting.bottom, floorTop + standing.Height() / 5) << "it sank through the floor";

    // It gets up again: its picture stands upright and stays so.
    double stoodAfter = -1.0;
    while (Seconds(restedAt) < 10.0 * kSlowness) {
        const Drawn now = Look(window);
        if (now.Height() >= standing.Height() * 9 / 10) {
            stoodAfter = Seconds(restedAt);
            break;
        }
        std::this_thread::sleep_for(50ms);
    }
    std::cout << "upright " << stoodAfter << " s after it started to get up\n";
    ASSERT_GE(stoodAfter, 0.0) << "it never stood up again";
    // Once the recovery is over it stands where it got up.
    std::this_thread::sleep_for(3500ms);
    const Drawn stood = Look(window);
    EXPECT_GE(stood.Height(), standing.Height() * 85 / 100) << "it fell over again";
    // It gets up about its hips, which lie within half its length of the lying picture's
    // middle.
    EXPECT_NEAR(stood.cx, resting.cx, standing.Height() / 2) << "it stood up somewhere else";
}

INSTANTIATE_TEST_SUITE_P(Screens, PhysicsGameTest,
                         ::testing::Values(CharacterOnScreen{"Pip", 0, "1024x768"},
                                           CharacterOnScreen{"Pip", 0, "1280x1024"},
                                           CharacterOnScreen{"Pip", 0, "1920x1080"},
                                           CharacterOnScreen{"Bramble", 1, "1280x1024"},
                                           CharacterOnScreen{"Nova", 2, "1280x1024"}),
                         [](const auto& info) {
                             return std::string(info.param.name) + "_" + info.param.screen;
                         });

}  // namespace

namespace {

// A character whose attachment and the skin of the bone it is worn on are drawn in two flat
// colours, so both are found in the picture in any pose. Of an attachment held in the hand only
// the held part (the material named) is marked: the far end of a wand lies a hand's length
// and more from the hand, and shows alone where the hand and the grip are hidden behind the
// body or the grip goes into the head.
struct WornAttachment {
    const char* name;
    int row;
    const char* attachmentFile;
    const char* bone;
    const char* heldPart = nullptr;
};

void PrintTo(const WornAttachment& worn, std::ostream* out) { *out << worn.name; }

constexpr FlatColour kBoneColour = 0xFF00FF;
constexpr FlatColour kAttachmentColour = 0x00FF00;
// The rest of an attachment whose held part alone is marked.
constexpr FlatColour kUnmarkedColour = 0x808080;

// How the attachment and its bone are drawn at one moment.
struct Worn {
    int bonePixels = 0, attachmentPixels = 0;
    // The shortest distance from a drawn pixel of the attachment to one of its bone.
    double gap = 0.0;
    bool BothShow() const { return bonePixels >= 20 && attachmentPixels >= 10; }
};

class AttachmentGameTest : public PhysicsSession,
                           public ::testing::WithParamInterface<WornAttachment> {
  protected:
    AttachmentGameTest() : PhysicsSession("1280x1024") {}

    // Read from the window's own picture: one frame as the game drew it. The composited
    // screen can show parts of two frames at once, since the compositor repaints each
    // damaged part of the window when it gets to it.
    Worn LookAtAttachment(Window window) {
        const Geometry g = GeometryOf(window);
        const std::vector<unsigned long> pixels = WindowPixels(window);
        if (pixels.size() != std::size_t(g.width) * std::size_t(g.height)) return Worn{};
        return Measure(
            g.width, [&](int x, int y) { return pixels[std::size_t(y) * g.width + x]; }, g.height);
    }
    template <typename PixelAt>
    static Worn Measure(int width, PixelAt pixelAt, int height) {
        Worn worn;
        const auto near = [](unsigned long pixel, FlatColour colour) {
            for (int shift : {0, 8, 16}) {
                if (std::abs(static_cast<int>((pixel >> shift) & 0xFF) -
                             static_cast<int>((colour >> shift) & 0xFF)) > 8)
                    return false;
            }
            return true;
        };
        std::vector<std::pair<int, int>> bone, attachment;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const unsigned long pixel = pixelAt(x, y);
                if (near(pixel, kBoneColour)) bone.push_back({x, y});
                if (near(pixel, kAttachmentColour)) attachment.push_back({x, y});
            }
        }
        worn.bonePixels = static_cast<int>(bone.size());
        worn.attachmentPixels = static_cast<int>(attachment.size());
        int nearest = std::numeric_limits<int>::max();
        // Pixels of two colours never coincide: a distance of one pixel is the least there is.
        for (std::size_t a = 0; a < attachment.size() && nearest > 1; ++a) {
            const auto [ax, ay] = attachment[a];
            for (const auto& [bx, by] : bone)
                nearest = std::min(nearest, (ax - bx) * (ax - bx) + (ay - by) * (ay - by));
        }
        worn.gap = std::sqrt(static_cast<double>(nearest));
        return worn;
    }
};

// Standing, held, dragged, thrown, landing and getting up, whenever the attachment is drawn
// beside most of its bone's skin, the nearest of its pixels is at most 15 pixels from that
// skin. A grab hides the attachments until a segment shows them again: the recovery's, while
// the physics pose still blends into the animation.
GAME_THREADS_TEST_P(AttachmentGameTest, ThroughAGrabDragThrowLandingAndRecoveryItStaysOnItsBone,
                    Pip) {
    const WornAttachment& worn = GetParam();
    GameFolder folder("attachment");
    const std::string character = folder.path() + "Glimmerons/" + worn.name + "/";
    ASSERT_TRUE(MarkBoneFaces(character + "Model/" + worn.name + ".x", worn.bone, kBoneColour));
    const std::string attachment = character + "Attachments/" + worn.attachmentFile;
    ASSERT_TRUE(worn.heldPart ? FlattenMaterials(attachment, worn.heldPart, kAttachmentColour,
                                                 kUnmarkedColour)
                              : FlattenMaterials(attachment, kAttachmentColour));
    StartGameAndChoose(folder, worn.row);
    const Window window = WaitForCharacter();
    ASSERT_NE(window, 0u);
    const Drawn standing = WaitStill(window, 1.0, 20.0);
    const Worn standingLook = LookAtAttachment(window);
    ASSERT_TRUE(standingLook.BothShow()) << "the attachment and its bone do not show standing";
    const int standingBonePixels = standingLook.bonePixels;

    // Per stage: how often both showed, and the largest gap seen.
    struct Stage {
        const char* name;
        bool shows;  // the attachment is drawn in this stage
        int seen = 0;
        double worstGap = 0.0;
        int attachmentDrawn = 0;  // looks that show the attachment, with its bone or not
    };
    Stage stages[] = {
        {"standing", true}, {"held", false}, {"flying", false}, {"landing and getting up", true}};
    const auto look = [&](Stage& stage) {
        const Worn now = LookAtAttachment(window);
        if (now.attachmentPixels >= 10) ++stage.attachmentDrawn;
        // A bone showing less than half of what it shows standing is mostly hidden: its few
        // pixels left are not where the attachment is held.
        if (!now.BothShow() || now.bonePixels * 2 < standingBonePixels) return;
        ++stage.seen;
        stage.worstGap = std::max(stage.worstGap, now.gap);
    };
    look(stages[0]);

    // Taken by its middle and dragged up and to the left, then flicked to the right.
    int x = static_cast<int>(standing.cx), y = static_cast<int>(standing.cy);
    TakeByItsMiddle(window, standing, &x, &y);
    ASSERT_FALSE(HasFatalFailure());
    const int pressX = x, pressY = y;
    for (int i = 1; i <= 24; ++i) {
        x = pressX - 9 * i, y = pressY - 9 * i;
        MovePointer(x, y);
        std::this_thread::sleep_for(40ms);
        look(stages[1]);
    }
    // Held there for longer than its idle segment lasts: the segments that start meanwhile show
    // nothing of the attachment on a held body.
    for (const auto heldFrom = Clock::now(); Seconds(heldFrom) < 6.0 * kSlowness;) {
        look(stages[1]);
        std::this_thread::sleep_for(40ms);
    }
    for (int i = 1; i <= 12; ++i) {
        MovePointer(x + 20 * i, y - 8 * i);
        std::this_thread::sleep_for(25ms * kSlowness);
    }
    const std::size_t logBefore = folder.DebugLog().size();
    Button(false);
    const auto released = Clock::now();
    while (Seconds(released) < 1.0 * kSlowness) look(stages[2]);
    // Lands, lies still for two seconds, gets up over three and stands again: watched until the
    // game has logged its getting up and it then stands still for a second, however long a
    // busy machine takes. A slow reader (the sanitized build) may see little of its lying. The
    // second counts from the log line: a get-up that does not show the attachment (the wand)
    // ends still, and only the idle after it shows the attachment again.
    const auto upright = [&](const Drawn& drawn) {
        return drawn.Height() >= standing.Height() * 85 / 100;
    };
    bool gotUp = false;
    Drawn stood = Look(window);
    auto stillSince = Clock::now();
    while (Seconds(released) < 60.0 * kSlowness) {
        look(stages[3]);
        const Drawn now = Look(window);
        if (!gotUp && folder.DebugLog().find("Got up on", logBefore) != std::string::npos) {
            gotUp = true;
            stillSince = Clock::now();
        }
        if (!upright(now) || std::abs(now.cx - stood.cx) > 4.0 ||
            std::abs(now.cy - stood.cy) > 4.0 || std::abs(now.Height() - stood.Height()) > 6)
            stillSince = Clock::now();
        stood = now;
        if (gotUp && Seconds(stillSince) >= 1.0) break;
        std::this_thread::sleep_for(30ms);
    }
    EXPECT_TRUE(gotUp) << "it never got up after the throw";
    EXPECT_TRUE(upright(stood)) << "it did not stand up again";

    for (const Stage& stage : stages) {
        std::cout << worn.name << " " << stage.name << ": both seen " << stage.seen
                  << " times, largest gap " << stage.worstGap << " px; the attachment drawn in "
                  << stage.attachmentDrawn << " looks\n";
        if (stage.shows) {
            EXPECT_GE(stage.seen, 1)
                << "the attachment and its bone never showed together while " << stage.name;
        } else {
            EXPECT_EQ(stage.attachmentDrawn, 0) << "the attachment showed while " << stage.name;
        }
        EXPECT_LE(stage.worstGap, 15.0) << "the attachment left its bone while " << stage.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Characters, AttachmentGameTest,
                         ::testing::Values(WornAttachment{"Pip", 0, "PartyHat.x", "Head"},
                                           WornAttachment{"Bramble", 1, "StrawHat.x", "Head"},
                                           WornAttachment{"Nova", 2, "StarWand.x", "Hand_R",
                                                          "WandStick"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A low screen, so that a flick carries the character up to the ceiling.
class HitSoundGameTest : public PhysicsSession {
  protected:
    HitSoundGameTest() : PhysicsSession("1024x768") {}
};

// The sound output is made afresh for every engine run. After a stop and a start, a throw
// against the ceiling still finds the hit sounds it plays (a missing one is logged).
GAME_THREADS_TEST_F(HitSoundGameTest, ThrownAgainstTheCeilingAfterAStopAndStartItsHitsAreFound) {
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

}  // namespace

namespace {

class PhysicsPlayTest : public PhysicsSession {
  protected:
    PhysicsPlayTest() : PhysicsSession("1280x1024") {}
};

TEST_F(PhysicsPlayTest, WeightlessItFloatsWithAntigravityItRisesAndResetBringsItBack) {
    GameFolder folder("gravity");
    StartGameAndChoose(folder, 0);
    const Window window = WaitForCharacter();
    ASSERT_NE(window, 0u);
    const Drawn standing = WaitStill(window, 1.0, 20.0);
    const Geometry standingWindow = GeometryOf(window);
    const int floorTop = standingWindow.y + standingWindow.height / 2 + 50;

    // "Reset" on a standing character: back on its floor place, faded in anew.
    ClickCentreOf("GDI_20019");
    ExpectFadeIn(window);
    EXPECT_NEAR(GeometryOf(window).x, standingWindow.x, 3);
    EXPECT_NEAR(GeometryOf(window).y, standingWindow.y, 3);
    // Standing again before the next step, which starts from a standing character.
    WaitStill(window, 1.0, 20.0);

    // Weightless: the limp body does not sink to the floor 50 pixels below its feet.
    ClickCentreOf("GDI_20012");
    int lowest = 0;
    for (int i = 0; i < 40; ++i) {
        lowest = std::max(lowest, Look(window).bottom);
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_LT(lowest, floorTop - 5) << "weightless, it still fell to the floor";

    // Antigravity at full: it rises to the top edge of the screen.
    FullAntigravity();
    Drawn risen;
    EXPECT_TRUE(WaitUntil(
        [&] {
            risen = Look(window);
            return risen.count > 500 && risen.top < 60;
        },
        static_cast<int>(8000 * kSlowness)))
        << "it stayed with its top at " << risen.top;

    // "Reset" puts it back on the floor and fades it in.
    ClickCentreOf("GDI_20019");
    ExpectFadeIn(window);
    // A standing character's window stays while its root bobs up to 4 px either way, so two
    // placements of it may lie twice that apart; the drawing is where it stood.
    EXPECT_NEAR(GeometryOf(window).y, standingWindow.y, 8);
    EXPECT_NEAR(Look(window).bottom, standing.bottom, 10);
}

}  // namespace

namespace {

TEST_F(PhysicsPlayTest, DroppedOnThePanelItRestsOnItsTopEdgeAndGoesDownWithIt) {
    GameFolder folder("panel");
    StartGameAndChoose(folder, 0);
    const Window window = WaitForCharacter();
    ASSERT_NE(window, 0u);
    const Drawn standing = WaitStill(window, 1.0, 20.0);

    // The panel is dragged down by its title, its obstacle with it.
    const Window panelWindow = InterfacePanel();
    const Geometry before = GeometryOf(panelWindow);
    DragWindow(panelWindow, before.x + before.width / 2, before.y + 20, before.x + before.width / 2,
               before.y + 420);
    const Geometry panel = GeometryOf(panelWindow);
    ASSERT_GT(panel.y, before.y + 300) << "the panel did not move";

    // The character is carried up, then across above the panel, and let go there without a
    // swing.
    const int aboveY = panel.y - 250;
    CarryAndDrop(window,
                 {{static_cast<int>(standing.cx), aboveY}, {panel.x + panel.width / 2, aboveY}});

    const Drawn onPanel = WaitStill(window, 0.5, 15.0);
    std::cout << "panel top " << panel.y << ", lowest pixel at rest " << onPanel.bottom << "\n";
    EXPECT_NEAR(onPanel.bottom, panel.y, 25) << "it did not come to rest on the panel's top edge";
    EXPECT_GT(onPanel.cx, panel.x);
    EXPECT_LT(onPanel.cx, panel.x + panel.width);

    // The panel is dragged further down; the character goes down with its top edge.
    // Taken by its left margin: the character lies on the title.
    DragWindow(panelWindow, panel.x + 8, panel.y + panel.height / 2, panel.x + 8,
               panel.y + panel.height / 2 + 200);
    ASSERT_GT(GeometryOf(panelWindow).y, panel.y + 150) << "the panel did not move again";
    const int lowerTop = GeometryOf(panelWindow).y;
    Drawn lowered;
    EXPECT_TRUE(WaitUntil(
        [&] {
            lowered = Look(window);
            return lowered.count > 500 && std::abs(lowered.bottom - lowerTop) < 25;
        },
        static_cast<int>(8000 * kSlowness)))
        << "it stayed at " << lowered.bottom << " with the panel's top at " << lowerTop;
}

}  // namespace

namespace {

TEST_F(PhysicsPlayTest, AMiddlePressKicksItAwayAndAGrabDuringTheRecoveryEndsIt) {
    GameFolder folder("kick");
    StartGameAndChoose(folder, 0);
    const Window window = WaitForCharacter();
    ASSERT_NE(window, 0u);
    const Drawn standing = WaitStill(window, 1.0, 20.0);

    // A middle press kicks the body up and away into the screen.
    Drawn kicked;
    EXPECT_TRUE(MiddlePress(static_cast<int>(standing.cx), static_cast<int>(standing.cy),
                            [&] {
                                kicked = Look(window);
                                return kicked.cy < standing.cy - 100 &&
                                       kicked.count < standing.count * 3 / 4;
                            }))
        << "not kicked away: centre " << kicked.cy << ", " << kicked.count << " pixels";

    // Once it lies still the recovery begins; it is taken again with the left button while
    // it gets up, and hangs from the pointer instead of standing up.
    TakenDuringTheGetUp taken;
    TakeDuringTheGetUp(folder, 0, window, &taken);
    if (HasFatalFailure()) return;
    const int pressX = taken.x, pressY = taken.y, toMiddle = taken.toMiddle;
    // Held past the end the recovery would have had, it still hangs: it follows the pointer
    // on. How far its middle hangs below the pointer depends on the limb it was taken by.
    std::this_thread::sleep_for(3500ms);
    const Drawn held = Look(window);
    for (int i = 1; i <= 10; ++i) {
        MovePointer(pressX + toMiddle * (100 + 10 * i), pressY - 150);
        std::this_thread::sleep_for(40ms);
    }
    Drawn followed;
    EXPECT_TRUE(WaitUntil(
        [&] {
            followed = Look(window);
            return toMiddle * (followed.cx - held.cx) > 50;
        },
        static_cast<int>(3000 * kSlowness)))
        << "it left the pointer: its middle stays at " << followed.cx << " from " << held.cx;
    EXPECT_EQ(folder.DebugLog().find("Got up on"), std::string::npos)
        << "the recovery went on under the hand";
    // Held still and let go, it falls and lies still before it gets up again: the rest it had
    // before the grab does not count.
    LetGoItRestsBeforeItGetsUp(folder, window, HoldStill(window));
}

// Thrown under a weak gravity (its slider low), it is taken during its get-up, lifted, held
// still and let go: it falls and lies still on the floor before it gets up again. A body let
// go under a weak gravity moves slowly enough in its first frames to count as at rest, so a
// rest counted before the grab would have it get up where it hung.
TEST_F(PhysicsPlayTest, ThrownUnderAWeakGravityTakenDuringTheGetUpAndLetGoItGetsUpOnTheFloor) {
    GameFolder folder("weak-gravity");
    StartGameAndChoose(folder, 0);
    const Window window = WaitForCharacter();
    ASSERT_NE(window, 0u);
    const Drawn standing = WaitStill(window, 1.0, 20.0);
    // The gravity slider at 0.6 of its track, the weakest gravity short of none: a fifth of
    // the full one.
    SlideKnob("GDI_20010", 152);
    if (HasFatalFailure()) return;

    // Taken by its middle, flicked up and to the left, toward the screen's middle, and let go.
    int x = static_cast<int>(standing.cx), y = static_cast<int>(standing.cy);
    TakeByItsMiddle(window, standing, &x, &y);
    if (HasFatalFailure()) return;
    for (int i = 1; i <= 12; ++i) {
        MovePointer(x - 20 * i, y - 8 * i);
        std::this_thread::sleep_for(25ms * kSlowness);
    }
    const std::size_t logBefore = folder.DebugLog().size();
    Button(false);

    // Taken during each get-up, lifted, held still and let go, twice over: each time it falls
    // and lies still on the floor before it gets up again.
    std::size_t getUpAfter = logBefore;
    for (int round = 0; round < 2; ++round) {
        TakenDuringTheGetUp taken;
        TakeDuringTheGetUp(folder, getUpAfter, window, &taken);
        if (HasFatalFailure()) return;
        const Drawn hanging = HoldStill(window);
        getUpAfter = folder.DebugLog().size();
        LetGoItRestsBeforeItGetsUp(folder, window, hanging);
        if (HasFailure()) return;
    }
}

}  // namespace

namespace {

// Every run start and every collider set chosen rebuild the physics world, which knows of no
// throw. A character kicked just before stands again afterwards and its emos sound, instead
// of hanging in the physics for good.
GAME_THREADS_TEST_F(PhysicsPlayTest,
                    KickedJustBeforeARestartOrAColliderSwitchItStandsAgainAndSounds) {
    GameFolder folder("kick-rebuild");
    StartGameAndChoose(folder, 0);
    Window window = WaitForCharacter();
    ASSERT_NE(window, 0u);
    const Drawn standing = WaitStill(window, 1.0, 20.0);
    const auto kick = [&] {
        const Drawn before = Look(window);
        EXPECT_TRUE(MiddlePress(static_cast<int>(before.cx), static_cast<int>(before.cy), [&] {
            return Look(window).cy < before.cy - 100;
        })) << "not kicked away";
    };
    int waves = 0;
    const auto expectStandingAndSounding = [&](const char* after) {
        const Drawn stood = WaitStill(window, 1.0, 20.0);
        EXPECT_NEAR(stood.Height(), standing.Height(), standing.Height() / 5.0)
            << "not standing after " << after;
        Xdotool({"windowfocus", "--sync", std::to_string(window)});
        Xdotool({"key", "1"});
        ++waves;
        const auto started = [&] {
            const std::string log = folder.DebugLog();
            int count = 0;
            for (auto at = log.find("wave: Pip_Hello.wav"); at != std::string::npos;
                 at = log.find("wave: Pip_Hello.wav", at + 1))
                ++count;
            return count;
        };
        EXPECT_TRUE(WaitUntil([&] { return started() >= waves; }))
            << "after " << after << " the first action played without its sound";
    };

    kick();
    TrayMinMaxAll();
    ASSERT_TRUE(WaitUntil([&] { return FindAll("ZelmoObjectWindow").empty(); }));
    TrayMinMaxAll();
    window = WaitForCharacter();
    ASSERT_NE(window, 0u);
    expectStandingAndSounding("a restart");

    ShowInGameTab(1);
    kick();
    DoubleClickInGameRow(0);  // the first collider set
    expectStandingAndSounding("a collider switch");
}

}  // namespace

namespace {

struct DropOnto {
    const ColliderPicture* picture;
    const char* character;
    int row;  // on the select screen
};
void PrintTo(const DropOnto& drop, std::ostream* out) {
    *out << drop.character << " onto the " << drop.picture->name;
}

class ColliderDropTest : public PhysicsSession, public ::testing::WithParamInterface<DropOnto> {
  protected:
    ColliderDropTest() : PhysicsSession("1280x1024") {}

    // The lowest of the character's pixels in the screen columns from x0 to x1, or -1.
    int LowestIn(Window window, int x0, int x1) {
        const Geometry g = GeometryOf(window);
        x0 = std::max(x0, g.x), x1 = std::min(x1, g.x + g.width - 1);
        const int y0 = std::max(g.y, 0);
        const int y1 = std::min(g.y + g.height, DisplayHeight(display_, 0));
        if (x1 < x0 || y1 <= y0) return -1;
        XImage* image = XGetImage(display_, DefaultRootWindow(display_), x0, y0,
                                  unsigned(x1 - x0 + 1), unsigned(y1 - y0), AllPlanes, ZPixmap);
        if (!image) return -1;
        const unsigned long desktop = DesktopColour();
        int lowest = -1;
        for (int y = 0; y < y1 - y0; ++y) {
            for (int x = 0; x <= x1 - x0; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                if ((pixel & 0xFFFFFF) != desktop && !IsScenery(x0 + x, y0 + y, pixel))
                    lowest = y0 + y;
            }
        }
        XDestroyImage(image);
        return lowest;
    }
};

// With the "Colliders" switch on, a character dropped above a picture of a collider set lands
// on the top of one of its regions and is held there, not on anything below. Its pictures are
// read from the release to the end of the fall, when the game starts the get-up. What it does
// once it has landed is up to the ragdoll: a body dropped into the gap between the shelf's
// books and its pot tips over one of them, and one that tips over the pot may roll off the
// plank's end and come to rest on the floor beside it (which way it tips is chance: the
// physics steps with the frames). So every picture with its middle over the regions' columns
// must show it held at their level, and at rest it lies on the regions unless its middle has
// gone past their ends.
GAME_THREADS_TEST_P(ColliderDropTest, DroppedAboveAColliderPictureItLandsOnIt, shelf_Pip) {
    const ColliderPicture& picture = *GetParam().picture;
    GameFolder folder("collider-drop");
    StartGameAndChoose(folder, GetParam().row);
    const Window window = WaitForCharacter();
    ASSERT_NE(window, 0u);
    WaitStill(window, 1.0, 20.0);
    const Geometry g = ShowColliders(picture, window);

    const Drawn standing = Look(window);
    // Straight up from where it stands, then across above the set, the feet well clear: a
    // path along the floor brushes the set's lower pictures (the shelf's crates stand beside
    // its floor place) and the body can catch on them.
    const int aboveY = std::max(g.y - std::max(110, 20 + standing.Height() / 2), 80);
    const std::size_t logBefore = folder.DebugLog().size();
    CarryAndDrop(window, {{static_cast<int>(standing.cx), aboveY}, {g.x + picture.dropX, aboveY}});
    struct Seen {
        int lowest;
        Drawn drawn;
    };
    std::vector<Seen> fall;
    const std::optional<Seen> atRest = LastLookAtRest<Seen>(folder, logBefore, [&] {
        fall.push_back({LowestIn(window, g.x + picture.left, g.x + picture.right), Look(window)});
        return fall.back();
    });
    ASSERT_TRUE(atRest) << "it never came to rest";
    // Over the regions' columns its lowest pixel is at a region's top, or lower where limbs
    // hang over an edge (a body draped across a cloud, a leg over the plank's front: the
    // collider has a depth, the picture none), by less than its standing height; fallen
    // past, it would be far below.
    const int highest = g.y + picture.highestTop - 6;
    const int lowestHeld = g.y + picture.lowestTop + standing.Height();
    const auto overTheRegions = [&](const Seen& seen) {
        return seen.drawn.cx >= g.x + picture.left && seen.drawn.cx <= g.x + picture.right;
    };
    for (std::size_t i = 0; i < fall.size(); ++i) {
        if (overTheRegions(fall[i]) && fall[i].lowest > lowestHeld) {
            ADD_FAILURE() << "it fell through the " << picture.name << ": " << i << " of "
                          << fall.size() << " looks after the release its middle is at "
                          << fall[i].drawn.cx << " and its lowest pixel over the regions at "
                          << fall[i].lowest;
            break;
        }
    }
    const Seen& rest = *atRest;
    std::cout << GetParam().character << " on the " << picture.name << " at " << g.x << "," << g.y
              << ": at rest its lowest pixel over it " << rest.lowest << ", its regions' tops "
              << "from " << g.y + picture.highestTop << " to " << g.y + picture.lowestTop
              << "; drawn from x " << rest.drawn.left << " to " << rest.drawn.right
              << (overTheRegions(rest) ? "" : ", its middle past the regions' ends") << "\n";
    if (overTheRegions(rest)) {
        EXPECT_TRUE(rest.lowest >= highest && rest.lowest <= lowestHeld)
            << "it did not lie on the " << picture.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, ColliderDropTest,
                         ::testing::Values(DropOnto{&kShelf, "Pip", 0}, DropOnto{&kCloud, "Pip", 0},
                                           DropOnto{&kCloud, "Bramble", 1},
                                           DropOnto{&kCloud, "Nova", 2}),
                         [](const auto& info) {
                             return std::string(info.param.picture->name) + "_" +
                                    info.param.character;
                         });

}  // namespace

namespace {

// A screen that the user then sets to a smaller resolution.
struct ScreenChange {
    int width, height;  // as it starts
    int smallerWidth, smallerHeight;
};
void PrintTo(const ScreenChange& change, std::ostream* out) {
    *out << change.width << "x" << change.height << " to " << change.smallerWidth << "x"
         << change.smallerHeight;
}

class ScreenSizeGameTest : public PhysicsSession,
                           public ::testing::WithParamInterface<ScreenChange> {
  protected:
    ScreenSizeGameTest()
        : PhysicsSession(std::to_string(GetParam().width) + "x" +
                         std::to_string(GetParam().height)) {}
};

// Standing near the right edge of the screen, the character is outside the screen once it
// becomes smaller: it is put back on its floor place of the new screen and fades in. The
// popup menus then open for the smaller screen.
GAME_THREADS_TEST_P(ScreenSizeGameTest,
                    ASmallerScreenLeavingItOutsideBringsItBackOnTheFloorFadingIn) {
    const ScreenChange& change = GetParam();
    const int width = change.smallerWidth, height = change.smallerHeight;
    GameFolder folder("screen-size");
    StartGameAndChoose(folder, 0);
    const Window window = WaitForCharacter();
    ASSERT_NE(window, 0u);
    const Drawn standing = WaitStill(window, 1.0, 20.0);
    ASSERT_GT(standing.left, width) << "it does not stand where the smaller screen ends";

    ASSERT_TRUE(SetScreenSize(width, height)) << failure();
    ExpectFadeIn(window);
    // Its floor place keeps its distance from the right edge and from the bottom. The window
    // may still slide the last pixels into place after the fade.
    const double shiftX = change.width - width, shiftY = change.height - height;
    Drawn back;
    WaitUntil(
        [&] {
            back = WaitStill(window, 0.5, 10.0);
            return std::abs(back.cx - (standing.cx - shiftX)) <= 15 &&
                   std::abs(back.bottom - (standing.bottom - shiftY)) <= 15;
        },
        static_cast<int>(20000 * kSlowness));
    std::cout << "standing at " << standing.cx << "," << standing.bottom << " at first, at "
              << back.cx << "," << back.bottom << " on the smaller screen\n";
    EXPECT_NEAR(back.cx, standing.cx - shiftX, 15);
    EXPECT_NEAR(back.bottom, standing.bottom - shiftY, 15);
    EXPECT_LT(back.right, width);

    // The menus open whole on the smaller screen: the tray's at its icon in the top right
    // corner, the character's at the character near the right edge.
    const auto menuFits = [&](const char* which) {
        Window menu = 0;
        ASSERT_TRUE(WaitUntil([&] { return (menu = FindMapped("GlimPopupMenu")) != 0; }))
            << "no " << which;
        const Geometry g = GeometryOf(menu);
        EXPECT_GE(g.x, 0) << which;
        EXPECT_LE(g.x + g.width, width) << which << " at " << g.x << ", " << g.width << " wide";
        EXPECT_LE(g.y + g.height, height) << which;
        Xdotool({"key", "Escape"});
        ASSERT_TRUE(WaitUntil([&] { return FindMapped("GlimPopupMenu") == 0; }))
            << "the " << which << " stayed open";
    };
    const Window icon = TrayIcon();
    ASSERT_NE(icon, 0u) << "no tray icon";
    Xdotool({"mousemove", "--window", std::to_string(icon), "6", "6", "click", "3"});
    menuFits("tray menu");
    ClickAt(static_cast<int>(back.cx), static_cast<int>(back.cy), 3);
    menuFits("character's menu");
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenSizeGameTest,
                         ::testing::Values(ScreenChange{1920, 1080, 1280, 1024},
                                           ScreenChange{1280, 1024, 1024, 768}),
                         [](const auto& info) {
                             const ScreenChange& c = info.param;
                             return std::to_string(c.width) + "x" + std::to_string(c.height) +
                                    "_to_" + std::to_string(c.smallerWidth) + "x" +
                                    std::to_string(c.smallerHeight);
                         });

}  // namespace

namespace {

// How the support of a character standing on something goes from under it.
enum class SupportGoes {
    kWalksOffTheCloud,
    kCollidersOff,
    kPanelHidden,
    kPanelDraggedAway,
    kDroppedAcrossTheShelfsEnd
};

struct FootingCase {
    const char* name;
    SupportGoes how;
    int row;  // the character's row on the select screen
};
void PrintTo(const FootingCase& c, std::ostream* out) { *out << c.name; }

class FootingGameTest : public PhysicsSession, public ::testing::WithParamInterface<FootingCase> {
  protected:
    FootingGameTest() : PhysicsSession("1280x1024") {}

    // The panel, dragged by its title to the given top left corner.
    Geometry MovePanel(int toX, int toY) {
        const Window panelWindow = InterfacePanel();
        const Geometry before = GeometryOf(panelWindow);
        DragWindow(panelWindow, before.x + before.width / 2, before.y + 20, toX + before.width / 2,
                   toY + 20);
        return GeometryOf(panelWindow);
    }
};

// Standing on a cloud, on the panel or across the end of a shelf, the character falls once
// nothing holds it up any more, and stands again on the floor or on what it landed on.
GAME_THREADS_TEST_P(FootingGameTest, WhenWhatItStandsOnGoesItFallsAndStandsOnSomethingAgain,
                    CollidersOff) {
    const FootingCase& c = GetParam();
    GameFolder folder("footing");
    StartGameAndChoose(folder, c.row);
    const Window window = WaitForCharacter();
    ASSERT_NE(window, 0u);
    const Drawn standing = WaitStill(window, 1.0, 20.0);
    ASSERT_GT(standing.count, 500);
    const int floorLine = standing.bottom;
    const int screenWidth = DisplayWidth(display_, 0), screenHeight = DisplayHeight(display_, 0);
    // Tops it may stand on at the end, besides the floor line: (top, from x, to x).
    std::vector<std::array<int, 3>> tops;

    if (c.how == SupportGoes::kPanelHidden || c.how == SupportGoes::kPanelDraggedAway) {
        const Geometry panel = MovePanel(300, 400);
        CarryAndDrop(window, {{static_cast<int>(standing.cx), panel.y - 250},
                              {panel.x + panel.width / 2, panel.y - 250}});
        // Its get-up is over once it has stood still for longer than the get-up lasts.
        const Drawn onPanel = WaitStanding(window, standing.Height(), 4.0);
        EXPECT_NEAR(onPanel.bottom, panel.y, 25) << "it did not stand on the panel";
        if (c.how == SupportGoes::kPanelHidden) {
            // The title's "-" hides the panel.
            ClickAt(panel.x + 206 + 8, panel.y + 10 + 8);
            ASSERT_TRUE(WaitUntil([&] {
                return InterfacePanel() == 0 ||
                       PaintedPixels(panel) < panel.width * panel.height / 20;
            })) << "not hidden";
            panelShown_ = false;
        } else {
            // Dragged away to the right by its left margin.
            DragWindow(InterfacePanel(), panel.x + 8, panel.y + panel.height / 2, panel.x + 8 + 600,
                       panel.y + panel.height / 2, 20);
            const Geometry away = GeometryOf(InterfacePanel());
            tops.push_back({away.y, away.x, away.x + away.width});
        }
    } else {
        const ColliderPicture& picture =
            c.how == SupportGoes::kDroppedAcrossTheShelfsEnd ? kShelf : kCloud;
        const Geometry g = ShowColliders(picture, window);
        const int aboveY = std::max(g.y - std::max(110, 20 + standing.Height() / 2), 80);
        const int dropX = c.how == SupportGoes::kDroppedAcrossTheShelfsEnd ? g.x + picture.right
                                                                           : g.x + picture.dropX;
        CarryAndDrop(window, {{static_cast<int>(standing.cx), aboveY}, {dropX, aboveY}});
        if (c.how == SupportGoes::kDroppedAcrossTheShelfsEnd) {
            for (int top = picture.highestTop; top <= picture.lowestTop; ++top)
                tops.push_back({g.y + top, g.x + picture.left, g.x + picture.right});
        } else {
            const Drawn onCloud = WaitStanding(window, standing.Height(), 4.0);
            EXPECT_NEAR(onCloud.bottom, g.y + picture.highestTop, 25)
                << "it did not stand on the cloud";
            if (c.how == SupportGoes::kCollidersOff) {
                const std::vector<Geometry> shown = ColliderPictures();
                const Geometry switchArea = GeometryOf(FindMapped("GDI_20006"));
                ClickAt(switchArea.x + switchArea.width / 2, switchArea.y + switchArea.height / 2);
                // The pictures fade out: what shows there afterwards is the character.
                EXPECT_TRUE(WaitUntil([&] {
                    for (const Geometry& picture : shown) {
                        if (PaintedPixels(picture) > picture.width * picture.height / 8)
                            return false;
                    }
                    return true;
                })) << "the colliders did not fade out";
                scenery_.clear();
            } else {
                // Walked toward the screen's wider side, it walks off the cloud's end.
                FocusCharacter(window);
                const bool right = g.x + g.width / 2 < screenWidth / 2;
                const char* key = right ? "Right" : "Left";
                Xdotool({"keydown", key});
                Drawn d;
                EXPECT_TRUE(WaitUntil(
                    [&] {
                        d = Look(window);
                        return right ? d.left > g.x + g.width : d.right < g.x;
                    },
                    static_cast<int>(40000 * kSlowness)))
                    << "it did not walk off the cloud: drawn from x " << d.left << " to "
                    << d.right;
                Xdotool({"keyup", key});
            }
        }
    }

    const auto onSomething = [&](const Drawn& d) {
        bool on = std::abs(d.bottom - floorLine) <= 12;
        for (const auto& [top, from, to] : tops)
            on = on || (std::abs(d.bottom - top) <= 12 && d.cx >= from && d.cx <= to);
        return on;
    };
    const auto whole = [&](const Drawn& d) {
        return d.left > 0 && d.top > 0 && d.right < screenWidth - 1 && d.bottom < screenHeight - 1;
    };
    // Once up and still, it comes onto what holds it up within a few seconds.
    Drawn end = WaitStanding(window, standing.Height(), 4.0);
    WaitUntil(
        [&] {
            end = Look(window);
            return Upright(end, standing.Height()) && onSomething(end) && whole(end);
        },
        static_cast<int>(4000 * kSlowness));
    std::cout << c.name << ": stands with its lowest pixel at " << end.bottom
              << ", the floor line at " << floorLine << ", drawn from x " << end.left << " to "
              << end.right << "\n";
    EXPECT_TRUE(onSomething(end)) << "it stands on nothing";
    EXPECT_TRUE(whole(end)) << "it is not whole on the screen";
    const std::string log = folder.DebugLog();
    for (std::size_t at = log.find("Got up on"); at != std::string::npos;
         at = log.find("Got up on", at + 1))
        std::cout << log.substr(at, log.find('\n', at) - at) << "\n";
}

INSTANTIATE_TEST_SUITE_P(
    Supports, FootingGameTest,
    ::testing::Values(FootingCase{"WalksOffTheCloud", SupportGoes::kWalksOffTheCloud, 0},
                      FootingCase{"CollidersOff", SupportGoes::kCollidersOff, 0},
                      FootingCase{"PanelHidden", SupportGoes::kPanelHidden, 0},
                      FootingCase{"PanelDraggedAway", SupportGoes::kPanelDraggedAway, 0},
                      FootingCase{"NovaAcrossTheShelfsEnd", SupportGoes::kDroppedAcrossTheShelfsEnd,
                                  2}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// How the character is brought to an edge of the screen.
enum class TowardAnEdge {
    kWalksLeft,
    kWalksRight,
    kWalksUp,
    kWalksDown,
    kThrownLeft,
    kThrownRight
};

struct EdgeCase {
    const char* name;
    TowardAnEdge how;
    int row = 0;  // the character's row in the select screen
};
void PrintTo(const EdgeCase& c, std::ostream* out) { *out << c.name; }

class EdgesGameTest : public PhysicsSession, public ::testing::WithParamInterface<EdgeCase> {
  protected:
    EdgesGameTest() : PhysicsSession("1280x1024") {}

    // Once up and still, it comes to stand whole on the screen with its lowest pixel on the
    // floor line within a few seconds.
    void ExpectWholeOnTheFloor(Window window, int standingHeight, int floorLine,
                               const std::string& after) {
        const int width = DisplayWidth(display_, 0), height = DisplayHeight(display_, 0);
        Drawn d = WaitStanding(window, standingHeight);
        WaitUntil(
            [&] {
                d = Look(window);
                return d.Height() >= standingHeight * 85 / 100 && d.left > 0 && d.top > 0 &&
                       d.right < width - 1 && d.bottom < height - 1 &&
                       std::abs(d.bottom - floorLine) <= 12;
            },
            static_cast<int>(4000 * kSlowness));
        std::cout << after << ": drawn from " << d.left << "," << d.top << " to " << d.right << ","
                  << d.bottom << ", the floor line at " << floorLine << "\n";
        EXPECT_TRUE(d.left > 0 && d.top > 0 && d.right < width - 1 && d.bottom < height - 1)
            << after << ": it is not whole on the screen";
        EXPECT_NEAR(d.bottom, floorLine, 12) << after << ": it does not stand on the floor";
    }
};

// Walked into a side or down, or thrown against a side, it ends up standing whole on the
// screen, on the floor.
GAME_THREADS_TEST_P(EdgesGameTest, WalkedOrThrownTowardAnEdgeItStaysWholeOnTheScreen, ThrownLeft) {
    const EdgeCase& c = GetParam();
    GameFolder folder("edges");
    StartGameAndChoose(folder, c.row);
    const Window window = WaitForCharacter();
    ASSERT_NE(window, 0u);
    const Drawn standing = WaitStill(window, 1.0, 20.0);
    ASSERT_GT(standing.count, 500);
    const int floorLine = standing.bottom;

    if (c.how == TowardAnEdge::kThrownLeft || c.how == TowardAnEdge::kThrownRight) {
        const int side = c.how == TowardAnEdge::kThrownLeft ? -1 : 1;
        std::mt19937 random(25);
        // Each get-up on the floor writes a line to the log. A body at rest, lying or leaning
        // upright against the side, is not up yet: its picture may look like a standing one
        // long before the recovery ends.
        const auto getUps = [&] {
            const std::string log = folder.DebugLog();
            int count = 0;
            for (std::size_t at = log.find("Got up on the floor"); at != std::string::npos;
                 at = log.find("Got up on the floor", at + 1))
                ++count;
            return count;
        };
        for (int throwNumber = 1; throwNumber <= 10; ++throwNumber) {
            const int upBefore = getUps();
            const Drawn from = WaitStanding(window, standing.Height());
            int x = static_cast<int>(from.cx), y = static_cast<int>(from.cy);
            const int speed = std::uniform_int_distribution<int>(20, 60)(random);
            const int lift = std::uniform_int_distribution<int>(0, 30)(random);
            // Taken before the flick: a busy game could otherwise see the press and the
            // release between two frames, which throw nothing.
            TakeByItsMiddle(window, from, &x, &y);
            ASSERT_FALSE(HasFatalFailure());
            for (int i = 1; i <= 10; ++i) {
                MovePointer(x + side * speed * i, y - lift * i);
                std::this_thread::sleep_for(25ms);
            }
            Button(false);
            EXPECT_TRUE(
                WaitUntil([&] { return getUps() > upBefore; }, static_cast<int>(45000 * kSlowness)))
                << "throw " << throwNumber << ": it never got up on the floor";
            ExpectWholeOnTheFloor(window, standing.Height(), floorLine,
                                  "throw " + std::to_string(throwNumber));
        }
        return;
    }

    FocusCharacter(window);
    const char* key = c.how == TowardAnEdge::kWalksLeft    ? "Left"
                      : c.how == TowardAnEdge::kWalksRight ? "Right"
                      : c.how == TowardAnEdge::kWalksUp    ? "Up"
                                                           : "Down";
    Xdotool({"keydown", key});
    if (c.how == TowardAnEdge::kWalksDown) {
        // Held for ten seconds, however far that would take it.
        std::this_thread::sleep_for(10s);
        Xdotool({"keyup", key});
        ExpectWholeOnTheFloor(window, standing.Height(), floorLine, c.name);
        return;
    }
    if (c.how == TowardAnEdge::kWalksUp) {
        // Held until it has stopped below the top, then let go: standing, it turns to face the
        // viewer and may stand taller than it walked, and still it shows whole.
        TakeTopBand();
        Drawn last = Look(window);
        auto since = Clock::now();
        EXPECT_TRUE(WaitUntil(
            [&] {
                const Drawn now = Look(window);
                if (std::abs(now.top - last.top) > 3 || std::abs(now.cx - last.cx) > 3)
                    since = Clock::now();
                last = now;
                return Seconds(since) > 2.0;
            },
            static_cast<int>(60000 * kSlowness)))
            << "it never stopped";
        Xdotool({"keyup", key});
        Drawn stands = WaitStanding(window, standing.Height());
        WaitUntil(
            [&] {
                stands = Look(window);
                return stands.top > 0;
            },
            static_cast<int>(4000 * kSlowness));
        std::cout << c.name << ": stands from row " << stands.top << " to " << stands.bottom
                  << "\n";
        EXPECT_GT(stands.top, 0) << "standing at the top, it is cut by the screen's top edge";
        return;
    }
    // Held until it has stopped at the edge, then let go until it stands: its picture keeps
    // its place for a while. A figure cut by the screen's edge shows pixels in its first or
    // last column.
    const int width = DisplayWidth(display_, 0);
    int cut = 0, nearest = width;
    const auto stopped = [&](double seconds) {
        Drawn last = Look(window);
        auto since = Clock::now();
        return WaitUntil(
            [&] {
                const Drawn now = Look(window);
                if (now.left <= 0 || now.right >= width - 1) ++cut;
                nearest = std::min({nearest, now.left, width - 1 - now.right});
                if (std::abs(now.left - last.left) > 3 || std::abs(now.right - last.right) > 3)
                    since = Clock::now();
                last = now;
                return Seconds(since) > seconds;
            },
            static_cast<int>(60000 * kSlowness));
    };
    EXPECT_TRUE(stopped(2.0)) << "it never stopped";
    std::cout << c.name << ": walking, " << nearest << " px from the edge at the nearest, " << cut
              << " pictures cut\n";
    Xdotool({"keyup", key});
    nearest = width;
    EXPECT_TRUE(stopped(1.5)) << "it never stood still";
    std::cout << c.name << ": let go, " << nearest << " px from the edge at the nearest\n";
    EXPECT_EQ(cut, 0) << "pictures with the figure cut by the screen's edge";
    // It walked up to the edge: standing, it is no further from it than a few pixels.
    const Drawn stands = WaitStanding(window, standing.Height());
    const int gap = c.how == TowardAnEdge::kWalksLeft ? stands.left : width - 1 - stands.right;
    std::cout << c.name << ": stands " << gap << " px from the edge\n";
    EXPECT_LE(gap, 13) << "it stopped short of the edge";
    ExpectWholeOnTheFloor(window, standing.Height(), floorLine, c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, EdgesGameTest,
    ::testing::Values(EdgeCase{"WalksLeft", TowardAnEdge::kWalksLeft},
                      EdgeCase{"WalksRight", TowardAnEdge::kWalksRight},
                      EdgeCase{"BrambleWalksLeft", TowardAnEdge::kWalksLeft, 1},
                      EdgeCase{"BrambleWalksRight", TowardAnEdge::kWalksRight, 1},
                      EdgeCase{"NovaWalksLeft", TowardAnEdge::kWalksLeft, 2},
                      EdgeCase{"NovaWalksRight", TowardAnEdge::kWalksRight, 2},
                      EdgeCase{"WalksDown", TowardAnEdge::kWalksDown},
                      EdgeCase{"BrambleWalksUp", TowardAnEdge::kWalksUp, 1},
                      EdgeCase{"ThrownLeft", TowardAnEdge::kThrownLeft},
                      EdgeCase{"ThrownRight", TowardAnEdge::kThrownRight}),
    [](const auto& info) { return std::string(info.param.name); });

// Walking, the figure crosses its window and the window follows it in a few jumps rather than
// at every step (a moved window is repainted whole by the compositor); the figure is never cut
// by the window's edge, and once it stops the window centres it again.
class WalkingWindowGameTest : public PhysicsSession {
  protected:
    WalkingWindowGameTest() : PhysicsSession("1280x1024") {}
};

GAME_THREADS_TEST_F(WalkingWindowGameTest, TheWindowFollowsAWalkInJumpsAndNeverCutsTheFigure) {
    GameFolder folder("walking-window");
    StartGameAndChoose(folder, 0);
    const Window window = WaitForCharacter();
    ASSERT_NE(window, 0u);
    const Drawn standing = WaitStill(window, 1.0, 20.0);
    ASSERT_GT(standing.count, 500);
    FocusCharacter(window);

    Xdotool({"keydown", "Left"});
    int windowMoves = 0, cutLooks = 0, looks = 0;
    Geometry last = GeometryOf(window);
    Drawn now;
    // Watched until the figure has walked 300 pixels to the left.
    const bool walked = WaitUntil(
        [&] {
            const Geometry g = GeometryOf(window);
            now = Look(window);
            if (g.x != last.x || g.y != last.y) ++windowMoves;
            last = g;
            // A look taken while the window moved holds no place to compare with.
            const Geometry after = GeometryOf(window);
            if (now.count > 500 && after.x == g.x && after.y == g.y) {
                ++looks;
                if (now.left <= g.x || now.right >= g.x + g.width - 1 || now.top <= g.y ||
                    now.bottom >= g.y + g.height - 1)
                    ++cutLooks;
            }
            return now.count > 500 && now.cx < standing.cx - 300;
        },
        static_cast<int>(60000 * kSlowness));
    Xdotool({"keyup", "Left"});
    std::cout << "walked to " << now.cx << " from " << standing.cx << " in " << looks
              << " looks; the window moved " << windowMoves << " times\n";
    ASSERT_TRUE(walked) << "it did not walk 300 pixels to the left";
    EXPECT_EQ(cutLooks, 0) << "the window's edge cut the figure";
    // Following at every step would take a move every few pixels: more than 40 for 300 px.
    EXPECT_LE(windowMoves, 12) << "the window followed the walk step by step";

    // Standing again, the window centres the figure: its root (the window's centre) within a
    // few pixels of the middle of the figure's width.
    EXPECT_TRUE(WaitUntil(
        [&] {
            const Geometry g = GeometryOf(window);
            now = Look(window);
            return now.count > 500 && std::abs(g.x + g.width / 2 - now.cx) < 40;
        },
        static_cast<int>(10000 * kSlowness)))
        << "standing, the figure stays off its window's centre: at " << now.cx << ", the window at "
        << GeometryOf(window).x;
}

}  // namespace

namespace {

// Pressed against the top of the screen by antigravity, it rests on nothing it could stand on:
// it never gets up there. The top holds it whole on the screen, as the floor and the sides do.
TEST_F(PhysicsPlayTest, WithAntigravityAtFullItNeverStandsUpAgainstTheTop) {
    GameFolder folder("ceiling");
    StartGameAndChoose(folder, 0);
    const Window window = WaitForCharacter();
    ASSERT_NE(window, 0u);
    const Drawn standing = WaitStill(window, 1.0, 20.0);
    ASSERT_GT(standing.count, 500);
    TakeTopBand();

    FullAntigravity();
    Drawn risen;
    ASSERT_TRUE(WaitUntil(
        [&] {
            risen = Look(window);
            return risen.count > 500 && risen.top < 60;
        },
        static_cast<int>(8000 * kSlowness)))
        << "it did not rise: its top stays at " << risen.top;
    const Drawn resting = WaitStill(window, 1.0, 20.0);
    // Ten seconds at the top, looked at all the while: its standing shape against the top, held
    // for 2.5 s, is the idle of a figure that got up there, which would have landed after 2 s of
    // rest and stood from the end of its 3-s get-up on. A tumble passes through that shape in
    // well under a second of the game's time, which a busy machine stretches (each frame's
    // physics step is at most 50 ms; the sanitized builds tumble that much slower again).
    const auto start = Clock::now();
    auto standingSince = Clock::now();
    bool wasStanding = false;
    double longestStanding = 0.0;
    int cut = 0, looks = 0, highest = resting.top;
    while (Seconds(start) < 10.0 * kSlowness) {
        const Drawn now = Look(window);
        ++looks;
        if (now.count > 0 && now.top <= 0) ++cut;
        highest = std::min(highest, now.top);
        const bool standingShape =
            now.count > 500 && now.top <= 20 && now.Height() >= standing.Height() * 6 / 10 &&
            now.Height() <= standing.Height() + 8 && std::abs(now.Width() - standing.Width()) <= 8;
        if (standingShape && !wasStanding) standingSince = Clock::now();
        wasStanding = standingShape;
        if (standingShape) longestStanding = std::max(longestStanding, Seconds(standingSince));
        std::this_thread::sleep_for(20ms);
    }
    std::cout << "at the top: in its standing shape for at most " << longestStanding
              << " s; its highest pixel at row " << highest << ", cut by the top in " << cut
              << " of " << looks << " looks\n";
    EXPECT_EQ(cut, 0) << "at rest against the top, the top edge cuts the figure";
    EXPECT_LT(longestStanding, 2.5 * kSlowness) << "it stood up against the top of the screen";
    EXPECT_EQ(folder.DebugLog().find("Getting up with"), std::string::npos)
        << "it landed in the air";
    EXPECT_EQ(folder.DebugLog().find("Got up on"), std::string::npos) << "it got up in the air";
}

}  // namespace

namespace {

// Kicked into the distance it lands there, small; once up it comes back to its floor place's
// depth, its own size, without a "Reset".
TEST_F(PhysicsPlayTest, KickedIntoTheDistanceItComesBackToItsOwnSize) {
    GameFolder folder("kick-back");
    StartGameAndChoose(folder, 0);
    const Window window = WaitForCharacter();
    ASSERT_NE(window, 0u);
    const Drawn standing = WaitStill(window, 1.0, 20.0);
    ASSERT_GT(standing.count, 500);

    const auto kicked = Clock::now();
    Drawn small;
    ASSERT_TRUE(MiddlePress(static_cast<int>(standing.cx), static_cast<int>(standing.cy), [&] {
        small = Look(window);
        return small.count > 0 && small.count < standing.count * 3 / 4;
    })) << "not kicked away";
    // Back upright at its own height, and still.
    Drawn back;
    const bool cameBack = WaitUntil(
        [&] {
            back = WaitStill(window, 0.5, 5.0, false);
            return std::abs(back.Height() - standing.Height()) <= standing.Height() / 10;
        },
        static_cast<int>(30000 * kSlowness));
    std::cout << "kicked: " << small.count << " pixels of " << standing.count
              << " at the smallest seen; back to " << back.Height() << " px of "
              << standing.Height() << " after " << Seconds(kicked) << " s\n";
    EXPECT_TRUE(cameBack) << "it stays " << back.Height() << " px tall";
}

// Thrown so that it comes to rest lying one way or another (on its back, front or side, head
// left or right), it gets up from the pose it lies in. Every picture is read back from the
// release until the game says it got up; from the rest before the landing to standing, the
// drawn figure's centre never jumps from one frame to the next. (How far the figure's longest
// axis turns in a moment says nothing here: a get-up that snapped to its first pose, one that
// started halfway there and one that ignored how the body lay all turned it less in 150 ms
// than a sound get-up now and then does.)
class GetUpGameTest : public PhysicsSession,
                      public ::testing::WithParamInterface<CharacterOnScreen> {
  protected:
    GetUpGameTest() : PhysicsSession(GetParam().screen) {}
};

GAME_THREADS_TEST_P(GetUpGameTest, FromRestToStandingItDoesNotJumpAtOnce, Pip) {
    GameFolder folder("getup");
    // A grab hides the attachments until a segment shows them again: the get-up's first picture
    // would bring the hat back, which is no motion of the body.
    for (const char* character : {"Pip", "Bramble", "Nova"}) {
        ASSERT_TRUE(std::filesystem::remove(folder.path() + "Glimmerons/" + character +
                                            "/XML/Attachments.xml"));
    }
    StartGameAndChoose(folder, GetParam().row);
    const Window window = WaitForCharacter();
    ASSERT_NE(window, 0u);
    const Drawn standing = WaitStill(window, 1.0, 20.0);
    ASSERT_GT(standing.count, 500);
    const auto count = [&](const char* line) {
        const std::string log = folder.DebugLog();
        int found = 0;
        for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            ++found;
        return found;
    };
    // The start of the get-up, in which the figure must not jump.
    constexpr double kStart = 0.5;
    struct Seen {
        double at;
        Drawn drawn;
    };
    std::mt19937 random(7);
    for (int throwNumber = 1; throwNumber <= 4; ++throwNumber) {
        const Drawn from = WaitStanding(window, standing.Height());
        const int upBefore = count("Got up on ");
        // To the open side and into the right edge in turn, fast or slow, high or low.
        const int side = throwNumber % 2 == 1 ? -1 : 1;
        const int speed = std::uniform_int_distribution<int>(15, 50)(random);
        const int lift = std::uniform_int_distribution<int>(0, 30)(random);
        const int x = static_cast<int>(from.cx), y = static_cast<int>(from.cy);
        MovePointer(x, y);
        std::this_thread::sleep_for(100ms);
        Button(true);
        std::this_thread::sleep_for(300ms * kSlowness);
        for (int i = 1; i <= 10; ++i) {
            MovePointer(x + side * speed * i, y - lift * i);
            std::this_thread::sleep_for(25ms);
        }
        Button(false);

        // Every picture, as fast as they can be read: more often than the game draws them. The
        // game says when it lands and starts to get up; the last picture before that says so
        // is the last one of the rest.
        std::vector<Seen> seen;
        const int landedBefore = count("Getting up with");
        const auto released = Clock::now();
        std::size_t restEnd = 0;
        bool landed = false, up = false;
        for (int look = 0; !up && Seconds(released) < 45.0 * kSlowness; ++look) {
            seen.push_back({Seconds(released), LookInside(window)});
            if (!landed) {
                landed = count("Getting up with") > landedBefore;
                if (!landed) restEnd = seen.size() - 1;
            } else if (look % 8 == 0) {
                up = count("Got up on ") > upBefore;
            }
        }
        ASSERT_TRUE(up) << "throw " << throwNumber << ": it never got up";
        // A busy machine may show a picture for several of the game's frames, or the reader
        // may look late: each picture counts from when it was first seen (the get-up's from the
        // landing), and a step after a longer wait is taken per frame of it. So the measure is
        // what the game drew from frame to frame, not how often the screen changed.
        const double landedAt = seen[restEnd].at;
        std::vector<Seen> shown;
        std::size_t rest = 0;
        for (std::size_t i = 0; i < seen.size(); ++i) {
            const Drawn& d = seen[i].drawn;
            if (shown.empty() || d.count != shown.back().drawn.count ||
                d.cx != shown.back().drawn.cx || d.cy != shown.back().drawn.cy ||
                d.axis != shown.back().drawn.axis)
                shown.push_back(seen[i]);
            if (i == restEnd) rest = shown.size() - 1, shown.back().at = landedAt;
        }
        const double frameSeconds = 0.04 * kSlowness;
        double largestJump = 0.0, jumpAt = 0.0;
        // Each picture's middle is the median of its own and its neighbours': a figure that
        // snapped stays where it went, where a lone picture read while the window had moved and
        // its new picture was still on its way is passed over.
        const auto median = [](double a, double b, double c) {
            return std::max(std::min(a, b), std::min(std::max(a, b), c));
        };
        std::vector<std::pair<double, double>> middle;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const Drawn& d = shown[i].drawn;
            if (i == 0 || i + 1 == shown.size()) {
                middle.emplace_back(d.cx, d.cy);
                continue;
            }
            const Drawn& before = shown[i - 1].drawn;
            const Drawn& after = shown[i + 1].drawn;
            middle.emplace_back(median(before.cx, d.cx, after.cx),
                                median(before.cy, d.cy, after.cy));
        }
        for (std::size_t i = rest + 1; i < shown.size(); ++i) {
            const double frames = std::max(1.0, (shown[i].at - shown[i - 1].at) / frameSeconds);
            const double jump = std::hypot(middle[i].first - middle[i - 1].first,
                                           middle[i].second - middle[i - 1].second) /
                                frames;
            if (shown[i].at - landedAt <= kStart && jump > largestJump)
                largestJump = jump, jumpAt = shown[i].at;
        }
        const std::string log = folder.DebugLog();
        const std::size_t chose = log.rfind("Getting up with");
        std::cout << "throw " << throwNumber << " (" << side * speed << "," << -lift
                  << "): landed at " << landedAt << " s, " << shown.size() - rest
                  << " pictures to standing; largest jump " << largestJump << " px at " << jumpAt
                  << " s; "
                  << (chose == std::string::npos ? std::string("-")
                                                 : log.substr(chose, log.find('\n', chose) - chose))
                  << "\n";
        // A get-up that snapped to its first pose jumped 30-63 px; a smooth rise read on a
        // machine running five games at once steps up to 6 px a frame.
        EXPECT_LE(largestJump, 25.0 * kSlowness)
            << "throw " << throwNumber << ": it jumped as it began";
    }
}

INSTANTIATE_TEST_SUITE_P(Characters, GetUpGameTest,
                         ::testing::Values(CharacterOnScreen{"Pip", 0, "1280x1024"},
                                           CharacterOnScreen{"Bramble", 1, "1280x1024"},
                                           CharacterOnScreen{"Nova", 2, "1280x1024"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
