// A program that links the engine library crashes on purpose; the crash must leave a report
// file and end the process with the signal, never with success.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/system/ProcessInfo.h"
#include "tests/support/MessageBoxActions.h"
#include "tests/support/TestFiles.h"
#include "tests/support/XvfbSession.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kProgram = "crash_on_purpose";

struct TempFolder {
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "crash-test-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::permissions(path, fs::perms::owner_all, ignored);
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

// The test program copied into a folder of its own, so that its reports land there, with
// the library it loads: a user other than the checkout's owner may be unable to enter the
// build folder.
fs::path InstallProgram(const fs::path& folder) {
    const fs::path build = platform::ExecutableDirectory();
    for (const char* file : {kProgram, "libVnSDK.so"}) fs::copy_file(build / file, folder / file);
    return folder / kProgram;
}

std::vector<fs::path> ReportsOf(const fs::path& folder, pid_t pid) {
    std::vector<fs::path> found;
    std::string suffix = "-" + std::to_string(pid) + ".txt";
    if (!fs::exists(folder)) return found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (name.rfind(std::string(kProgram) + "-crash-", 0) == 0 && name.ends_with(suffix)) {
            found.push_back(entry.path());
        }
    }
    return found;
}

struct CrashCase {
    std::string name;
    std::vector<std::string> arguments;
    int signal;
    std::string expectedLine;
};
void PrintTo(const CrashCase& c, std::ostream* out) { *out << c.name; }

class CrashReportTest : public testing::TestWithParam<CrashCase> {};

TEST_P(CrashReportTest, WritesTheReportAndEndsWithTheSignal) {
    const CrashCase& crash = GetParam();
    TempFolder folder;
    fs::path program = InstallProgram(folder.path);
    std::vector<std::string> argv = {program.string()};
    argv.insert(argv.end(), crash.arguments.begin(), crash.arguments.end());
    ChildProcess child(argv, {"DISPLAY="});
    ASSERT_TRUE(child.started());
    pid_t pid = child.pid();
    EXPECT_EQ(child.Wait(60000), 128 + crash.signal);

    std::vector<fs::path> reports = ReportsOf(folder.path, pid);
    ASSERT_EQ(reports.size(), 1u);
    std::string report = ReadFileText(reports[0]);
    EXPECT_NE(report.find("signal: " + std::to_string(crash.signal) + " "), std::string::npos)
        << report.substr(0, 400);
    EXPECT_NE(report.find(crash.expectedLine), std::string::npos) << report.substr(0, 400);
    EXPECT_NE(report.find("\nbacktrace:\n"), std::string::npos);
    // The memory map names the program itself.
    size_t map = report.find("\nmemory map:\n");
    ASSERT_NE(map, std::string::npos);
    EXPECT_NE(report.find(program.string(), map), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Crashes, CrashReportTest,
    testing::Values(CrashCase{"NullWrite", {"segv"}, SIGSEGV, "address: 0x0000000000000010"},
                    CrashCase{"StackOverflow", {"overflow"}, SIGSEGV, "SIGSEGV"},
                    CrashCase{"StackOverflowOnAThread", {"overflow", "thread"}, SIGSEGV, "SIGSEGV"},
                    CrashCase{"Abort", {"abort"}, SIGABRT, "SIGABRT"},
                    CrashCase{"Terminate", {"terminate"}, SIGABRT, "reason: std::terminate called"},
                    CrashCase{"BusError", {"bus"}, SIGBUS, "SIGBUS"},
                    CrashCase{"IllegalInstruction", {"ill"}, SIGILL, "SIGILL"},
                    CrashCase{"ArithmeticError", {"fpe"}, SIGFPE, "SIGFPE"}),
    [](const testing::TestParamInfo<CrashCase>& info) { return info.param.name; });

// When the executable's folder cannot be written, the report goes to the per-user state
// folder, created on the way.
TEST(CrashReportFolderTest, FallsBackToTheUserStateFolder) {
    TempFolder programFolder, stateHome;
    fs::path program = InstallProgram(programFolder.path);
    fs::permissions(programFolder.path, fs::perms::owner_read | fs::perms::owner_exec |
                                            fs::perms::group_read | fs::perms::group_exec |
                                            fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(stateHome.path, fs::perms::all);
    std::vector<std::string> argv;
    // Root writes anywhere: run the program as an ordinary user then.
    if (geteuid() == 0) {
        argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    argv.insert(argv.end(), {program.string(), "segv"});
    ChildProcess child(argv, {"DISPLAY=", "XDG_STATE_HOME=" + stateHome.path.string()});
    ASSERT_TRUE(child.started());
    pid_t pid = child.pid();
    EXPECT_EQ(child.Wait(60000), 128 + SIGSEGV);
    EXPECT_TRUE(ReportsOf(programFolder.path, pid).empty());
    EXPECT_EQ(ReportsOf(stateHome.path / kProgram, pid).size(), 1u);
}

// Under a display, the crashed process tells the user in a box of its own and only ends,
// still with the signal, once the box is closed. The box's text names the report written.
TEST(CrashNoticeTest, BoxNamesTheReportAndTheProcessEndsAfterItCloses) {
    XvfbSession x;
    ASSERT_TRUE(x.ok());
    // From its own build folder, where the notice program lies; the report lands there too.
    fs::path program = fs::path(platform::ExecutableDirectory()) / kProgram;
    const std::vector<std::string> env = {"DISPLAY=" + x.display()};
    ChildProcess child({program.string(), "abort"}, env);
    ASSERT_TRUE(child.started());
    pid_t pid = child.pid();

    ChildProcess search({"xdotool", "search", "--sync", "--name", "^Fatal error$"}, env);
    ASSERT_EQ(search.Wait(60000), 0);
    EXPECT_TRUE(child.Running());
    std::vector<fs::path> reports = ReportsOf(program.parent_path(), pid);
    ASSERT_EQ(reports.size(), 1u);

    // The notice is the crashed process's child; its message names the report's path.
    std::string children =
        ReadFileText("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    std::string cmdline = ReadFileText("/proc/" + std::to_string(std::stoi(children)) + "/cmdline");
    EXPECT_NE(cmdline.find("Please, send us the file '" + reports[0].string() +
                           "' and description of the error."),
              std::string::npos)
        << cmdline;

    ChildProcess close(CloseBoxCommand("Fatal error"), env);
    EXPECT_EQ(close.Wait(60000), 0);
    EXPECT_EQ(child.Wait(60000), 128 + SIGABRT);
    fs::remove(reports[0]);
}

}  // namespace
