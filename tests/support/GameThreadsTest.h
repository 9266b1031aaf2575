#pragma once
// Game tests where the program's threads meet (modal boxes and menus, pack hand-overs, run
// restarts, character switches, the toolkit, the tray, the exit) are declared with these in
// place of TEST_F, TEST_P and TEST. tests/CMakeLists.txt finds them by these names in the
// sources and gives them the label "game-threads", which the thread checker pass runs: the
// label goes with the declaration, so a renamed test keeps it. A parameterised test names the
// rows that carry it after its name (GAME_THREADS_TEST_P(Fixture, Name, RowA, RowB)), or every
// row carries it.
#include <gtest/gtest.h>

#define GAME_THREADS_TEST_F(fixture, name) TEST_F(fixture, name)
#define GAME_THREADS_TEST_P(fixture, name, ...) TEST_P(fixture, name)
#define GAME_THREADS_TEST(suite, name) TEST(suite, name)
