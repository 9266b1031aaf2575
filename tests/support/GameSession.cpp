#include "tests/support/GameSession.h"

// clang-format off
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
// clang-format on
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "engine/StringHelpers.h"
#include "platform/model/ModelCheck.h"
#include "tests/support/TestFiles.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return condition();
}

GameFolder::GameFolder(const std::string& name, const std::string& program) {
    static int counter = 0;
    path_ = ::testing::TempDir() + "glim-game-" + std::to_string(getpid()) + "-" + name + "-" +
            std::to_string(counter++) + "/";
    fs::remove_all(path_);
    fs::create_directories(path_);
    const std::string bin = GetExeDirectoryA();
    fs::copy_file(bin + program, path_ + program);
    for (const char* entry : {"libVnSDK.so", "Glimmerons", "Sound", "Resources",
                              "GlimmeronsCrashNotice", platform::kModelCheckProgram}) {
        if (!fs::exists(bin + entry)) continue;
        // The game writes into its data folder; sounds and effects it only reads.
        if (std::string(entry) == "Glimmerons")
            fs::copy(bin + entry, path_ + entry, fs::copy_options::recursive);
        else
            fs::create_symlink(bin + entry, path_ + entry);
    }
}

GameFolder::~GameFolder() {
    // The game may still be writing here (it ends after the test body, in TearDown): a
    // folder that fills while it is removed is tried again, and never ends the test run.
    std::error_code error;
    for (int attempt = 0; attempt < 5; ++attempt) {
        fs::remove_all(path_, error);
        if (!error) return;
        std::this_thread::sleep_for(200ms);
    }
}

std::string GameFolder::DebugLog() const { return ReadFileText(path_ + "debugLog.txt"); }

GameSessionTest::GameSessionTest(const std::string& screen) : screen_(screen) {}

void GameSessionTest::SetUp() {
    // Windows come and go while the test looks at them.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    std::vector<std::string> args;
    if (!screen_.empty()) args = {"-screen", "0", screen_ + "x24"};
    xvfb_ = std::make_unique<XvfbSession>(args);
    ASSERT_TRUE(xvfb_->ok());
    display_ = XOpenDisplay(xvfb_->display().c_str());
    ASSERT_NE(display_, nullptr);
    compositor_ = Start({"xcompmgr"});
    tray_ = Start({"trayer", "--edge", "top", "--align", "right", "--height", "24", "--widthtype",
                   "request"});
    Atom traySelection = XInternAtom(display_, "_NET_SYSTEM_TRAY_S0", False);
    ASSERT_TRUE(WaitUntil([&] { return XGetSelectionOwner(display_, traySelection) != 0; }));
}

void GameSessionTest::TearDown() {
    game_.reset();
    tray_.reset();
    compositor_.reset();
    if (display_) XCloseDisplay(display_);
    display_ = nullptr;
    xvfb_.reset();
}

std::unique_ptr<ChildProcess> GameSessionTest::Start(const std::vector<std::string>& argv,
                                                     std::vector<std::string> env) {
    env.push_back("DISPLAY=" + xvfb_->display());
    env.push_back("NO_AT_BRIDGE=1");
    auto child = std::make_unique<ChildProcess>(argv, env);
    EXPECT_TRUE(child->started()) << argv[0];
    return child;
}

std::vector<Window> GameSessionTest::FindAll(const std::string& className, Window from) {
    return FindAllMatching([&](const std::string& name) { return name == className; }, from);
}

std::vector<Window> GameSessionTest::FindAllMatching(
    const std::function<bool(const std::string&)>& classTest, Window from) {
    std::vector<Window> found;
    if (from == 0) from = DefaultRootWindow(display_);
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, from, &root, &parent, &children, &count)) return found;
    for (unsigned i = 0; i < count; ++i) {
        XClassHint hint{};
        if (XGetClassHint(display_, children[i], &hint)) {
            if (hint.res_class && classTest(hint.res_class)) found.push_back(children[i]);
            if (hint.res_name) XFree(hint.res_name);
            if (hint.res_class) XFree(hint.res_class);
        }
        auto below = FindAllMatching(classTest, children[i]);
        found.insert(found.end(), below.begin(), below.end());
    }
    if (children) XFree(children);
    return found;
}

Window GameSessionTest::InterfacePanel() {
    Window panel = 0;
    int largest = 0;
    for (Window window :
         FindAllMatching([](const std::string& name) { return name.rfind("GDI_AUTO_", 0) == 0; })) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, window, &attributes) ||
            attributes.map_state != IsViewable)
            continue;
        if (attributes.width * attributes.height > largest) {
            largest = attributes.width * attributes.height;
            panel = window;
        }
    }
    return panel;
}

Window GameSessionTest::FindMapped(const std::string& className) {
    for (Window window : FindAll(className)) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display_, window, &attributes) &&
            attributes.map_state == IsViewable) {
            return window;
        }
    }
    return 0;
}

Geometry GameSessionTest::GeometryOf(Window window) {
    Geometry g;
    if (window == 0) return g;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window, &attributes)) return g;
    Window child;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &g.x, &g.y, &child);
    g.width = attributes.width;
    g.height = attributes.height;
    return g;
}

int GameSessionTest::CountPixels(const Geometry& area,
                                 const std::function<bool(unsigned long)>& test) {
    Window root = DefaultRootWindow(display_);
    int screenWidth = DisplayWidth(display_, 0), screenHeight = DisplayHeight(display_, 0);
    int x0 = std::max(area.x, 0), y0 = std::max(area.y, 0);
    int x1 = std::min(area.x + area.width, screenWidth);
    int y1 = std::min(area.y + area.height, screenHeight);
    if (x1 <= x0 || y1 <= y0) return 0;
    XImage* image =
        XGetImage(display_, root, x0, y0, unsigned(x1 - x0), unsigned(y1 - y0), AllPlanes, ZPixmap);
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

unsigned long GameSessionTest::DesktopColour() {
    int height = DisplayHeight(display_, 0);
    XImage* corner =
        XGetImage(display_, DefaultRootWindow(display_), 0, height - 1, 1, 1, AllPlanes, ZPixmap);
    if (!corner) return 0;
    unsigned long desktop = XGetPixel(corner, 0, 0) & 0xFFFFFF;
    XDestroyImage(corner);
    return desktop;
}

std::vector<unsigned long> GameSessionTest::WindowPixels(Window window) {
    std::vector<unsigned long> pixels;
    const Geometry g = GeometryOf(window);
    XImage* image = XGetImage(display_, window, 0, 0, unsigned(g.width), unsigned(g.height),
                              AllPlanes, ZPixmap);
    if (!image) return pixels;
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) pixels.push_back(XGetPixel(image, x, y));
    XDestroyImage(image);
    return pixels;
}

int GameSessionTest::OwnAlpha(Window window) {
    unsigned long highest = 0;
    for (unsigned long pixel : WindowPixels(window)) highest = std::max(highest, pixel >> 24);
    return int(highest & 0xFF);
}

bool GameSessionTest::ShownInFull(Window window) {
    const Geometry g = GeometryOf(window);
    const std::vector<unsigned long> own = WindowPixels(window);
    if (own.size() != std::size_t(g.width) * std::size_t(g.height)) return false;
    const int x0 = std::max(g.x, 0), y0 = std::max(g.y, 0);
    const int x1 = std::min(g.x + g.width, DisplayWidth(display_, 0));
    const int y1 = std::min(g.y + g.height, DisplayHeight(display_, 0));
    if (x1 <= x0 || y1 <= y0) return false;
    XImage* screen = XGetImage(display_, DefaultRootWindow(display_), x0, y0, unsigned(x1 - x0),
                               unsigned(y1 - y0), AllPlanes, ZPixmap);
    if (!screen) return false;
    long opaque = 0, matching = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const unsigned long pixel =
                own[std::size_t(y - g.y) * std::size_t(g.width) + std::size_t(x - g.x)];
            if ((pixel >> 24) != 0xFF) continue;
            ++opaque;
            if ((XGetPixel(screen, x - x0, y - y0) & 0xFFFFFF) == (pixel & 0xFFFFFF)) ++matching;
        }
    }
    XDestroyImage(screen);
    // Another window (the character) may lie over a few of them.
    return opaque > 0 && matching * 10 >= opaque * 9;
}

void GameSessionTest::WaitForInterface() {
    EXPECT_TRUE(WaitUntil([&] {
        const Window panel = InterfacePanel();
        return panel != 0 && ShownInFull(panel);
    })) << "the interface never showed in full";
}

int GameSessionTest::PaintedPixels(const Geometry& area) {
    const unsigned long desktop = DesktopColour();
    return CountPixels(area, [desktop](unsigned long pixel) { return pixel != desktop; });
}

Colour GameSessionTest::CharacterColour(Window character) {
    Colour sum;
    int count = 0;
    const unsigned long desktop = DesktopColour();
    CountPixels(GeometryOf(character), [&](unsigned long pixel) {
        if (pixel == desktop) return false;
        sum.r += (pixel >> 16) & 0xFF;
        sum.g += (pixel >> 8) & 0xFF;
        sum.b += pixel & 0xFF;
        ++count;
        return true;
    });
    if (count > 0) sum = {sum.r / count, sum.g / count, sum.b / count};
    return sum;
}

double Colour::Distance(const Colour& o) const {
    return std::abs(r - o.r) + std::abs(g - o.g) + std::abs(b - o.b);
}

bool IsBalloonRed(unsigned long pixel) {
    const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return r > 120 && g * 100 < r * 42 && b * 100 > r * 38 && b * 100 < r * 60;
}

void GameSessionTest::Xdotool(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "xdotool");
    ChildProcess tool(arguments, {"DISPLAY=" + xvfb_->display()});
    ASSERT_EQ(tool.Wait(15000), 0);
}

void GameSessionTest::ClickAt(int x, int y, int button) {
    Xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", std::to_string(button)});
}

void GameSessionTest::MovePointer(int x, int y) {
    XTestFakeMotionEvent(display_, 0, x, y, CurrentTime);
    XFlush(display_);
}

void GameSessionTest::Button(bool down) {
    XTestFakeButtonEvent(display_, 1, down, CurrentTime);
    XFlush(display_);
}

void GameSessionTest::StartGameAndChoose(const GameFolder& folder, int row,
                                         const std::vector<std::string>& env) {
    game_ = Start({folder.path() + kGameProgram}, env);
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

Window GameSessionTest::WaitForCharacter() {
    Window window = 0;
    EXPECT_TRUE(WaitUntil([&] {
        window = FindMapped("ZelmoObjectWindow");
        return window != 0 && PaintedPixels(GeometryOf(window)) > 500;
    })) << "the character never appeared";
    return window;
}

Window GameSessionTest::TrayIcon() {
    Window icon = 0;
    EXPECT_TRUE(WaitUntil([&] { return (icon = FindMapped("TrayIconClass")) != 0; }));
    return icon;
}

void GameSessionTest::TrayMinMaxAll() {
    Xdotool({"mousemove", "--window", std::to_string(TrayIcon()), "6", "6", "click", "--repeat",
             "2", "--delay", "80", "1"});
}

void GameSessionTest::TrayMenu(const std::vector<std::string>& keys) {
    Xdotool({"mousemove", "--window", std::to_string(TrayIcon()), "6", "6", "click", "3"});
    // Once the menu shows it holds the keyboard.
    ASSERT_TRUE(WaitUntil([&] { return FindMapped("GlimPopupMenu") != 0; })) << "no menu";
    std::vector<std::string> command = {"key", "--delay", "120"};
    command.insert(command.end(), keys.begin(), keys.end());
    Xdotool(command);
}

void GameSessionTest::ExitFromTray() {
    TrayMenu({"Up", "Return"});  // "Exit" is the last item
    ASSERT_EQ(game_->Wait(30000), 0);
}

namespace {

constexpr char kCollidersSwitch[] = "GDI_20006";

}  // namespace

void GameSessionTest::ShowInGameTab(int tab) {
    Window toggle = 0;
    ASSERT_TRUE(WaitUntil([&] { return (toggle = FindMapped(kCollidersSwitch)) != 0; }));
    // A faint interface lets clicks through.
    WaitForInterface();
    const Geometry g = GeometryOf(toggle);
    ClickAt(g.x + 120 * tab + 57, g.y + 40 + 15);
    // The shown tab's name lies on yellow, the others' on blue.
    const Geometry name{g.x + 120 * tab + 20, g.y + 40 + 8, 75, 14};
    EXPECT_TRUE(WaitUntil([&] {
        return CountPixels(name, [](unsigned long pixel) {
                   const unsigned long r = (pixel >> 16) & 0xFF, green = (pixel >> 8) & 0xFF,
                                       b = pixel & 0xFF;
                   return r > 200 && green > 150 && b < 130;
               }) > name.width * name.height / 2;
    })) << "tab "
        << tab << " did not show";
}

std::vector<std::string> GameSessionTest::InGameRowPoint(int row) {
    Window toggle = 0;
    EXPECT_TRUE(WaitUntil([&] { return (toggle = FindMapped(kCollidersSwitch)) != 0; }));
    const Geometry g = GeometryOf(toggle);
    return {std::to_string(g.x + 36), std::to_string(g.y + 40 + 32 + 8 + 16 * row)};
}

void GameSessionTest::DoubleClickInGameRow(int row) {
    const std::vector<std::string> at = InGameRowPoint(row);
    Xdotool({"mousemove", at[0], at[1], "click", "--repeat", "2", "--delay", "80", "1"});
}
