#pragma once
// The game tests' fixture: the whole game under Xvfb with a compositor and a tray host
// (GameDesktop.h), each step that fails marking the test failed with its reason.
// gtest first: the X headers define macros (None, Bool) that its own headers use as names.
// clang-format off
#include <gtest/gtest.h>
#include <X11/Xlib.h>
// clang-format on

#include <memory>
#include <string>
#include <vector>

#include "tests/support/GameDesktop.h"

class GameSessionTest : public ::testing::Test, public GameDesktop {
  protected:
    // screen: Xvfb's screen as "WxH", empty for its default.
    explicit GameSessionTest(const std::string& screen = "") : GameDesktop(screen) {}
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& argv,
                                        std::vector<std::string> env = {});
    void Xdotool(std::vector<std::string> arguments);
    void ClickAt(int x, int y, int button = 1);
    // Starts the game from its folder and chooses the character of the given row.
    void StartGameAndChoose(const GameFolder& folder, int row,
                            const std::vector<std::string>& env = {});
    // The desktop window once it is shown and the character in it is painted.
    Window WaitForCharacter();
    Window TrayIcon();
    void TrayMinMaxAll();
    void TrayMenu(const std::vector<std::string>& keys);
    // "Exit" from the tray menu; the game ends with code 0 (and has closed its files).
    void ExitFromTray();
    void ShowInGameTab(int tab);
    void WaitForInterface();
    void DoubleClickInGameRow(int row);
    std::vector<std::string> InGameRowPoint(int row);
};
