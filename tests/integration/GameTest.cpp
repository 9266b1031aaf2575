// The whole game under Xvfb with a compositor and a tray host, driven the way a user drives
// it: the intro and the select screen, the character fading in on the floor, "Min/Max All"
// and the character submenu from the tray, "Exit" from the desktop popup and from the tray,
// and a file handed over by a second start.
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

#include "engine/BuildSettings.h"
#include "engine/StringHelpers.h"
#include "interface/ZipArchive.h"
#include "tests/support/NotificationDaemon.h"
#include "tests/support/RenderFixtures.h"
#include "tests/support/TestFiles.h"
#include "tests/support/XvfbSession.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 30000) {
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
const char kProgram[] = "glimmerons";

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

TEST_F(GameTest, IntroSelectAndTheCharacterFadesInOnTheFloor) {
    GameFolder folder("start");
    StartGameAndChoose(folder, 0);
    Window window = WaitForCharacter();
    Geometry g = GeometryOf(window);
    // Pip's render area is 20 x 20 = 400 pixels square; it stands above the bottom edge.
    EXPECT_EQ(g.width, 400);
    EXPECT_EQ(g.height, 400);
    int screenHeight = DisplayHeight(display_, 0);
    EXPECT_GT(g.y + g.height / 2, screenHeight / 2);
    EXPECT_LE(g.y + g.height / 2, screenHeight);
    // The behaviour lists were logged, one entry per line.
    const std::string log = folder.DebugLog();
    EXPECT_NE(log.find("\nidle,\n"), std::string::npos);
    EXPECT_EQ(log.find(",\n,\n"), std::string::npos);
}

TEST_F(GameTest, MinMaxAllRemovesAndBringsBackTheCharacterAndTheInterface) {
    GameFolder folder("minmax");
    StartGameAndChoose(folder, 0);
    WaitForCharacter();
    size_t interfaceWindows = FindAll("GDI_20000").size() + FindAll("GDI_20003").size();

    auto fadeStart = std::chrono::steady_clock::now();
    TrayMinMaxAll();
    ASSERT_TRUE(WaitUntil([&] { return FindAll("ZelmoObjectWindow").empty(); }));
    auto fadeTime = std::chrono::steady_clock::now() - fadeStart;
    std::cout << "fade-out and tear-down took "
              << std::chrono::duration_cast<std::chrono::milliseconds>(fadeTime).count() << " ms\n";
    EXPECT_TRUE(FindAll("GDI_20000").empty() && FindAll("GDI_20003").empty());

    TrayMinMaxAll();
    WaitForCharacter();
    EXPECT_EQ(FindAll("GDI_20000").size() + FindAll("GDI_20003").size(), interfaceWindows);
}

TEST_F(GameTest, CharacterSwitchFromTheTrayReplacesTheCharacter) {
    GameFolder folder("switch");
    StartGameAndChoose(folder, 0);
    WaitForCharacter();
    // "Select Glimmeron" is the fifth item; its submenu lists the characters in table order
    // and opens with the first one selected.
    TrayMenu({"Down", "Down", "Down", "Down", "Down", "Right", "Down", "Return"});
    // Bramble's render area is 28 x 20 = 560 pixels square.
    EXPECT_TRUE(WaitUntil([&] {
        Window window = FindMapped("ZelmoObjectWindow");
        return window != 0 && GeometryOf(window).width == 560;
    }));
    WaitForCharacter();
}

TEST_F(GameTest, ExitFromTheDesktopPopupEndsWithCodeZero) {
    GameFolder folder("popup-exit");
    StartGameAndChoose(folder, 0);
    Window window = WaitForCharacter();
    Geometry g = GeometryOf(window);
    // The popup opens on the character itself (clicks on transparent pixels pass through).
    ClickAt(g.x + g.width / 2, g.y + g.height / 2, 3);
    ASSERT_TRUE(WaitUntil([&] { return FindMapped("GlimPopupMenu") != 0; })) << "no menu";
    Xdotool({"key", "--delay", "120", "Up", "Return"});  // the last item, "Exit"
    EXPECT_EQ(game_->Wait(30000), 0);
    EXPECT_FALSE(folder.DebugLog().empty());
}

TEST_F(GameTest, ExitFromTheTrayEndsWithCodeZero) {
    GameFolder folder("tray-exit");
    StartGameAndChoose(folder, 0);
    WaitForCharacter();
    TrayMenu({"Up", "Return"});  // "Exit" is the last item
    EXPECT_EQ(game_->Wait(30000), 0);
    EXPECT_FALSE(folder.DebugLog().empty());
}

TEST_F(GameTest, ExitFromTheTrayDuringCharacterSelectEndsWithCodeZero) {
    GameFolder folder("select-exit");
    game_ = Start({folder.path() + kProgram});
    ASSERT_TRUE(WaitUntil([&] { return FindMapped("GDI_20017") != 0; })) << "no select";
    TrayMenu({"Up", "Return"});  // "Exit" is the last item
    EXPECT_EQ(game_->Wait(30000), 0);
}

TEST_F(GameTest, APlaylistNamingMissingPacksIsAnnouncedOnTheTrayIcon) {
    GameFolder folder("missing-packs", true);
    WriteFileBytes(folder.path() + "Glimmerons/Pip/XML/Playlists.xml",
                   R"(<playlists><playlist name="Party">
                        <element name="Hop.x" clusterName="Hops.zcp"/>
                        <element name="wave" clusterName=""/>
                        <element name="Skip.x" clusterName="Hops.zcp"/>
                        <element name="Twirl.x" clusterName="Twirl.zcp"/>
                      </playlist></playlists>)");
    NotificationDaemon daemon(xvfb_.display());
    ASSERT_TRUE(daemon.ok());
    StartGameAndChoose(folder, 0, {"DBUS_SESSION_BUS_ADDRESS=" + daemon.busAddress()});
    WaitForCharacter();
    const std::string expected =
        "You are currently missing packs:\nHops.zcp Twirl.zcp\n"
        "to play this playlist. visit " +
        WideToNarrow(BuildSettings::kMakerWebAddress) +
        " to\npurchase the missing gear and emo packs.";
    std::vector<ReceivedNotification> received;
    ASSERT_TRUE(WaitUntil([&] { return !(received = daemon.Received()).empty(); }));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].summary, "Zelmo");
    EXPECT_EQ(received[0].body, expected);
}

TEST_F(GameTest, ACharacterWithoutASkeletonIsNotDrawn) {
    // Bramble faces the viewer, so without the guard the plain quad would show.
    GameFolder folder("no-skeleton", true);
    WriteFileBytes(folder.path() + "Glimmerons/Bramble/Model/Bramble.x", FixtureModelWithoutSkin());
    StartGameAndChoose(folder, 1);
    Window window = 0;
    ASSERT_TRUE(WaitUntil([&] { return (window = FindMapped("ZelmoObjectWindow")) != 0; }));
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(PaintedPixels(GeometryOf(window)), 0);
    EXPECT_TRUE(game_->Running());
    EXPECT_NE(folder.DebugLog().find("has no skeleton: no ragdoll"), std::string::npos);
}

// The number keys index the action list in file order: an action without length keeps its
// place, so "3" still plays the third action.
TEST_F(GameTest, NumberKeysKeepTheirActionsWhenOneHasNoLength) {
    GameFolder folder("number-keys", true);
    const std::string list = folder.path() + "Glimmerons/Pip/XML/Animation.xml";
    std::string text = ReadFileText(list);
    // "wave" (the first action) ends where it starts, "jump" (the second) before it starts.
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{"<end_time>17.533333</end_time>",
                                              "<end_time>14.933333</end_time>"},
          {"<end_time>19.400000</end_time>", "<end_time>17.000000</end_time>"}}) {
        const auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }
    WriteFileBytes(list, text);
    StartGameAndChoose(folder, 0);
    Window window = WaitForCharacter();
    Xdotool({"windowfocus", "--sync", std::to_string(window)});
    const auto logged = [&](const std::string& line) {
        return WaitUntil([&] { return folder.DebugLog().find(line) != std::string::npos; });
    };
    Xdotool({"key", "1"});
    EXPECT_TRUE(logged("wave: Pip_Hello.wav")) << "key 1 did not play the first action";
    Xdotool({"key", "3"});
    EXPECT_TRUE(logged("dance: Pip_Dance.wav")) << "key 3 did not play the third action";
    EXPECT_EQ(folder.DebugLog().find("stretch: "), std::string::npos);
    EXPECT_TRUE(game_->Running());
}

// Every engine start rebuilds the emos. One that is playing then must leave nothing behind
// that the next segment start reads (the sanitizer build of this test catches it).
TEST_F(GameTest, AnEmoPlayingAcrossAStopAndStartLeavesTheGameRunning) {
    GameFolder folder("emo-rebuild", true);
    const std::string pip = folder.path() + "Glimmerons/Pip/";
    const std::string source = folder.path() + "emo-pack/";
    fs::create_directories(source);
    WriteFileBytes(source + "info", "Pip");
    WriteFileBytes(source + "Animation.xml",
                   R"(<animations><animation name="Twirl" model="Twirl.x" duration="60"
                        sound="Twirl.wav"/></animations>)");
    WriteFileBytes(source + "Twirl.x", ReadFileText(pip + "Model/Pip.x"));
    WriteFileBytes(source + "Twirl.wav", ReadFileText(pip + "Sounds/Pip_Hello.wav"));
    ASSERT_TRUE(CreateZipFromFiles(NarrowToWide(pip + "Clusters/Party.zcp"),
                                   {"info", "Animation.xml", "Twirl.x", "Twirl.wav"}, source,
                                   BuildSettings::kArchivePassword));
    WriteFileBytes(pip + "XML/Playlists.xml",
                   R"(<playlists><playlist name="Party">
                        <element name="Twirl.x" clusterName="Party.zcp" repeatTimes="25"/>
                      </playlist></playlists>)");
    StartGameAndChoose(folder, 0);
    Window window = WaitForCharacter();
    // The desktop popup lists the playlists first.
    Geometry g = GeometryOf(window);
    ClickAt(g.x + g.width / 2, g.y + g.height / 2, 3);
    ASSERT_TRUE(WaitUntil([&] { return FindMapped("GlimPopupMenu") != 0; })) << "no menu";
    Xdotool({"key", "--delay", "120", "Down", "Return"});
    ASSERT_TRUE(WaitUntil([&] {
        return folder.DebugLog().find("Twirl.x: Twirl.wav") != std::string::npos;
    })) << "the emo did not start\n"
        << folder.DebugLog();

    TrayMinMaxAll();
    ASSERT_TRUE(WaitUntil([&] { return FindAll("ZelmoObjectWindow").empty(); }));
    TrayMinMaxAll();
    WaitForCharacter();
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(game_->Running());
}

TEST_F(GameTest, ASecondStartHandsAFileToTheRunningGame) {
    GameFolder first("handover-first"), second("handover-second");
    StartGameAndChoose(first, 0);
    WaitForCharacter();
    std::string pack = first.path() + "Some Gear.zip";
    std::ofstream(pack) << "PK";
    auto sender = Start({second.path() + kProgram, pack});
    EXPECT_EQ(sender->Wait(30000), 0);
    EXPECT_NE(first.DebugLog().find("Install file request for a content pack: " + pack),
              std::string::npos);
}

}  // namespace

namespace {

TEST_F(GameTest, ArrowKeysWalkTheCharacterOnceItsWindowHasTheKeyboard) {
    GameFolder folder("walk");
    StartGameAndChoose(folder, 0);
    Window window = WaitForCharacter();
    Geometry before = GeometryOf(window);
    // Without the keyboard, a held key walks nothing.
    Xdotool({"keydown", "Left", "sleep", "1.5", "keyup", "Left"});
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(GeometryOf(window).x, before.x);
    // A click on the character gives its window the keyboard.
    ClickAt(before.x + before.width / 2, before.y + before.height / 2);
    EXPECT_TRUE(WaitUntil([&] {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display_, &focus, &revert);
        return focus == window;
    })) << "the click did not give the character the keyboard";
    // Held until the character has moved, however long a busy machine takes for that.
    Xdotool({"keydown", "Left"});
    EXPECT_TRUE(WaitUntil([&] { return GeometryOf(window).x < before.x; }))
        << "the character did not walk left";
    Xdotool({"keyup", "Left"});
}

}  // namespace

namespace {

TEST_F(GameTest, MinimizeAllFromTheDesktopPopupEndsTheRunAndTheTrayBringsItBack) {
    GameFolder folder("popup-minimize");
    StartGameAndChoose(folder, 0);
    Window window = WaitForCharacter();
    // "Minimize All" is ignored while the character is still fading in.
    std::this_thread::sleep_for(1500ms);
    Geometry g = GeometryOf(window);
    ClickAt(g.x + g.width / 2, g.y + g.height / 2, 3);
    std::this_thread::sleep_for(500ms);
    Xdotool({"key", "--delay", "120", "Up", "Up", "Return"});  // "Minimize All", before "Exit"
    EXPECT_TRUE(WaitUntil([&] { return FindAll("ZelmoObjectWindow").empty(); }));
    EXPECT_TRUE(game_->Running());
    TrayMinMaxAll();
    WaitForCharacter();
}

}  // namespace
