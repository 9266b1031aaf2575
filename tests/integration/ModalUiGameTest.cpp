// The game while one of its own boxes or menus waits for the user: the in-game refusal box,
// the in-game list's menu and the character's menu leave the character moving, while the box
// is open the tray still opens its menu, and "Exit" with the box still open closes it and ends
// the game in time.
#include "tests/support/GameSession.h"
#include "tests/support/GameThreadsTest.h"
// clang-format off
#include <X11/Xutil.h>
// clang-format on

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/MessageBoxActions.h"
#include "tests/support/SanitizedBuild.h"

namespace {

class ModalUiGameTest : public GameSessionTest {
  protected:
    // The character window's own picture (its pixels with their alpha).
    std::string Picture(Window window) {
        const Geometry g = GeometryOf(window);
        if (g.width <= 0 || g.height <= 0) return {};
        XImage* image = XGetImage(display_, window, 0, 0, unsigned(g.width), unsigned(g.height),
                                  AllPlanes, ZPixmap);
        if (!image) return {};
        std::string pixels(std::size_t(g.width) * g.height * 4, '\0');
        for (int y = 0; y < g.height; ++y) {
            for (int x = 0; x < g.width; ++x) {
                const auto pixel = static_cast<std::uint32_t>(XGetPixel(image, x, y));
                std::memcpy(&pixels[(std::size_t(y) * g.width + x) * 4], &pixel, 4);
            }
        }
        XDestroyImage(image);
        return pixels;
    }

    // True once the character's picture has changed from what it shows now, three times
    // over (an idle moves all the time; a stopped frame loop shows one picture).
    bool KeepsMoving(Window character) {
        std::string last = Picture(character);
        int changes = 0;
        return WaitUntil([&] {
            std::string now = Picture(character);
            if (now != last) ++changes;
            last = std::move(now);
            return changes >= 3;
        });
    }

    // The in-game list's menu on the given row (its rows are selected by a click first).
    void OpenRowMenu(int row) {
        const std::vector<std::string> at = InGameRowPoint(row);
        Xdotool({"mousemove", at[0], at[1], "click", "1", "sleep", "0.3", "click", "3"});
        ASSERT_TRUE(WaitUntil([&] { return FindMapped("GlimPopupMenu") != 0; })) << "no menu";
    }

    // "Delete" on a default skin: refused with a box that stays until the user closes it.
    Window OpenRefusalBox() {
        OpenRowMenu(0);
        Xdotool({"key", "--delay", "120", "Up", "Return"});  // "Delete" is the last item
        Window box = 0;
        EXPECT_TRUE(WaitUntil([&] { return (box = FindMapped("GlimMessageBox")) != 0; }))
            << "no refusal";
        EXPECT_TRUE(WaitUntil([&] { return FindMapped("GlimPopupMenu") == 0; }));
        return box;
    }
};

GAME_THREADS_TEST_F(ModalUiGameTest, WhileTheRefusalBoxIsOpenTheTrayMenuOpensAndTheCharacterMoves) {
    GameFolder folder("modal-refusal");
    StartGameAndChoose(folder, 0);
    const Window character = WaitForCharacter();
    const Window box = OpenRefusalBox();
    ASSERT_NE(box, 0u);

    EXPECT_TRUE(KeepsMoving(character)) << "the character stood still behind the box";
    Xdotool({"mousemove", "--window", std::to_string(TrayIcon()), "6", "6", "click", "3"});
    EXPECT_TRUE(WaitUntil([&] { return FindMapped("GlimPopupMenu") != 0; }))
        << "the tray menu did not open while the box was open";
    Xdotool({"key", "Escape"});
    ASSERT_TRUE(WaitUntil([&] { return FindMapped("GlimPopupMenu") == 0; }));
    EXPECT_NE(FindMapped("GlimMessageBox"), 0u) << "the box went with the tray menu";

    ChildProcess close(CloseBoxCommand("Zelmo"), {"DISPLAY=" + xvfb_->display()});
    EXPECT_EQ(close.Wait(30000), 0);
    ASSERT_TRUE(WaitUntil([&] { return FindMapped("GlimMessageBox") == 0; }));
    ExitFromTray();
}

GAME_THREADS_TEST_F(ModalUiGameTest, WhileTheListMenuOrTheCharacterMenuIsOpenTheCharacterMoves) {
    GameFolder folder("modal-menus");
    StartGameAndChoose(folder, 0);
    const Window character = WaitForCharacter();

    OpenRowMenu(0);
    EXPECT_TRUE(KeepsMoving(character)) << "the character stood still behind the list's menu";
    Xdotool({"key", "Escape"});
    ASSERT_TRUE(WaitUntil([&] { return FindMapped("GlimPopupMenu") == 0; }));

    const Geometry g = GeometryOf(character);
    // The menu opens on the character itself (clicks on transparent pixels pass through).
    ClickAt(g.x + g.width / 2, g.y + g.height / 2, 3);
    ASSERT_TRUE(WaitUntil([&] { return FindMapped("GlimPopupMenu") != 0; })) << "no menu";
    EXPECT_TRUE(KeepsMoving(character)) << "the character stood still behind its menu";
    Xdotool({"key", "Escape"});
    ASSERT_TRUE(WaitUntil([&] { return FindMapped("GlimPopupMenu") == 0; }));
    ExitFromTray();
}

// "Exit" closes the box the user left open, and the run ends as it does without it: in time,
// its files saved, its engine thread ended.
GAME_THREADS_TEST_F(ModalUiGameTest, ExitWhileTheRefusalBoxIsOpenClosesItAndEndsTheRunInTime) {
    GameFolder folder("modal-exit");
    StartGameAndChoose(folder, 0);
    WaitForCharacter();
    ASSERT_NE(OpenRefusalBox(), 0u);
    const std::filesystem::path settings = folder.path() + "Glimmerons/Pip/Settings.xml";
    const std::filesystem::path playlists = folder.path() + "Glimmerons/Pip/XML/Playlists.xml";
    std::filesystem::remove(settings);
    std::filesystem::remove(playlists);

    TrayMenu({"Up", "Return"});  // "Exit" is the last item
    EXPECT_EQ(game_->Wait(int(3000 * kSlowness)), 0) << "the game did not end in time";
    EXPECT_TRUE(std::filesystem::exists(settings));
    EXPECT_TRUE(std::filesystem::exists(playlists));
    const std::string log = folder.DebugLog();
    EXPECT_EQ(log.find("The engine thread did not end"), std::string::npos) << log;
    EXPECT_EQ(log.find("did not stop in time"), std::string::npos) << log;
}

}  // namespace
