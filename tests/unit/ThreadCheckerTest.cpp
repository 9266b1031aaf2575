// The thread checker's suppressions leave out only what lies inside the system libraries: a
// race in our own code that GLib or GObject calls (an idle source, a closure) is still
// reported. Under the thread checker build only; elsewhere there is nothing to check.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/system/ProcessInfo.h"
#include "tests/support/TestFiles.h"
#include "tests/support/XvfbSession.h"

namespace {

namespace fs = std::filesystem;

// What the thread checker wrote for one run of the race program with the project's
// suppressions (its own log, apart from the reports of the test pass).
std::string RaceReport(const std::string& how) {
    const fs::path logs = fs::path(::testing::TempDir()) /
                          ("glim-thread-checker-" + std::to_string(getpid()) + "-" + how);
    fs::remove_all(logs);
    fs::create_directories(logs);
    ChildProcess race({platform::ExecutableDirectory() + "glib_callback_race", how},
                      {"TSAN_OPTIONS=suppressions=" GLIM_TSAN_SUPPRESSIONS ":log_path=" +
                       (logs / "report").string()});
    EXPECT_TRUE(race.started());
    // The checker's exit status for a process it reported on.
    EXPECT_EQ(race.Wait(60000), 66) << how;
    std::string reports;
    for (const fs::directory_entry& entry : fs::directory_iterator(logs))
        reports += ReadFileText(entry.path().string());
    fs::remove_all(logs);
    return reports;
}

TEST(ThreadChecker, ReportsARaceInACallbackThatGLibCalls) {
#if !defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "not a thread checker build";
#endif
    for (const auto& [how, callback] :
         {std::pair{"idle", "WriteFromIdle"}, std::pair{"closure", "WriteFromClosure"}}) {
        const std::string report = RaceReport(how);
        EXPECT_NE(report.find("WARNING: ThreadSanitizer: data race"), std::string::npos)
            << how << ":\n"
            << report;
        EXPECT_NE(report.find(callback), std::string::npos) << how << ":\n" << report;
    }
}

}  // namespace
