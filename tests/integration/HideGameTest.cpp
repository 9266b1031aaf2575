// The interface's "Hide" hides the character and the panel while the game goes on running;
// the tray's "Min/Max All" then is unchecked, and one double click on the icon brings them
// back. Two quick "Min/Max All" end as the second asks.
// gtest first: the X headers define macros (None, Bool) that its own headers use as names.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/GameSession.h"
#include "tests/support/GameThreadsTest.h"
#include "tests/support/SanitizedBuild.h"

namespace {

using namespace std::chrono_literals;

class HideGameTest : public GameSessionTest {
  protected:
    // The area shows the same painted pixels in 25 reads in a row (20 ms apart): a fade that
    // changes it at every frame is over.
    bool Settled(const Geometry& area) {
        std::vector<unsigned long> previous;
        int same = 0;
        return WaitUntil([&] {
            std::vector<unsigned long> now;
            CountPixels(area, [&](unsigned long pixel) {
                now.push_back(pixel);
                return false;
            });
            same = now == previous && PaintedPixels(area) > 0 ? same + 1 : 0;
            previous = std::move(now);
            return same >= 25;
        });
    }
};

GAME_THREADS_TEST_F(HideGameTest, OneTrayDoubleClickBringsTheHiddenCharacterBack) {
    GameFolder folder("hide");
    StartGameAndChoose(folder, 0);
    Window character = WaitForCharacter();
    Window hide = 0;
    ASSERT_TRUE(WaitUntil([&] { return (hide = FindMapped("GDI_20003")) != 0; }));
    const Geometry button = GeometryOf(hide);
    // A click while the interface fades in is not taken.
    ASSERT_TRUE(Settled(button));
    ClickAt(button.x + button.width / 2, button.y + button.height / 2);
    ASSERT_TRUE(WaitUntil([&] { return PaintedPixels(GeometryOf(character)) < 50; }))
        << "the character stayed after Hide";

    TrayMinMaxAll();
    Window shown = 0;
    EXPECT_TRUE(WaitUntil([&] {
        shown = FindMapped("ZelmoObjectWindow");
        return shown != 0 && PaintedPixels(GeometryOf(shown)) > 500;
    })) << "one double click on the tray icon did not bring the character back";

    // Two "Min/Max All" in quick succession on a slow machine: the first fades the character
    // out and waits for the run to end; the game is held stopped, as a loaded machine holds
    // it, for longer than that wait (2.5 s), and the second comes meanwhile. The last one
    // wins: the character shows again, and the game says what each did.
    ASSERT_TRUE(WaitUntil([&] { return OwnAlpha(shown) == 255; })) << "it never showed in full";
    const std::size_t logBefore = folder.DebugLog().size();
    TrayMinMaxAll();
    ASSERT_TRUE(WaitUntil([&] { return OwnAlpha(shown) < 255; }))
        << "the first Min/Max All did not fade the character out";
    ASSERT_EQ(kill(game_->pid(), SIGSTOP), 0);
    TrayMinMaxAll();
    std::this_thread::sleep_for(3s);
    ASSERT_EQ(kill(game_->pid(), SIGCONT), 0);
    const auto answers = [&] {
        const std::string log = folder.DebugLog();
        int count = 0;
        for (std::size_t at = log.find("Min/Max All", logBefore); at != std::string::npos;
             at = log.find("Min/Max All", at + 1))
            ++count;
        return count;
    };
    EXPECT_TRUE(WaitUntil([&] { return answers() >= 2; }, static_cast<int>(10000 * kSlowness)))
        << "the game did not say what it did: " << folder.DebugLog().substr(logBefore);
    EXPECT_TRUE(WaitUntil(
        [&] {
            shown = FindMapped("ZelmoObjectWindow");
            return shown != 0 && OwnAlpha(shown) == 255 && PaintedPixels(GeometryOf(shown)) > 500;
        },
        static_cast<int>(10000 * kSlowness)))
        << "the second Min/Max All did not bring the character back: "
        << folder.DebugLog().substr(logBefore);
    ExitFromTray();
}

}  // namespace
