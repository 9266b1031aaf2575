// Engine runs on the persistent engine thread, driven the way the tray drives them, seen from
// the X display: the desktop window comes and goes with each run, nothing is left behind, a
// file handed over by a second start reaches the running engine, and a shutdown is not held
// up for good by a modal dialog.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/StringHelpers.h"
#include "tests/support/GameSession.h"
#include "tests/support/TestFiles.h"
#include "tests/support/XvfbSession.h"

namespace {

std::string TempPath(const std::string& name) {
    return ::testing::TempDir() + "glim-engine-run-" + std::to_string(getpid()) + "-" + name;
}

struct ProbeLine {
    std::string kind;
    std::vector<int> values;
};

// Runs the probe on a private display; its debug log goes to log.
std::vector<ProbeLine> RunProbe(const std::string& log, const std::vector<std::string>& args) {
    XvfbSession xvfb;
    EXPECT_TRUE(xvfb.ok());
    std::string result = TempPath("result.txt");
    // The runs write the catalogue's files into the data folder: a copy of it.
    GameFolder folder("engine-run", "EngineRunProbe");
    std::vector<std::string> argv = {folder.path() + "EngineRunProbe", result, log};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess probe(argv, {"DISPLAY=" + xvfb.display(), "NO_AT_BRIDGE=1"});
    EXPECT_EQ(probe.Wait(120000), 0);
    std::vector<ProbeLine> lines;
    std::istringstream in(ReadFileText(result));
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        ProbeLine parsed;
        words >> parsed.kind;
        for (int value; words >> value;) parsed.values.push_back(value);
        lines.push_back(parsed);
    }
    unlink(result.c_str());
    return lines;
}

TEST(EngineRun, ThreeStopStartCyclesLeaveNoWindowsBehind) {
    auto lines = RunProbe(TempPath("log.txt"), {"cycles", "3"});
    ASSERT_EQ(lines.size(), 7u);
    std::vector<int> stoppedCounts;
    for (const ProbeLine& line : lines) {
        if (line.kind == "running") {
            ASSERT_EQ(line.values.size(), 4u);
            EXPECT_EQ(line.values[1], 1) << "cycle " << line.values[0] << " did not fade in";
            EXPECT_EQ(line.values[2], 1) << "cycle " << line.values[0] << " has no desktop window";
        } else if (line.kind == "stopped") {
            ASSERT_EQ(line.values.size(), 4u);
            EXPECT_EQ(line.values[1], 1) << "cycle " << line.values[0] << " did not stop in time";
            EXPECT_EQ(line.values[2], 0) << "cycle " << line.values[0] << " left its window";
            stoppedCounts.push_back(line.values[3]);
        }
    }
    EXPECT_EQ(lines.back().kind, "done");
    ASSERT_EQ(stoppedCounts.size(), 3u);
    // The toolkit's own windows are made once; every run's windows are gone after it.
    EXPECT_EQ(stoppedCounts[1], stoppedCounts[0]);
    EXPECT_EQ(stoppedCounts[2], stoppedCounts[0]);
}

// The sound output is made afresh for every run; the character's hit sounds must be there in
// each one, not only in the start-up that made the character.
TEST(EngineRun, EveryRunHearsTheFloorCeilingWallAndInterfaceHits) {
    std::string log = TempPath("hitsounds-log.txt");
    auto lines = RunProbe(log, {"hitsounds", "2"});
    std::map<std::pair<int, int>, int> peaks;  // (cycle, sound id) -> loudest sample, per mille
    for (const ProbeLine& line : lines) {
        if (line.kind == "heard" && line.values.size() == 3)
            peaks[{line.values[0], line.values[1]}] = line.values[2];
    }
    EXPECT_EQ(lines.back().kind, "done");
    for (int cycle : {1, 2}) {
        for (int id : {2, 3, 4, 6}) {
            SCOPED_TRACE("run " + std::to_string(cycle) + ", sound " + std::to_string(id));
            const auto heard = peaks.find(std::pair(cycle, id));
            ASSERT_NE(heard, peaks.end());
            EXPECT_GT(heard->second, 20);
        }
    }
    unlink(log.c_str());
}

TEST(EngineRun, HandedOverFilesReachTheRunningEngine) {
    // Only the exact, lower-case extension "emo" names playlists.
    std::string pack = TempPath("Gear Pack.zip"), playlists = TempPath("dance.emo"),
                upper = TempPath("DANCE.EMO");
    for (const std::string& path : {pack, playlists, upper}) std::ofstream(path) << "PK";
    std::string log = TempPath("handover-log.txt");
    auto lines = RunProbe(log, {"handover", pack, playlists, upper, "relative/path.zip"});
    std::vector<int> answers;
    for (const ProbeLine& line : lines) {
        if (line.kind == "handover") answers.push_back(line.values.at(0));
    }
    // Three are delivered; the last names no existing file and the receiver refuses it.
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(answers[0], 0);
    EXPECT_EQ(answers[1], 0);
    EXPECT_EQ(answers[2], 0);
    EXPECT_NE(answers[3], 0);
    std::string text = ReadFileText(log);
    EXPECT_NE(text.find("Install file request for a content pack: " + pack), std::string::npos);
    EXPECT_NE(text.find("Install file request for playlists: " + playlists), std::string::npos);
    EXPECT_NE(text.find("Install file request for a content pack: " + upper), std::string::npos);
    // A pack goes to the installer, which refuses one without a readable "info".
    EXPECT_NE(text.find("Not a content pack (no readable info): " + pack), std::string::npos);
    EXPECT_EQ(text.find("relative/path.zip"), std::string::npos);
    for (const std::string& path : {pack, playlists, upper, log}) unlink(path.c_str());
}

// The frames go on inside the dialog's loop, so the fade-out ends the run and closes the
// dialog within the normal wait.
TEST(EngineRun, ShutdownEndsAModalDialogThatHoldsTheEngineThread) {
    std::string log = TempPath("modal-log.txt");
    auto lines = RunProbe(log, {"modal"});
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1].kind, "modal");
    EXPECT_EQ(lines[1].values, std::vector<int>{1});
    EXPECT_EQ(lines[2].kind, "shutdown");
    ASSERT_FALSE(lines[2].values.empty());
    EXPECT_EQ(lines[2].values[0], 1) << "the engine thread was abandoned";
    EXPECT_EQ(lines.back().kind, "done");
    std::string text = ReadFileText(log);
    EXPECT_EQ(text.find("The engine did not stop in time"), std::string::npos);
    EXPECT_EQ(text.find("did not end"), std::string::npos);
    unlink(log.c_str());
}

}  // namespace
