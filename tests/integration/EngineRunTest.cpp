// Engine runs on the persistent engine thread, driven the way the tray drives them, seen from
// the X display: the desktop window comes and goes with each run, nothing is left behind, and
// a file handed over by a second start reaches the running engine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/StringHelpers.h"
#include "tests/support/XvfbSession.h"

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string TempPath(const std::string& name) {
    return ::testing::TempDir() + "glim-engine-run-" + std::to_string(getpid()) + "-" + name;
}

struct ProbeLine {
    std::string kind;
    std::vector<int> values;
};

// Runs the probe on a private display; its debug log goes to log.
std::vector<ProbeLine> RunProbe(const std::string& log, const std::vector<std::string>& extraArgs) {
    XvfbSession xvfb;
    EXPECT_TRUE(xvfb.ok());
    std::string result = TempPath("result.txt");
    std::vector<std::string> argv = {GetExeDirectoryA() + "EngineRunProbe", result, log};
    argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
    ChildProcess probe(argv, {"DISPLAY=" + xvfb.display(), "NO_AT_BRIDGE=1"});
    EXPECT_EQ(probe.Wait(120000), 0);
    std::vector<ProbeLine> lines;
    std::istringstream in(ReadAll(result));
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        ProbeLine parsed;
        words >> parsed.kind;
        for (int value; words >> value;) parsed.values.push_back(value);
        lines.push_back(parsed);
    }
    return lines;
}

TEST(EngineRun, ThreeStopStartCyclesLeaveNoWindowsBehind) {
    auto lines = RunProbe(TempPath("log.txt"), {"3"});
    ASSERT_EQ(lines.size(), 7u);
    std::vector<int> stoppedCounts;
    for (const ProbeLine& line : lines) {
        if (line.kind == "running") {
            ASSERT_EQ(line.values.size(), 5u);
            EXPECT_EQ(line.values[1], 1) << "cycle " << line.values[0] << " never ran";
            EXPECT_EQ(line.values[2], 1) << "cycle " << line.values[0] << " did not fade in";
            EXPECT_EQ(line.values[3], 1) << "cycle " << line.values[0] << " has no desktop window";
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

TEST(EngineRun, AHandedOverFileReachesTheRunningEngine) {
    std::string pack = TempPath("Gear Pack.zip");
    std::ofstream(pack) << "PK";
    std::string log = TempPath("log.txt");
    auto lines = RunProbe(log, {"1", pack});
    bool delivered = false;
    for (const ProbeLine& line : lines) {
        if (line.kind == "handover") delivered = line.values == std::vector<int>{0};
    }
    EXPECT_TRUE(delivered);
    EXPECT_NE(ReadAll(log).find("Install file request for a content pack: " + pack),
              std::string::npos);
    unlink(pack.c_str());
}

}  // namespace
