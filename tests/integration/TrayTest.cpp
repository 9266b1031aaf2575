// The tray as the user meets it: an icon in a running system tray (Debian's trayer), clicked
// with xdotool; notifications read back from a notification daemon (dunst).
// clang-format off
#include <gtest/gtest.h>
#include <X11/Xlib.h>
// clang-format on
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "engine/BuildSettings.h"
#include "engine/StringHelpers.h"
#include "tests/support/NotificationDaemon.h"
#include "tests/support/TrayProgram.h"
#include "tests/support/XvfbSession.h"

namespace fs = std::filesystem;

namespace {

// Upper limit for each single wait, not for a whole test; a condition that comes true earlier ends
// the wait at once.
constexpr int kTimeoutMs = 20000;

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = kTimeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

// /proc/self/exe links to the running test binary, so this is the build's output folder whatever
// the working directory is; tray_session is expected beside it.
fs::path ProgramFolder() { return fs::read_symlink("/proc/self/exe").parent_path(); }

// Here the icon belongs to a separate process, so the tests know it only by the window id the
// program prints, by what the X server tells about that window, and by the "command" lines that
// follow.
class TrayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(xvfb_.ok());
        display_ = XOpenDisplay(xvfb_.display().c_str());
        ASSERT_NE(display_, nullptr);
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char folder[] = "/tmp/glim-tray-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        folder_ = folder;
    }
    void TearDown() override {
        // The program goes first, while its tray, display and folder still exist. The folder goes
        // last, since the program uses it as its runtime directory and in one test runs from it.
        // remove_all deletes a symbolic link itself and not the file it points to, so the linked
        // library in the build folder stays.
        program_.reset();
        tray_.reset();
        if (display_ != nullptr) XCloseDisplay(display_);
        fs::remove_all(folder_);
    }
    void StartTray() {
        Atom selection = XInternAtom(display_, "_NET_SYSTEM_TRAY_S0", False);
        tray_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"trayer", "--edge", "top", "--align", "right", "--height",
                                     "24", "--widthtype", "request"},
            std::vector<std::string>{"DISPLAY=" + xvfb_.display()});
        // Waits until the tray owns the selection, so a program started next finds it running.
        ASSERT_TRUE(WaitUntil([&] { return XGetSelectionOwner(display_, selection) != None; }));
    }
    // Starts the tray program (from `folder`, default the build's) on the private display;
    // without a bus address it sees no notification server.
    void StartProgram(const fs::path& folder = ProgramFolder(), const std::string& bus = "") {
        program_ = std::make_unique<OutputReadingProcess>(
            std::vector<std::string>{(folder / "tray_session").string()},
            std::vector<std::string>{"DISPLAY=" + xvfb_.display(), "NO_AT_BRIDGE=1",
                                     "DBUS_SESSION_BUS_ADDRESS=" + bus,
                                     "XDG_RUNTIME_DIR=" + folder_.string()});
        ASSERT_TRUE(program_->started());
        // The first line must be "icon " and the window id: "icon 4194307" gives 4194307. Reading
        // it here also holds the test back until the program has its icon. rfind with position 0
        // only tests the start of the line.
        std::string line = program_->ReadLine(kTimeoutMs);
        ASSERT_EQ(line.rfind("icon ", 0), 0u) << line;
        icon_ = std::stoul(line.substr(5));
    }
    bool IconDocked() {
        XWindowAttributes attributes;
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        if (!XGetWindowAttributes(display_, icon_, &attributes)) return false;
        if (!XQueryTree(display_, icon_, &root, &parent, &children, &count)) return false;
        if (children != nullptr) XFree(children);
        // Docking moves the window under one of the tray's windows. When a tray goes away the icon
        // falls back to the root window, so a viewable icon alone would not prove that it is
        // docked.
        return attributes.map_state == IsViewable && parent != root;
    }
    void Xdotool(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "xdotool");
        ChildProcess tool(arguments, {"DISPLAY=" + xvfb_.display()});
        ASSERT_EQ(tool.Wait(kTimeoutMs), 0);
    }

    XvfbSession xvfb_;
    Display* display_ = nullptr;
    fs::path folder_;
    std::unique_ptr<ChildProcess> tray_;
    std::unique_ptr<OutputReadingProcess> program_;
    // Zero until StartProgram has read the id; IconDocked and the clicks depend on it.
    unsigned long icon_ = 0;
};

TEST_F(TrayTest, IconDocksAndADoubleClickSendsMinMaxAll) {
    StartTray();
    StartProgram();
    ASSERT_TRUE(WaitUntil([&] { return IconDocked(); }));
    // 60 ms between the clicks is short enough to count as a double click, which must send the
    // command of "Min/Max All", 32773.
    Xdotool({"mousemove", "--window", std::to_string(icon_), "5", "5", "click", "--repeat", "2",
             "--delay", "60", "1"});
    EXPECT_TRUE(program_->WaitForLine("command 32773", kTimeoutMs));
}

TEST_F(TrayTest, RightClickMenuListsTheCharactersInLauncherOrderAndExitEndsWithZero) {
    StartTray();
    StartProgram();
    ASSERT_TRUE(WaitUntil([&] { return IconDocked(); }));
    std::string icon = std::to_string(icon_);
    // The search with --sync returns only once a visible menu window exists. Without it the key
    // presses could be sent before there is a menu to take them.
    auto openMenu = [&] {
        Xdotool({"mousemove", "--window", icon, "5", "5", "click", "3"});
        Xdotool({"search", "--sync", "--onlyvisible", "--class", "GlimPopupMenu"});
    };
    // "Select Glimmeron" is the fifth item; its submenu holds the characters in table order.
    for (int character = 0; character < 3; ++character) {
        openMenu();
        std::vector<std::string> keys = {"key", "--delay", "50"};
        // Nothing is selected in a fresh menu, so the first Down selects the first item and five
        // reach the fifth. Right opens the submenu with its first entry selected: character 2
        // takes two more Downs and gives command 32778 + 2 = 32780.
        keys.insert(keys.end(), 5, "Down");
        keys.push_back("Right");
        keys.insert(keys.end(), size_t(character), "Down");
        keys.push_back("Return");
        Xdotool(keys);
        EXPECT_TRUE(
            program_->WaitForLine("command " + std::to_string(32778 + character), kTimeoutMs))
            << character;
    }
    // "Exit", the last item, ends the program with code 0.
    openMenu();
    std::vector<std::string> keys = {"key", "--delay", "50"};
    // Seven Downs reach the seventh and last item.
    keys.insert(keys.end(), 7, "Down");
    keys.push_back("Return");
    Xdotool(keys);
    EXPECT_TRUE(program_->WaitForLine("command 57665", kTimeoutMs));
    EXPECT_EQ(program_->Wait(kTimeoutMs), 0);
}

TEST_F(TrayTest, MakerItemOpensTheMakersAddressThroughTheDesktopOpener) {
    // A stand-in opener first on PATH writes its arguments, one per line.
    fs::path args = folder_ / "args";
    std::ofstream script(folder_ / "xdg-open");
    // The script writes to a temporary name and then renames it, so args appears in one step with
    // its full content. The test can therefore read the file as soon as it exists.
    script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << args.string()
           << ".tmp'\nmv '" << args.string() << ".tmp' '" << args.string() << "'\n";
    // Closing flushes the text and ends the write access; Linux refuses to execute a file that is
    // still open for writing.
    script.close();
    // A file made by ofstream has no execute permission, and a search along PATH would pass it
    // over.
    fs::permissions(folder_ / "xdg-open", fs::perms::owner_all);
    const char* path = getenv("PATH");
    // Must come before StartProgram, because a process gets its environment when it starts.
    setenv("PATH", (folder_.string() + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);

    StartTray();
    StartProgram();
    ASSERT_TRUE(WaitUntil([&] { return IconDocked(); }));
    Xdotool({"mousemove", "--window", std::to_string(icon_), "5", "5", "click", "3"});
    Xdotool({"search", "--sync", "--onlyvisible", "--class", "GlimPopupMenu"});
    // Four Downs select "ZelmoWorks", command 57664.
    Xdotool({"key", "--delay", "50", "Down", "Down", "Down", "Down", "Return"});
    ASSERT_TRUE(program_->WaitForLine("command 57664", kTimeoutMs));
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(args); }));
    std::ifstream in(args);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The script ends each argument with a newline, so equality also proves that the opener got
    // exactly one argument.
    EXPECT_EQ(text, WideToNarrow(BuildSettings::kMakerWebAddress) + "\n");
}

TEST_F(TrayTest, TheIconComesBackWhenTheTrayRestartsAndWhenATrayStartsLate) {
    StartProgram();  // no tray yet: the game still starts
    StartTray();
    ASSERT_TRUE(WaitUntil([&] { return IconDocked(); }));
    // The program keeps running and icon_ keeps its value, so the last check asks for the same
    // window to dock again, not for a new one.
    tray_.reset();
    ASSERT_TRUE(WaitUntil([&] { return !IconDocked(); }));
    StartTray();
    EXPECT_TRUE(WaitUntil([&] { return IconDocked(); }));
}

TEST_F(TrayTest, InstalledPackMarkerGivesOneNotificationAndIsDeleted) {
    // The marker lives next to the executable: run a private copy of the program.
    fs::copy_file(ProgramFolder() / "tray_session", folder_ / "tray_session");
    // The copy runs from another folder, so the shared library is linked in beside it, as it lies
    // in the build folder.
    fs::create_symlink(ProgramFolder() / "libVnSDK.so", folder_ / "libVnSDK.so");
    // Creates an empty file; the test relies on its presence, not on any content.
    std::ofstream(folder_ / "settings").close();
    NotificationDaemon daemon(xvfb_.display());
    ASSERT_TRUE(daemon.ok());

    StartProgram(folder_, daemon.busAddress());
    // StartProgram returns after the "icon" line, so the marker must be gone by the time that line
    // is printed.
    EXPECT_FALSE(fs::exists(folder_ / "settings"));
    std::vector<ReceivedNotification> received;
    // The assignment inside the condition keeps the last list fetched, which the checks below then
    // use.
    ASSERT_TRUE(WaitUntil([&] { return !(received = daemon.Received()).empty(); }));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].summary, "Zelmo");
    EXPECT_EQ(received[0].body, "New Gear have been installed");
    EXPECT_EQ(received[0].appName, "Glimmerons");

    // A start without the marker announces nothing.
    program_.reset();
    StartProgram(folder_, daemon.busAddress());
    // Nothing signals that a notification will not come, so the test allows half a second for a
    // wrong one. The daemon still lists the first, hence a total of 1.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(daemon.Received().size(), 1u);
}

}  // namespace
