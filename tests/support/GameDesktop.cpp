/*
 * Runs the game in a private folder on its own Xvfb display and drives it through Xlib, XTEST and
 * xdotool. Open comes first, because the other calls use the display and the X server without
 * testing for them; StartGameAndChoose then sets the game process that ExitFromTray waits for.
 * Windows are found by class name and turned into rectangles on the root window, and the pixels in
 * those rectangles tell what really shows. Steps that depend on the game poll with WaitUntil, and
 * failing steps leave their reason through Fail.
 */
#include "tests/support/GameDesktop.h"

// clang-format off
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>
// clang-format on
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "engine/StringHelpers.h"
#include "platform/model/ModelCheck.h"
#include "tests/support/TestFiles.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The condition is tested once more after the deadline, so a change during the last sleep still
// counts and a timeout of 0 still tests once. Time is checked only between calls, so a slow
// condition can overrun the limit.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return condition();
}

GameFolder::GameFolder(const std::string& name, const std::string& program) {
    // The process id keeps parallel test runs apart and the counter keeps folders within one
    // process apart: in process 4100 the second folder, named "tray", ends in
    // "glim-game-4100-tray-1/".
    static int counter = 0;
    path_ = TemporaryFolder() + "glim-game-" + std::to_string(getpid()) + "-" + name + "-" +
            std::to_string(counter++) + "/";
    // Process ids come round again, so a folder left by an earlier run may have this very name.
    fs::remove_all(path_);
    fs::create_directories(path_);
    const std::string bin = GetExeDirectoryA();
    // A missing program throws here, while the entries below are skipped when the build has not
    // made them.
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
    // The overload with an error code reports failure without throwing out of the destructor.
    // After five attempts, about a second of waiting in all, the folder is left where it is.
    for (int attempt = 0; attempt < 5; ++attempt) {
        fs::remove_all(path_, error);
        if (!error) return;
        std::this_thread::sleep_for(200ms);
    }
}

std::string GameFolder::DebugLog() const { return ReadFileText(path_ + "debugLog.txt"); }

GameDesktop::GameDesktop(const std::string& screen) : screen_(screen) {}

GameDesktop::~GameDesktop() { Close(); }

// Returns false so that a caller can record the reason and leave in one statement. A later success
// does not clear the reason, so it means something only right after a failed call.
bool GameDesktop::Fail(const std::string& why) {
    failure_ = why;
    return false;
}

// Xlib's default error handler ends the process; the one set here, which holds for the whole
// process, lets a call on a vanished window return a failure instead. When a step fails, whatever
// was started before it keeps running until Close.
bool GameDesktop::Open() {
    // Windows come and go while they are looked at.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    std::vector<std::string> args;
    // Adds the colour depth: "1280x1024" becomes "1280x1024x24".
    if (!screen_.empty()) args = {"-screen", "0", screen_ + "x24"};
    xvfb_ = std::make_unique<XvfbSession>(args);
    if (!xvfb_->ok()) return Fail("Xvfb did not start");
    display_ = XOpenDisplay(xvfb_->display().c_str());
    if (display_ == nullptr) return Fail("cannot open " + xvfb_->display());
    compositor_ = Start({"xcompmgr"});
    tray_ = Start({"trayer", "--edge", "top", "--align", "right", "--height", "24", "--widthtype",
                   "request"});
    if (!compositor_->started() || !tray_->started()) return Fail("xcompmgr or trayer missing");
    Atom traySelection = XInternAtom(display_, "_NET_SYSTEM_TRAY_S0", False);
    // A started process is not yet a working tray; owning the selection is what shows that it
    // accepts icons.
    if (!WaitUntil([&] { return XGetSelectionOwner(display_, traySelection) != 0; }))
        return Fail("the tray never took its selection");
    return true;
}

// Clients go before the server they are connected to. Each member is left null, so the destructor
// may call this again after an explicit Close.
void GameDesktop::Close() {
    game_.reset();
    tray_.reset();
    compositor_.reset();
    if (display_) XCloseDisplay(display_);
    display_ = nullptr;
    xvfb_.reset();
}

// The game, the tray and the compositor objects remain for Close to end. Start and Xdotool must
// not be called after this, since both read the display's name from the X server object released
// here.
void GameDesktop::KillXServer() {
    if (display_) XCloseDisplay(display_);
    display_ = nullptr;
    xvfb_.reset();
}

// NO_AT_BRIDGE keeps GTK programs from looking for an accessibility bus, which a bare Xvfb session
// need not have.
std::unique_ptr<ChildProcess> GameDesktop::Start(const std::vector<std::string>& argv,
                                                 std::vector<std::string> env) {
    env.push_back("DISPLAY=" + xvfb_->display());
    env.push_back("NO_AT_BRIDGE=1");
    return std::make_unique<ChildProcess>(argv, env);
}

std::vector<Window> GameDesktop::FindAll(const std::string& className, Window from) {
    return FindAllMatching([&](const std::string& name) { return name == className; }, from);
}

// Walks the window tree recursively, listing a matching window before its descendants. The
// starting window itself is not tested, only what lies below it.
std::vector<Window> GameDesktop::FindAllMatching(
    const std::function<bool(const std::string&)>& classTest, Window from) {
    std::vector<Window> found;
    if (from == 0) from = DefaultRootWindow(display_);
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    // A window that vanished since its parent was listed fails here and simply adds nothing.
    if (!XQueryTree(display_, from, &root, &parent, &children, &count)) return found;
    for (unsigned i = 0; i < count; ++i) {
        XClassHint hint{};
        // Xlib allocates both strings of the hint, so both are freed whether or not the class
        // matches.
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

Window GameDesktop::InterfacePanel() {
    Window panel = 0;
    int largest = 0;
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test: "GDI_AUTO_7" passes, "GDI_20017" does not.
    for (Window window :
         FindAllMatching([](const std::string& name) { return name.rfind("GDI_AUTO_", 0) == 0; })) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, window, &attributes) ||
            attributes.map_state != IsViewable)
            continue;
        // The strict comparison keeps the first of two equally large windows and never picks one
        // without area.
        if (attributes.width * attributes.height > largest) {
            largest = attributes.width * attributes.height;
            panel = window;
        }
    }
    return panel;
}

// Gives the first match in tree order. IsViewable also requires every ancestor to be mapped, so a
// mapped window inside an unmapped parent is not found.
Window GameDesktop::FindMapped(const std::string& className) {
    for (Window window : FindAll(className)) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display_, window, &attributes) &&
            attributes.map_state == IsViewable) {
            return window;
        }
    }
    return 0;
}

bool GameDesktop::IsMapped(Window window) {
    XWindowAttributes attributes;
    return window != 0 && XGetWindowAttributes(display_, window, &attributes) &&
           attributes.map_state == IsViewable;
}

// Gives all zeros for window 0 or a window that is gone, and CountPixels then counts nothing.
Geometry GameDesktop::GeometryOf(Window window) {
    Geometry g;
    if (window == 0) return g;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window, &attributes)) return g;
    Window child;
    // The attributes hold a position relative to the parent, which is wrong on the screen for an
    // embedded window such as a tray icon, so the window's own corner is translated to root
    // coordinates.
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &g.x, &g.y, &child);
    g.width = attributes.width;
    g.height = attributes.height;
    return g;
}

int GameDesktop::CountPixels(const Geometry& area, const std::function<bool(unsigned long)>& test) {
    Window root = DefaultRootWindow(display_);
    int screenWidth = DisplayWidth(display_, 0), screenHeight = DisplayHeight(display_, 0);
    // XGetImage fails for a rectangle that reaches outside the screen, so the area is clipped
    // first: x -10 with width 100 reads columns 0 to 89.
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
            // The mask leaves red, green and blue, so the test sees 0xRRGGBB.
            if (test(XGetPixel(image, x, y) & 0xFFFFFF)) ++count;
        }
    }
    XDestroyImage(image);
    return count;
}

unsigned long GameDesktop::DesktopColour() {
    int height = DisplayHeight(display_, 0);
    XImage* corner =
        XGetImage(display_, DefaultRootWindow(display_), 0, height - 1, 1, 1, AllPlanes, ZPixmap);
    // An unreadable corner gives the same value as a black desktop.
    if (!corner) return 0;
    unsigned long desktop = XGetPixel(corner, 0, 0) & 0xFFFFFF;
    XDestroyImage(corner);
    return desktop;
}

// Pixels are kept unmasked, unlike in CountPixels, because OwnAlpha needs the byte above the
// colour.
std::vector<unsigned long> GameDesktop::WindowPixels(Window window) {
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

int GameDesktop::OwnAlpha(Window window) {
    unsigned long highest = 0;
    // The top byte of a 32-bit pixel is its alpha: 0x80402010 gives 0x80, which is 128.
    for (unsigned long pixel : WindowPixels(window)) highest = std::max(highest, pixel >> 24);
    return int(highest & 0xFF);
}

// Compares the window's own picture with the composited screen over the part of the window that
// lies on the screen.
bool GameDesktop::ShownInFull(Window window) {
    const Geometry g = GeometryOf(window);
    const int x0 = std::max(g.x, 0), y0 = std::max(g.y, 0);
    const int x1 = std::min(g.x + g.width, DisplayWidth(display_, 0));
    const int y1 = std::min(g.y + g.height, DisplayHeight(display_, 0));
    if (x1 <= x0 || y1 <= y0) return false;
    // Both pictures are taken one right after the other and compared afterwards: a character
    // that moves between the two looks differs from itself, and a slow comparison (the
    // sanitized build's) between them would let it move.
    XImage* own = XGetImage(display_, window, 0, 0, unsigned(g.width), unsigned(g.height),
                            AllPlanes, ZPixmap);
    XImage* screen = XGetImage(display_, DefaultRootWindow(display_), x0, y0, unsigned(x1 - x0),
                               unsigned(y1 - y0), AllPlanes, ZPixmap);
    // At least nine in ten opaque pixels must match: 1000 opaque ones need 900. When either
    // picture could not be taken the loop does not run, opaque stays 0 and the answer is false.
    long opaque = 0, matching = 0;
    for (int y = y0; own && screen && y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            // The two pictures have different origins, the window's corner and the clipped corner.
            // For a window at x -5, screen column 0 is column 5 of its own picture and column 0 of
            // the screen's.
            const unsigned long pixel = XGetPixel(own, x - g.x, y - g.y);
            // The compositor blends a translucent pixel with what lies below, so its colour on the
            // screen cannot be compared.
            if ((pixel >> 24) != 0xFF) continue;
            ++opaque;
            if ((XGetPixel(screen, x - x0, y - y0) & 0xFFFFFF) == (pixel & 0xFFFFFF)) ++matching;
        }
    }
    if (own) XDestroyImage(own);
    if (screen) XDestroyImage(screen);
    // Another window (the character) may lie over a few of them.
    return opaque > 0 && matching * 10 >= opaque * 9;
}

bool GameDesktop::WaitForInterface() {
    // The panel is looked up again at each poll, since the game may replace the window while
    // waiting.
    if (WaitUntil([&] {
            const Window panel = InterfacePanel();
            return panel != 0 && ShownInFull(panel);
        }))
        return true;
    return Fail("the interface never showed in full");
}

// A painted pixel that happens to have the desktop's exact colour is not counted.
int GameDesktop::PaintedPixels(const Geometry& area) {
    const unsigned long desktop = DesktopColour();
    return CountPixels(area, [desktop](unsigned long pixel) { return pixel != desktop; });
}

Colour GameDesktop::CharacterColour(Window character) {
    Colour sum;
    int count = 0;
    const unsigned long desktop = DesktopColour();
    // CountPixels serves only as the loop here: the test adds up the channels as a side effect and
    // its count is ignored. Another window lying over the character's rectangle is averaged in
    // too.
    CountPixels(GeometryOf(character), [&](unsigned long pixel) {
        if (pixel == desktop) return false;
        sum.r += (pixel >> 16) & 0xFF;
        sum.g += (pixel >> 8) & 0xFF;
        sum.b += pixel & 0xFF;
        ++count;
        return true;
    });
    // With nothing painted the colour stays black, and the division by zero is avoided.
    if (count > 0) sum = {sum.r / count, sum.g / count, sum.b / count};
    return sum;
}

// The sum of the three channel differences, from 0 to 765 for channels of 0 to 255: (200, 100, 50)
// and (190, 110, 50) are 20 apart.
double Colour::Distance(const Colour& o) const {
    return std::abs(r - o.r) + std::abs(g - o.g) + std::abs(b - o.b);
}

std::string TemporaryFolder() {
    const char* folder = std::getenv("TEST_TMPDIR");
    if (folder == nullptr || *folder == 0) return "/tmp/";
    std::string path = folder;
    if (path.back() != '/') path += '/';
    return path;
}

// Green and blue are judged as percentages of red, so lighter and darker shades of the same hue
// pass. Red 200 needs green below 84 and blue between 76 and 120, so (200, 60, 90) passes.
bool IsBalloonRed(unsigned long pixel) {
    const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return r > 120 && g * 100 < r * 42 && b * 100 > r * 38 && b * 100 < r * 60;
}

bool GameDesktop::Xdotool(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "xdotool");
    ChildProcess tool(arguments, {"DISPLAY=" + xvfb_->display()});
    // Waits for the tool to end, so its input has been sent by the time the caller goes on.
    const int status = tool.Wait(15000);
    if (status == 0) return true;
    std::string command;
    for (const std::string& argument : arguments) command += " " + argument;
    return Fail("xdotool ended with " + std::to_string(status) + ":" + command);
}

bool GameDesktop::ClickAt(int x, int y, int button) {
    return Xdotool(
        {"mousemove", std::to_string(x), std::to_string(y), "click", std::to_string(button)});
}

// XTEST's last argument is a delay rather than a time stamp; CurrentTime is 0, so the event is not
// held back. Without the flush the request could sit in Xlib's buffer until some later call sends
// it.
void GameDesktop::MovePointer(int x, int y) {
    XTestFakeMotionEvent(display_, 0, x, y, CurrentTime);
    XFlush(display_);
}

// Press and release are separate calls, so MovePointer between them makes a drag; each press needs
// its release.
void GameDesktop::Button(bool down) {
    XTestFakeButtonEvent(display_, 1, down, CurrentTime);
    XFlush(display_);
}

// Follows the game's start in order: intro, select screen, list fully shown, row, choose button.
// True means that the clicks were sent; WaitForCharacter tells whether the character came.
bool GameDesktop::StartGameAndChoose(const GameFolder& folder, int row,
                                     const std::vector<std::string>& env) {
    game_ = Start({folder.path() + kGameProgram}, env);
    if (!game_->started()) return Fail("the game did not start");
    if (!WaitUntil([&] { return FindMapped("GDI_20021") != 0; })) return Fail("no intro");
    if (!WaitUntil([&] { return FindMapped("GDI_20017") != 0; })) return Fail("no select");
    Geometry list = GeometryOf(FindMapped("GDI_20017"));
    // The screen fades in; clicks reach it once it is fully shown (its list is white).
    if (!WaitUntil([&] {
            return CountPixels(list, [](unsigned long pixel) { return pixel == 0xFFFFFF; }) >
                   list.width * list.height / 2;
        }))
        return Fail("the select screen never showed its list");
    // Rows are 16 pixels high and the click lands 8 pixels into one: row 2 is hit 40 pixels below
    // the list's top.
    if (!ClickAt(list.x + 20, list.y + 8 + 16 * row)) return false;
    Geometry choose = GeometryOf(FindMapped("GDI_20018"));
    return ClickAt(choose.x + choose.width / 2, choose.y + choose.height / 2);
}

bool GameDesktop::WaitForCharacter(Window* window, int timeoutMs) {
    *window = 0;
    // A mapped window may still be empty, so more than 500 painted pixels are asked for as well.
    // The window is looked up at each poll, and the last result stays with the caller even on
    // failure.
    if (WaitUntil(
            [&] {
                *window = FindMapped("ZelmoObjectWindow");
                return *window != 0 && PaintedPixels(GeometryOf(*window)) > 500;
            },
            timeoutMs))
        return true;
    return Fail("the character never appeared");
}

Window GameDesktop::TrayIcon() {
    Window icon = 0;
    // The condition stores what it finds, so the wait's own result is not needed: after a timeout
    // icon is 0.
    WaitUntil([&] { return (icon = FindMapped("TrayIconClass")) != 0; });
    return icon;
}

// The point is relative to the icon's window, and the 80 ms between the clicks lets them count as
// one double click. True means that xdotool ran, not that the game has reacted.
bool GameDesktop::TrayMinMaxAll() {
    const Window icon = TrayIcon();
    if (icon == 0) return Fail("no tray icon");
    return Xdotool({"mousemove", "--window", std::to_string(icon), "6", "6", "click", "--repeat",
                    "2", "--delay", "80", "1"});
}

// Keys are xdotool key names, sent in order with 120 ms between them so that the menu can follow
// each one.
bool GameDesktop::TrayMenu(const std::vector<std::string>& keys) {
    const Window icon = TrayIcon();
    if (icon == 0) return Fail("no tray icon");
    if (!Xdotool({"mousemove", "--window", std::to_string(icon), "6", "6", "click", "3"}))
        return false;
    // Once the menu shows it holds the keyboard.
    if (!WaitUntil([&] { return FindMapped("GlimPopupMenu") != 0; })) return Fail("no menu");
    std::vector<std::string> command = {"key", "--delay", "120"};
    command.insert(command.end(), keys.begin(), keys.end());
    return Xdotool(command);
}

bool GameDesktop::ExitFromTray(int timeoutMs) {
    if (!TrayMenu({"Up", "Return"})) return false;  // "Exit" is the last item
    // A negative status stands for a game still running at the timeout, which gets its own
    // message. The game must have been started by StartGameAndChoose.
    const int status = game_->Wait(timeoutMs);
    if (status == 0) return true;
    return Fail(status < 0 ? "the game did not end after Exit"
                           : "the game ended with " + std::to_string(status) + " after Exit");
}

namespace {

// The window from whose corner the tabs and rows of the list are measured; moving it in the layout
// without the list breaks the offsets below.
constexpr char kCollidersSwitch[] = "GDI_20006";

}  // namespace

bool GameDesktop::ShowInGameTab(int tab) {
    Window toggle = 0;
    if (!WaitUntil([&] { return (toggle = FindMapped(kCollidersSwitch)) != 0; }))
        return Fail("no interface panel");
    // A faint interface lets clicks through.
    if (!WaitForInterface()) return false;
    const Geometry g = GeometryOf(toggle);
    // Tabs are 120 pixels apart and start 40 pixels below the switch's top. Tab 1 is clicked 177
    // pixels right of and 55 below the switch's corner.
    if (!ClickAt(g.x + 120 * tab + 57, g.y + 40 + 15)) return false;
    // The shown tab's name lies on yellow, the others' on blue.
    const Geometry name{g.x + 120 * tab + 20, g.y + 40 + 8, 75, 14};
    // The name's rectangle has 75 x 14 = 1050 pixels, so more than 525 must be yellow; the rest
    // leaves room for the letters.
    if (WaitUntil([&] {
            return CountPixels(name, [](unsigned long pixel) {
                       const unsigned long r = (pixel >> 16) & 0xFF, green = (pixel >> 8) & 0xFF,
                                           b = pixel & 0xFF;
                       return r > 200 && green > 150 && b < 130;
                   }) > name.width * name.height / 2;
        }))
        return true;
    return Fail("tab " + std::to_string(tab) + " did not show");
}

// Rows start 72 pixels below the switch's top and are 16 high, with the point 8 into the row: row
// 3 lies 128 below. Whether the list has such a row is not checked.
std::vector<std::string> GameDesktop::InGameRowPoint(int row) {
    Window toggle = 0;
    if (!WaitUntil([&] { return (toggle = FindMapped(kCollidersSwitch)) != 0; })) {
        Fail("no interface panel");
        return {};
    }
    const Geometry g = GeometryOf(toggle);
    return {std::to_string(g.x + 36), std::to_string(g.y + 40 + 32 + 8 + 16 * row)};
}

bool GameDesktop::DoubleClickInGameRow(int row) {
    const std::vector<std::string> at = InGameRowPoint(row);
    if (at.empty()) return false;
    return Xdotool({"mousemove", at[0], at[1], "click", "--repeat", "2", "--delay", "80", "1"});
}

// Finds or makes the mode, enlarges the screen if needed, switches the CRTC, then cuts the screen
// to size. The order matters because the area a CRTC shows must lie within the screen at each
// step.
bool GameDesktop::SetScreenSize(int width, int height) {
    const Window root = DefaultRootWindow(display_);
    XRRScreenResources* resources = XRRGetScreenResources(display_, root);
    if (!resources || resources->ncrtc < 1 || resources->noutput < 1) {
        if (resources) XRRFreeScreenResources(resources);
        return Fail("no RandR output");
    }
    // A mode of that size made before is used again.
    std::string name = std::to_string(width) + "x" + std::to_string(height);
    RRMode id = 0;
    for (int i = 0; i < resources->nmode; ++i) {
        if (resources->modes[i].width == unsigned(width) &&
            resources->modes[i].height == unsigned(height))
            id = resources->modes[i].id;
    }
    if (id == 0) {
        XRRModeInfo mode;
        std::memset(&mode, 0, sizeof mode);
        mode.width = static_cast<unsigned>(width);
        mode.height = static_cast<unsigned>(height);
        mode.hTotal = mode.width;
        mode.vTotal = mode.height;
        // The refresh rate is the dot clock divided by the total pixels, and no blanking is added,
        // so this gives 60 Hz: 800 x 600 needs 28,800,000.
        mode.dotClock = 60ul * mode.width * mode.height;
        mode.name = name.data();
        mode.nameLength = static_cast<unsigned>(name.size());
        id = XRRCreateMode(display_, root, &mode);
        // A CRTC can show a mode on an output only after the mode has been added to that output.
        XRRAddOutputMode(display_, resources->outputs[0], id);
    }
    int eventBase = 0, errorBase = 0;
    XRRQueryExtension(display_, &eventBase, &errorBase);
    // Selected before the change is made, so that its event cannot be missed.
    XRRSelectInput(display_, root, RRScreenChangeNotifyMask);
    // A screen that grows is made larger before its CRTC shows the larger mode.
    const int oldWidth = DisplayWidth(display_, 0), oldHeight = DisplayHeight(display_, 0);
    if (width > oldWidth || height > oldHeight) {
        // Each side takes the larger value: going from 1024 x 768 to 800 x 1000 passes through
        // 1024 x 1000.
        const int w = std::max(width, oldWidth), h = std::max(height, oldHeight);
        // The last two arguments are millimetres; four pixels to each is about 102 dots per inch.
        XRRSetScreenSize(display_, root, w, h, w / 4, h / 4);
        XSync(display_, False);
    }
    const Status shown = XRRSetCrtcConfig(display_, resources, resources->crtcs[0], CurrentTime, 0,
                                          0, id, RR_Rotate_0, resources->outputs, 1);
    XRRFreeScreenResources(resources);
    if (shown != RRSetConfigSuccess) return Fail("the CRTC did not take " + name);
    // Only now may the screen shrink, since the CRTC no longer shows the larger mode.
    XRRSetScreenSize(display_, root, width, height, width / 4, height / 4);
    // Our own connection learns the new size from the change's event.
    if (WaitUntil(
            [&] {
                // DisplayWidth and DisplayHeight read Xlib's local copy, which changes only when
                // the event is handed to XRRUpdateConfiguration. Other events waiting on this
                // connection are dropped here.
                while (XPending(display_) > 0) {
                    XEvent event;
                    XNextEvent(display_, &event);
                    if (event.type == eventBase + RRScreenChangeNotify)
                        XRRUpdateConfiguration(&event);
                }
                return DisplayWidth(display_, 0) == width && DisplayHeight(display_, 0) == height;
            },
            5000))
        return true;
    return Fail("the screen did not become " + name);
}
