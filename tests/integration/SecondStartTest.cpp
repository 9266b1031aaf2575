// A second start of the game while one runs hands its file over and ends; the running game's
// debug log stays whole and readable.
// gtest first: the X headers define macros (None, Bool) that its own headers use as names.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <algorithm>
#include <string>

#include "tests/support/GameSession.h"
#include "tests/support/ZipTestSupport.h"

namespace {

using SecondStartTest = GameSessionTest;

TEST_F(SecondStartTest, LeavesTheRunningGamesLogReadable) {
    GameFolder folder("second-start");
    StartGameAndChoose(folder, 0);
    WaitForCharacter();
    const std::string before = folder.DebugLog();
    ASSERT_FALSE(before.empty());
    const std::string firstLine = before.substr(0, before.find('\n'));

    // One start without a file, one with a file the running game is asked to install.
    ziptest::WriteBytes(folder.path() + "notes.txt", "not a pack");
    for (const std::vector<std::string>& argv :
         {std::vector<std::string>{folder.path() + kGameProgram},
          std::vector<std::string>{folder.path() + kGameProgram, folder.path() + "notes.txt"}}) {
        auto second = Start(argv);
        EXPECT_EQ(second->Wait(60000), 0);
    }
    std::string log;
    ASSERT_TRUE(WaitUntil([&] {
        log = folder.DebugLog();
        return log.find("Install file request for a content pack") != std::string::npos;
    })) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\0'), 0) << "zero bytes in the log";
    EXPECT_EQ(log.rfind(firstLine, 0), 0u) << "the running game's first lines are gone";
    ExitFromTray();
}

}  // namespace
