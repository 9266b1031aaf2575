// Starting the program while another instance runs, with and without a file argument, and
// from a folder whose name it cannot use.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/desktop/SingleInstance.h"
#include "platform/system/ProcessInfo.h"
#include "tests/support/XvfbSession.h"

// After gtest: Xlib defines macros (None, Bool) that gtest's own names would meet.
#include <X11/Xlib.h>

#include "tests/support/MessageBoxActions.h"
#include "tests/support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

struct TempFolder {
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "launch-test-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

std::string Program(const char* name) { return platform::ExecutableDirectory() + name; }

bool WaitForFile(const fs::path& path, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!fs::exists(path)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class LaunchTest : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(x.ok()); }

    std::vector<std::string> Env() const { return {"DISPLAY=" + x.display(), "NO_AT_BRIDGE=1"}; }

    // Starts the stand-in running instance and waits until its window exists.
    std::unique_ptr<ChildProcess> StartReceiver(bool silent = false) {
        std::vector<std::string> argv = {Program("handover_receiver"), received.string()};
        if (silent) argv.push_back("silent");
        auto receiver = std::make_unique<ChildProcess>(argv, Env());
        EXPECT_TRUE(WaitForFile(received.string() + ".ready", 30000));
        return receiver;
    }

    int Launch(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv = {Program("glimmerons")};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        ChildProcess launch(argv, Env());
        return launch.Wait(60000);
    }

    // Waits until some process holds the running-instance mark of the display.
    bool WaitForRunningInstance(int timeoutMs) {
        Display* display = XOpenDisplay(x.display().c_str());
        if (display == nullptr) return false;
        Atom mark = XInternAtom(display, platform::kInstanceSelectionName, False);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        bool held = false;
        while (!(held = XGetSelectionOwner(display, mark) != None) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        XCloseDisplay(display);
        return held;
    }

    XvfbSession x;
    TempFolder folder;
    fs::path received = folder.path / "received";
};

TEST_F(LaunchTest, SecondLaunchWithoutAFileEndsWithZeroWhileTheFirstRuns) {
    ChildProcess first({Program("glimmerons")}, Env());
    ASSERT_TRUE(WaitForRunningInstance(60000));
    EXPECT_EQ(Launch({}), 0);
    EXPECT_TRUE(first.Running());
}

// Without a running instance a file argument is installed, and the game itself does not
// start: a file that is no pack is refused in a box, the only window that ever appears.
TEST_F(LaunchTest, LaunchWithAFileAndNoInstanceShowsOnlyTheRefusal) {
    fs::path pack = folder.path / "pack.zip";
    std::ofstream(pack) << "pack";
    Display* display = XOpenDisplay(x.display().c_str());
    ASSERT_NE(display, nullptr);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    ChildProcess launch({Program("glimmerons"), pack.string()}, Env());
    ChildProcess close(CloseBoxCommand("Zelmo"), Env());
    EXPECT_EQ(close.Wait(60000), 0);
    EXPECT_EQ(launch.Wait(60000), 0);
    XSync(display, False);
    int mapped = 0;
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        mapped += event.type == MapNotify;
    }
    EXPECT_EQ(mapped, 1) << "windows besides the box";
    XCloseDisplay(display);
}

TEST_F(LaunchTest, SecondLaunchHandsTheAbsolutePathOfARelativeArgumentOver) {
    fs::path pack = folder.path / "My P\u00e4ck \u2713 \U0001F600.zip";
    std::ofstream(pack) << "pack";
    auto running = StartReceiver();
    std::string relative = fs::relative(pack, fs::current_path()).string();
    ASSERT_NE(relative[0], '/');
    EXPECT_EQ(Launch({relative}), 0);
    ASSERT_TRUE(WaitForFile(received, 30000));
    EXPECT_EQ(ReadFileText(received), "taken:" + fs::canonical(pack).string());
    EXPECT_EQ(running->Wait(30000), 0);
}

// The receiver checks what it gets: a path that names no regular file never reaches the
// desktop window, and the sender still ends with zero.
TEST_F(LaunchTest, ReceiverDropsAPathThatNamesNoFile) {
    auto running = StartReceiver();
    EXPECT_EQ(Launch({(folder.path / "missing.zip").string()}), 0);
    EXPECT_EQ(Launch({folder.path.string()}), 0);
    EXPECT_TRUE(running->Running());
    EXPECT_FALSE(fs::exists(received));
}

// A path longer than a request can carry is not cut to another file's name: nothing is sent,
// and the user is told in a box.
TEST_F(LaunchTest, OverlongPathIsRefusedWithAMessage) {
    auto running = StartReceiver();
    std::string overlong = folder.path.string() + "/" + std::string(1100, 'a') + ".zip";
    ChildProcess launch({Program("glimmerons"), overlong}, Env());
    ChildProcess close(CloseBoxCommand("Zelmo"), Env());
    EXPECT_EQ(close.Wait(60000), 0);
    EXPECT_EQ(launch.Wait(60000), 0);
    EXPECT_TRUE(running->Running());
    EXPECT_FALSE(fs::exists(received));
}

// A running instance that never answers does not keep the second launch waiting forever.
TEST_F(LaunchTest, SenderGivesUpWhenTheReceiverNeverAnswers) {
    fs::path pack = folder.path / "pack.zip";
    std::ofstream(pack) << "pack";
    auto running = StartReceiver(/*silent=*/true);
    EXPECT_EQ(Launch({pack.string()}), 0);
    EXPECT_TRUE(running->Running());
}

}  // namespace

namespace {

// Every path of the game starts with its folder's name: from a folder whose name is not UTF-8
// text the game says so in a box and ends, and nothing lands in the working directory.
TEST_F(LaunchTest, AFolderWhoseNameIsNotUtf8IsRefusedWithAMessage) {
    const fs::path game = folder.path / "game-\xff\xfe";
    fs::create_directories(game);
    // The program itself is a copy: its folder is where the file is, not where a link is.
    fs::copy_file(Program("glimmerons"), game / "glimmerons");
    for (const char* entry : {"libVnSDK.so", "Glimmerons", "Sound", "Resources"})
        fs::create_symlink(Program(entry), game / entry);
    const fs::path workingFolder = folder.path / "working";
    fs::create_directories(workingFolder);
    const fs::path testFolder = fs::current_path();
    fs::current_path(workingFolder);  // the child starts in it
    ChildProcess launch({(game / "glimmerons").string()}, Env());
    fs::current_path(testFolder);

    ChildProcess close(CloseBoxCommand("Zelmo"), Env());
    EXPECT_EQ(close.Wait(60000), 0);
    EXPECT_EQ(launch.Wait(60000), 1);
    EXPECT_TRUE(fs::is_empty(workingFolder));
    EXPECT_NE(ReadFileText((game / "debugLog.txt").string()).find("not UTF-8"), std::string::npos);
}

}  // namespace
