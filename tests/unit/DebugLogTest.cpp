/*
 * Checks the debug log by writing entries through the free logging functions, closing the log and
 * comparing the file's text with what is expected. There is one current log for the whole process,
 * so a test opens it, logs and closes it before reading the file back.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "engine/DebugLog.h"
#include "platform/system/LogSink.h"
#include "tests/support/TestFiles.h"

namespace {

// The process id keeps test runs side by side out of each other's file. Tests within one process
// share the path, so they rely on a plain open emptying it.
std::string LogPath() {
    return ::testing::TempDir() + "glim-debugLog-" + std::to_string(getpid()) + ".txt";
}

TEST(DebugLog, EntryFormats) {
    OpenDebugLogAt(LogPath());
    LogText("Error loading sound: ");
    platform::Log("X error ignored: BadWindow");  // the platform layer's lines come here too
    LogVector("offset", 1, -2.5, 0);
    LogVector("offset", 0, 0, -30);
    LogNumber("mRotation", 0.25);
    LogText(std::wstring(L"Zoë"));
    CloseDebugLog();
    // Text entries gain a trailing comma, vector and number entries do not: -2.5 in a vector
    // becomes "-2.500f", the number 0.25 becomes "0.250000".
    EXPECT_EQ(ReadFileText(LogPath()),
              "Error loading sound: ,\n"
              "X error ignored: BadWindow,\n"
              "offset = (1.000f, -2.500f, 0.000f)\n"
              "offset = (0.000f, 0.000f, -30.000f)\n"
              "mRotation = 0.250000\n"
              "Zoë,\n");
}

// Another process that empties the file, or adds to it, does not leave a gap of zero bytes
// in front of the next entry; a log opened to be kept keeps what was there.
TEST(DebugLog, EntriesGoToTheEndOfWhatAnotherProcessLeft) {
    OpenDebugLogAt(LogPath());
    LogText("first game starts");
    std::ofstream(LogPath(), std::ios::trunc).close();  // emptied under the game
    LogText("first game goes on");
    // The temporary stream closes at the end of this statement, so its line is in the file before
    // the next entry.
    std::ofstream(LogPath(), std::ios::app) << "second start,\n";
    LogText("first game again");
    CloseDebugLog();
    OpenDebugLogAt(LogPath(), false);
    LogText("kept");
    CloseDebugLog();
    EXPECT_EQ(ReadFileText(LogPath()),
              "first game goes on,\nsecond start,\nfirst game again,\nkept,\n");
}

TEST(DebugLog, OpeningEmptiesTheFileAndDropsEntriesPastTheLimit) {
    OpenDebugLogAt(LogPath());
    LogText("old");
    OpenDebugLogAt(LogPath());
    for (unsigned i = 0; i < kDebugLogMaxEntries; ++i) LogText("x");
    LogText("the one too many");
    CloseDebugLog();
    std::string text = ReadFileText(LogPath());
    EXPECT_EQ(text.find("old"), std::string::npos);
    EXPECT_EQ(text.find("too many"), std::string::npos);
    // An entry "x,\n" takes 3 bytes, so the size shows that exactly the limit was written and that
    // "old" did not count towards it.
    EXPECT_EQ(text.size(), size_t(kDebugLogMaxEntries) * 3);
}

TEST(DebugLog, UnwritableFileDropsEntriesQuietly) {
    OpenDebugLogAt("/nonexistent-folder/debugLog.txt");
    LogText("dropped");
    EXPECT_EQ(DebugLogEntryCount(), 0u);
    CloseDebugLog();
}

TEST(DebugLog, TwoThreadsKeepEntriesWhole) {
    OpenDebugLogAt(LogPath());
    auto writer = [](const char* text) {
        for (int i = 0; i < 2000; ++i) LogText(text);
    };
    std::thread a(writer, "aaaaaaaaaaaaaaaa"), b(writer, "bbbbbbbbbbbbbbbb");
    // Both writers must finish before the log closes, or the count would fall short of 2 * 2000.
    a.join();
    b.join();
    CloseDebugLog();
    std::istringstream lines(ReadFileText(LogPath()));
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        EXPECT_TRUE(line == "aaaaaaaaaaaaaaaa," || line == "bbbbbbbbbbbbbbbb,") << line;
        ++count;
    }
    EXPECT_EQ(count, 4000);
}

}  // namespace
