// The interface's "Hide" hides the character and the panel while the game goes on running;
// the tray's "Min/Max All" then is unchecked, and one double click on the icon brings them
// back.
// gtest first: the X headers define macros (None, Bool) that its own headers use as names.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <utility>
#include <vector>

#include "tests/support/GameSession.h"
#include "tests/support/GameThreadsTest.h"

namespace {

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
    ExitFromTray();
}

}  // namespace
