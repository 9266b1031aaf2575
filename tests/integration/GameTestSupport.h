#pragma once
// The whole game under Xvfb with a compositor and a tray host, started from a private copy of
// its folder and driven the way a user drives it (xdotool), its windows read back from the
// screen.
// gtest first: the X headers define macros (None, Bool) that its own headers use as names.
// clang-format off
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "engine/StringHelpers.h"
#include "tests/support/TestFiles.h"
#include "tests/support/XvfbSession.h"

namespace game_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 30000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return condition();
}

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

// The program file; the data folder "Glimmerons/" lies beside it.
inline constexpr char kProgram[] = "glimmerons";

// A private copy of the game's folder: the debug log and other files written beside the
// executable stay with this test.
class GameFolder {
  public:
    // With `ownData` the data folder is a copy that the test may change.
    explicit GameFolder(const std::string& name, bool ownData = false) {
        static int counter = 0;
        path_ = ::testing::TempDir() + "glim-game-" + std::to_string(getpid()) + "-" + name + "-" +
                std::to_string(counter++) + "/";
        fs::remove_all(path_);
        fs::create_directories(path_);
        const std::string bin = GetExeDirectoryA();
        fs::copy_file(bin + kProgram, path_ + kProgram);
        for (const char* entry :
             {"libVnSDK.so", "Glimmerons", "Sound", "Resources", "GlimmeronsCrashNotice"}) {
            if (!fs::exists(bin + entry)) continue;
            if (ownData && std::string(entry) == "Glimmerons")
                fs::copy(bin + entry, path_ + entry, fs::copy_options::recursive);
            else
                fs::create_symlink(bin + entry, path_ + entry);
        }
    }
    ~GameFolder() { fs::remove_all(path_); }
    const std::string& path() const { return path_; }
    std::string DebugLog() const { return ReadFileText(path_ + "debugLog.txt"); }

  private:
    std::string path_;
};

class GameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Windows come and go while the test looks at them.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        ASSERT_TRUE(xvfb_.ok());
        display_ = XOpenDisplay(xvfb_.display().c_str());
        ASSERT_NE(display_, nullptr);
        compositor_ = Start({"xcompmgr"});
        tray_ = Start({"trayer", "--edge", "top", "--align", "right", "--height", "24",
                       "--widthtype", "request"});
        Atom traySelection = XInternAtom(display_, "_NET_SYSTEM_TRAY_S0", False);
        ASSERT_TRUE(WaitUntil([&] { return XGetSelectionOwner(display_, traySelection) != 0; }));
    }
    void TearDown() override {
        game_.reset();
        tray_.reset();
        compositor_.reset();
        if (display_) XCloseDisplay(display_);
    }

    std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& argv,
                                        std::vector<std::string> env = {}) {
        env.push_back("DISPLAY=" + xvfb_.display());
        env.push_back("NO_AT_BRIDGE=1");
        auto child = std::make_unique<ChildProcess>(argv, env);
        EXPECT_TRUE(child->started()) << argv[0];
        return child;
    }

    // Every window on the display whose WM_CLASS class is className (depth-first).
    std::vector<Window> FindAll(const std::string& className, Window from = 0) {
        std::vector<Window> found;
        if (from == 0) from = DefaultRootWindow(display_);
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display_, from, &root, &parent, &children, &count)) return found;
        for (unsigned i = 0; i < count; ++i) {
            XClassHint hint{};
            if (XGetClassHint(display_, children[i], &hint)) {
                if (hint.res_class && className == hint.res_class) found.push_back(children[i]);
                if (hint.res_name) XFree(hint.res_name);
                if (hint.res_class) XFree(hint.res_class);
            }
            auto below = FindAll(className, children[i]);
            found.insert(found.end(), below.begin(), below.end());
        }
        if (children) XFree(children);
        return found;
    }
    Window FindMapped(const std::string& className) {
        for (Window window : FindAll(className)) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display_, window, &attributes) &&
                attributes.map_state == IsViewable) {
                return window;
            }
        }
        return 0;
    }
    Geometry GeometryOf(Window window) {
        Geometry g;
        if (window == 0) return g;
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, window, &attributes)) return g;
        Window child;
        XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &g.x, &g.y,
                              &child);
        g.width = attributes.width;
        g.height = attributes.height;
        return g;
    }
    // Pixels of the composited screen inside the rectangle that pass the test.
    int CountPixels(const Geometry& area, const std::function<bool(unsigned long)>& test) {
        Window root = DefaultRootWindow(display_);
        int screenWidth = DisplayWidth(display_, 0), screenHeight = DisplayHeight(display_, 0);
        int x0 = std::max(area.x, 0), y0 = std::max(area.y, 0);
        int x1 = std::min(area.x + area.width, screenWidth);
        int y1 = std::min(area.y + area.height, screenHeight);
        if (x1 <= x0 || y1 <= y0) return 0;
        XImage* image = XGetImage(display_, root, x0, y0, unsigned(x1 - x0), unsigned(y1 - y0),
                                  AllPlanes, ZPixmap);
        if (!image) return 0;
        int count = 0;
        for (int y = 0; y < y1 - y0; ++y) {
            for (int x = 0; x < x1 - x0; ++x) {
                if (test(XGetPixel(image, x, y) & 0xFFFFFF)) ++count;
            }
        }
        XDestroyImage(image);
        return count;
    }
    // Pixels that differ from the desktop (read at the bottom-left corner).
    int PaintedPixels(const Geometry& area) {
        int height = DisplayHeight(display_, 0);
        XImage* corner = XGetImage(display_, DefaultRootWindow(display_), 0, height - 1, 1, 1,
                                   AllPlanes, ZPixmap);
        if (!corner) return 0;
        unsigned long desktop = XGetPixel(corner, 0, 0) & 0xFFFFFF;
        XDestroyImage(corner);
        return CountPixels(area, [desktop](unsigned long pixel) { return pixel != desktop; });
    }
    void Xdotool(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "xdotool");
        ChildProcess tool(arguments, {"DISPLAY=" + xvfb_.display()});
        ASSERT_EQ(tool.Wait(15000), 0);
    }
    void ClickAt(int x, int y, int button = 1) {
        Xdotool(
            {"mousemove", std::to_string(x), std::to_string(y), "click", std::to_string(button)});
    }

    // Starts the game from its folder and chooses the character of the given row.
    void StartGameAndChoose(const GameFolder& folder, int row,
                            const std::vector<std::string>& env = {}) {
        game_ = Start({folder.path() + kProgram}, env);
        ASSERT_TRUE(WaitUntil([&] { return FindMapped("GDI_20021") != 0; })) << "no intro";
        ASSERT_TRUE(WaitUntil([&] { return FindMapped("GDI_20017") != 0; })) << "no select";
        Geometry list = GeometryOf(FindMapped("GDI_20017"));
        // The screen fades in; clicks reach it once it is fully shown (its list is white).
        ASSERT_TRUE(WaitUntil([&] {
            return CountPixels(list, [](unsigned long pixel) { return pixel == 0xFFFFFF; }) >
                   list.width * list.height / 2;
        }));
        ClickAt(list.x + 20, list.y + 8 + 16 * row);
        Geometry choose = GeometryOf(FindMapped("GDI_20018"));
        ClickAt(choose.x + choose.width / 2, choose.y + choose.height / 2);
    }

    // The desktop window once it is shown and the character in it is painted.
    Window WaitForCharacter() {
        Window window = 0;
        EXPECT_TRUE(WaitUntil([&] {
            window = FindMapped("ZelmoObjectWindow");
            return window != 0 && PaintedPixels(GeometryOf(window)) > 500;
        })) << "the character never appeared";
        return window;
    }

    Window TrayIcon() {
        Window icon = 0;
        EXPECT_TRUE(WaitUntil([&] { return (icon = FindMapped("TrayIconClass")) != 0; }));
        return icon;
    }
    // A double click on the icon runs its default item, "Min/Max All".
    void TrayMinMaxAll() {
        Xdotool({"mousemove", "--window", std::to_string(TrayIcon()), "6", "6", "click", "--repeat",
                 "2", "--delay", "80", "1"});
    }
    // Opens the tray menu and chooses with the keyboard.
    void TrayMenu(const std::vector<std::string>& keys) {
        Xdotool({"mousemove", "--window", std::to_string(TrayIcon()), "6", "6", "click", "3"});
        // Once the menu shows it holds the keyboard.
        ASSERT_TRUE(WaitUntil([&] { return FindMapped("GlimPopupMenu") != 0; })) << "no menu";
        std::vector<std::string> command = {"key", "--delay", "120"};
        command.insert(command.end(), keys.begin(), keys.end());
        Xdotool(command);
    }

    XvfbSession xvfb_;
    Display* display_ = nullptr;
    std::unique_ptr<ChildProcess> compositor_, tray_, game_;
};

}  // namespace game_test
