/*
 * Wraps the steps of GameDesktop so that a failing step marks the running test failed with its
 * reason attached. An ASSERT_TRUE that fails returns only from the wrapper itself: the test body
 * goes on to its next line unless it checks HasFatalFailure(). The wrappers that return a value
 * use EXPECT macros instead, since gtest's ASSERT macros contain a plain return and compile only
 * in void functions.
 */
#include "tests/support/GameSession.h"

// A fatal failure here makes gtest skip the test body but still run TearDown(), so Close() also
// follows an Open() that failed.
void GameSessionTest::SetUp() { ASSERT_TRUE(Open()) << failure(); }

void GameSessionTest::TearDown() { Close(); }

std::unique_ptr<ChildProcess> GameSessionTest::Start(const std::vector<std::string>& argv,
                                                     std::vector<std::string> env) {
    auto child = GameDesktop::Start(argv, std::move(env));
    EXPECT_TRUE(child->started()) << argv[0];
    return child;
}

void GameSessionTest::Xdotool(std::vector<std::string> arguments) {
    ASSERT_TRUE(GameDesktop::Xdotool(std::move(arguments))) << failure();
}

void GameSessionTest::ClickAt(int x, int y, int button) {
    ASSERT_TRUE(GameDesktop::ClickAt(x, y, button)) << failure();
}

void GameSessionTest::StartGameAndChoose(const GameFolder& folder, int row,
                                         const std::vector<std::string>& env) {
    ASSERT_TRUE(GameDesktop::StartGameAndChoose(folder, row, env)) << failure();
}

Window GameSessionTest::WaitForCharacter() {
    Window window = 0;
    EXPECT_TRUE(GameDesktop::WaitForCharacter(&window)) << failure();
    return window;
}

Window GameSessionTest::TrayIcon() {
    const Window icon = GameDesktop::TrayIcon();
    EXPECT_NE(icon, 0u) << "no tray icon";
    return icon;
}

void GameSessionTest::TrayMinMaxAll() { ASSERT_TRUE(GameDesktop::TrayMinMaxAll()) << failure(); }

void GameSessionTest::TrayMenu(const std::vector<std::string>& keys) {
    ASSERT_TRUE(GameDesktop::TrayMenu(keys)) << failure();
}

void GameSessionTest::ExitFromTray() { ASSERT_TRUE(GameDesktop::ExitFromTray()) << failure(); }

void GameSessionTest::ShowInGameTab(int tab) {
    ASSERT_TRUE(GameDesktop::ShowInGameTab(tab)) << failure();
}

void GameSessionTest::WaitForInterface() {
    EXPECT_TRUE(GameDesktop::WaitForInterface()) << failure();
}

void GameSessionTest::DoubleClickInGameRow(int row) {
    ASSERT_TRUE(GameDesktop::DoubleClickInGameRow(row)) << failure();
}

// After a failure the vector is empty, so a caller has to check it before indexing.
std::vector<std::string> GameSessionTest::InGameRowPoint(int row) {
    std::vector<std::string> at = GameDesktop::InGameRowPoint(row);
    EXPECT_FALSE(at.empty()) << failure();
    return at;
}
