/*
 * Drives a running game on an X11 desktop with randomly chosen user input and reports what goes
 * wrong. Begin starts the game and picks a character; each Step then draws one weighted action,
 * performs it and clears away menus or boxes it left behind. An action returns an empty string
 * when nothing was breached, which includes being skipped, and otherwise the text of the breach.
 * The actions written out here draw their random numbers before they look at the desktop, so what
 * happens to be on the screen does not change how many numbers are used up. Windows are found by
 * name and clicked at positions computed from their geometry.
 */
#include "tools/soak/SoakActions.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "tests/support/NotificationDaemon.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WaveWriter.h"

namespace fs = std::filesystem;

namespace {

// The interface elements' windows are named after their actions (interface/GdiAction.h).
constexpr int kCloseButton = 20000;
constexpr int kMinimizeUi = 20001;
constexpr int kMinimizeAll = 20003;
// ListReachable spells this window's name out as "GDI_20006" and measures the tabs and rows from
// it, so the number has to change in both places.
constexpr int kCollidersToggle = 20006;
constexpr int kAntigravity = 20009;
constexpr int kGravity = 20010;
constexpr int kSound = 20011;
constexpr int kToggleGravity = 20012;
constexpr int kToggleMute = 20013;
constexpr int kResetCharacter = 20019;
// The screen sizes the game tests use; the server starts at the largest.
const int kScreenSizes[][2] = {{1920, 1080}, {1280, 1024}, {1024, 768}};

// Builds the window name that FindMapped looks for: 20006 gives "GDI_20006".
std::string Name(int action) { return "GDI_" + std::to_string(action); }

}  // namespace

// slowness stretches the time limits, not the pauses that belong to an action: at 2.0 the
// management window's 60000 ms become 120000, while a drawn delay of 300 ms stays 300. The staging
// and game folder paths are joined to file names without a separator, so both must end in one.
SoakPlayer::SoakPlayer(GameDesktop& desktop, const GameFolder& folder, SoakRandom& random,
                       SoakRecord& record, SoakChecks& checks, const std::string& staging,
                       NotificationDaemon& notifications, double slowness)
    : desktop_(desktop),
      folder_(folder),
      random_(random),
      record_(record),
      checks_(checks),
      staging_(staging),
      notifications_(notifications),
      busAddress_(notifications.busAddress()),
      slowness_(slowness),
      manager_(desktop, int(60000 * slowness)),
      menus_(desktop, int(kMenuMs * slowness)) {
    // The files handed over by second launches: a pack of each character as the build made
    // it, a damaged copy, bytes that are no pack, a playlist file and a damaged one.
    const std::string data = folder_.path() + "Glimmerons/";
    for (const char* character : kCharacterNames) {
        const std::string pack = data + character + "/Clusters/" + character + " Skins.zcp";
        const std::string good = staging_ + character + " Gift.zcp";
        std::error_code error;
        // overwrite_existing lets a staging folder that still holds the files of an earlier run be
        // used again.
        fs::copy_file(pack, good, fs::copy_options::overwrite_existing, error);
        std::string bytes = ReadFileText(pack);
        // Keeps the first half of the pack, so 1001 bytes become 500: the beginning is genuine and
        // the end is missing.
        bytes.resize(bytes.size() / 2);
        WriteFileBytes(staging_ + character + " Broken.zcp", bytes);
    }
    // HandOver refers to these files by the same names, so a renamed file must be renamed there
    // too.
    WriteFileBytes(staging_ + "notes.zcp", "These are notes, not a pack.\n");
    WriteFileBytes(staging_ + "Soak Dance.emo",
                   "<playlists><playlist name=\"Soak Dance\">"
                   "<element name=\"wave\" clusterName=\"\"/>"
                   "<element name=\"dance\" clusterName=\"\"/></playlist></playlists>\n");
    // The text stops inside an attribute value, so it is not well-formed XML.
    WriteFileBytes(staging_ + "broken.emo", "<playlists><playlist name=\"Bro");
}

// Records the reason and returns the empty string that Step reads as "no breach", so an action can
// leave with "return Skipped(...)". An action that could not be tried is therefore not a failure.
std::string SoakPlayer::Skipped(const std::string& why) {
    record_.Skip(why);
    return "";
}

// The far edges are exclusive: on a screen 1024 wide, x = 1023 is inside and 1024 is not.
// DisplayWidth and DisplayHeight read the values Xlib holds for the connection; they do not ask
// the server.
bool SoakPlayer::OnScreen(int x, int y) {
    return x >= 0 && y >= 0 && x < DisplayWidth(desktop_.display_, 0) &&
           y < DisplayHeight(desktop_.display_, 0);
}

// Tells whether both points a list action needs, the tab's name and the row, lie on the screen.
// They are offsets from the colliders button: tab 1 and row 4 give (x + 177, y + 55) and (x + 36,
// y + 144). It does not look for other windows lying over them.
bool SoakPlayer::ListReachable(int tab, int row) {
    const Window toggle = desktop_.FindMapped("GDI_20006");
    if (toggle == 0) return false;
    const Geometry g = desktop_.GeometryOf(toggle);
    // The tab's name (see GameDesktop::ShowInGameTab) and the row's text (InGameRowPoint).
    return OnScreen(g.x + 120 * tab + 57, g.y + 55) && OnScreen(g.x + 36, g.y + 80 + 16 * row);
}

// Has to succeed before the first Step, since the actions work on the game started here. The drawn
// row serves both as the line chosen on the select screen and as the index into kCharacterNames,
// so the two must keep the same order.
std::string SoakPlayer::Begin() {
    const int row = random_.Index(3);
    record_.Begin("select-character", kCharacterNames[row]);
    // The game plays its sounds into a file: a sound device on any machine.
    std::vector<std::string> env =
        WaveWriterEnvironment(folder_.path(), folder_.path() + "played.wav");
    // HandOver gives its second launch the same address, which puts both processes on one session
    // bus.
    env.push_back("DBUS_SESSION_BUS_ADDRESS=" + busAddress_);
    if (!desktop_.StartGameAndChoose(folder_, row, env)) return "start: " + desktop_.failure();
    return checks_.CharacterShown("the choice on the select screen");
}

// Runs one action and returns its breach, or an empty string. When the action and the clean-up
// both report something, the action's text wins, because it came first.
std::string SoakPlayer::Step() {
    using Action = std::string (SoakPlayer::*)();
    // One line of the action table: the name written to the record, the relative weight and the
    // method to run. The weights add up to 80, so "drag" with 9 stands for about 11 in 100 steps;
    // adding a line lowers the share of the others.
    struct Entry {
        const char* kind;
        int weight;
        Action perform;
    };
    static const Entry kActions[] = {
        {"number-key", 8, &SoakPlayer::NumberKey},
        {"arrow-walk", 6, &SoakPlayer::ArrowWalk},
        {"speed-keys", 2, &SoakPlayer::SpeedKeys},
        {"next-key", 2, &SoakPlayer::NextKey},
        {"menu-key", 1, &SoakPlayer::MenuKey},
        {"drag", 9, &SoakPlayer::Drag},
        {"kick", 3, &SoakPlayer::Kick},
        {"grab-in-recovery", 3, &SoakPlayer::GrabDuringRecovery},
        {"wheel", 2, &SoakPlayer::Wheel},
        {"popup-menu", 5, &SoakPlayer::PopupMenu},
        {"panel-button", 4, &SoakPlayer::PanelButton},
        {"panel-hide", 2, &SoakPlayer::PanelHide},
        {"slider", 3, &SoakPlayer::Slider},
        {"tab-rows", 4, &SoakPlayer::TabRows},
        {"tab-row-menu", 1, &SoakPlayer::TabRowMenu},
        {"panel-drag", 2, &SoakPlayer::PanelDrag},
        {"manage", 1, &SoakPlayer::Manage},
        {"manage-rename", 1, &SoakPlayer::ManageRename},
        {"manage-folder", 1, &SoakPlayer::ManageFolder},
        {"manage-drag", 1, &SoakPlayer::ManageDrag},
        {"manage-delete", 1, &SoakPlayer::ManageDelete},
        {"playlist-create", 1, &SoakPlayer::PlaylistCreate},
        {"playlist-add", 1, &SoakPlayer::PlaylistAdd},
        {"playlist-reorder", 1, &SoakPlayer::PlaylistReorder},
        {"playlist-loops", 1, &SoakPlayer::PlaylistLoops},
        {"playlist-shuffle", 1, &SoakPlayer::PlaylistShuffle},
        {"playlist-play", 1, &SoakPlayer::PlaylistPlay},
        {"playlist-export-import", 1, &SoakPlayer::PlaylistExportImport},
        {"install-dialog", 2, &SoakPlayer::InstallDialog},
        {"tray-minmax-all", 2, &SoakPlayer::TrayMinMaxAll},
        {"tray-minmax-ui", 2, &SoakPlayer::TrayMinMaxUi},
        {"tray-sound", 1, &SoakPlayer::TraySound},
        {"tray-switch", 1, &SoakPlayer::TraySwitch},
        {"hand-over", 2, &SoakPlayer::HandOver},
        {"screen-size", 1, &SoakPlayer::ScreenSize},
    };
    std::vector<int> weights;
    // The weights are copied in table order, because the index that Weighted returns is used on
    // kActions directly.
    for (const Entry& entry : kActions) weights.push_back(entry.weight);
    const Entry& chosen = kActions[random_.Weighted(weights)];
    record_.Begin(chosen.kind, "");
    std::string breach = (this->*chosen.perform)();
    // Runs even after a breach: a menu or box that keeps the keyboard would swallow the keys of
    // the next action.
    const std::string leftover = CloseLeftovers();
    return breach.empty() ? leftover : breach;
}

// Finds a screen point on the drawn part of the character by reading the window's pixels and
// picking one of the visible ones; where, from 0 to 1, says how far along the list. The point
// comes back not found when the window is missing, cannot be read or has no usable pixel. The
// character may move afterwards, so callers ask just before they click.
SoakPlayer::Point SoakPlayer::OnCharacter(double where) {
    Point point;
    const Window window = desktop_.FindMapped("ZelmoObjectWindow");
    if (window == 0) return point;
    XWindowAttributes attributes;
    // The alpha test below reads the top byte of a pixel, which holds alpha only in a 32-bit deep
    // window.
    if (!XGetWindowAttributes(desktop_.display_, window, &attributes) || attributes.depth != 32)
        return point;
    const Geometry g = desktop_.GeometryOf(window);
    // Not where the panel lies over the character: its close button would end the game, its
    // other buttons have actions of their own.
    Geometry panel;
    if (desktop_.FindMapped(Name(kCloseButton)) != 0)
        panel = desktop_.GeometryOf(desktop_.InterfacePanel());
    const int screenWidth = DisplayWidth(desktop_.display_, 0);
    const int screenHeight = DisplayHeight(desktop_.display_, 0);
    XImage* image = XGetImage(desktop_.display_, window, 0, 0, unsigned(g.width),
                              unsigned(g.height), AllPlanes, ZPixmap);
    if (image == nullptr) return point;
    std::vector<std::pair<int, int>> drawn;
    for (int y = 0; y < g.height; ++y) {
        for (int x = 0; x < g.width; ++x) {
            // A pixel counts as drawn from about half opacity: alpha 0x7F is passed over, 0x80 is
            // kept.
            if ((XGetPixel(image, x, y) >> 24) < 0x80) continue;
            const int sx = g.x + x, sy = g.y + y;
            if (sx < 0 || sy < 0 || sx >= screenWidth || sy >= screenHeight) continue;
            // The panel's rectangle is half open: at x = 100 with a width of 200 it rules out the
            // columns 100 to 299.
            if (sx >= panel.x && sx < panel.x + panel.width && sy >= panel.y &&
                sy < panel.y + panel.height)
                continue;
            drawn.emplace_back(sx, sy);
        }
    }
    XDestroyImage(image);
    if (drawn.empty()) return point;
    // Of 1000 pixels, where = 0.5 picks index 500. A value of 1.0 would give 1000, one past the
    // end, so the index is capped at 999. The empty check above must come first, since size() - 1
    // would wrap around on an empty list. Pixels were gathered row by row, so small values lie
    // near the top.
    const auto& [x, y] = drawn[std::min(drawn.size() - 1, size_t(where * double(drawn.size())))];
    return {x, y, true};
}

// Maps fractions from 0 to 1 onto the screen's pixels. Scaling by width - 1 keeps 1.0 on the last
// column: with 1920 pixels it gives 1919, and 0.5 gives 959.
SoakPlayer::Point SoakPlayer::ScreenPoint(double fx, double fy) {
    const int width = DisplayWidth(desktop_.display_, 0);
    const int height = DisplayHeight(desktop_.display_, 0);
    return {int(fx * (width - 1)), int(fy * (height - 1)), true};
}

// A plain pause as part of an action; it is not multiplied by slowness_.
void SoakPlayer::Hold(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::string SoakPlayer::CloseLeftovers() {
    // A message box (a refusal, a question) is answered with its default button, a menu
    // left open is closed; both hold the keyboard while shown. That the action left one
    // open is noted; that it stays once closed is a breach.
    std::string closed;
    // Each round closes one window, since answering a box can bring up another. Only a round that
    // finds neither kind returns success, so at most three key presses may be needed before the
    // leftover is reported as a breach.
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (desktop_.FindMapped("GlimMessageBox") != 0) {
            closed = "a message box stayed open after Return";
            record_.LeftOpen("a message box");
            desktop_.Xdotool({"key", "Return"});
        } else if (desktop_.FindMapped("GlimPopupMenu") != 0) {
            closed = "a menu stayed open after Escape";
            record_.LeftOpen("a menu");
            desktop_.Xdotool({"key", "Escape"});
        } else {
            return "";
        }
        // Waits for both kinds to be gone before looking again, so that a window still closing is
        // not sent a second key.
        WaitUntil(
            [&] {
                return desktop_.FindMapped("GlimMessageBox") == 0 &&
                       desktop_.FindMapped("GlimPopupMenu") == 0;
            },
            int(2000 * slowness_));
    }
    return closed;
}

// Returns an empty string once the menu is gone, or a phrase without an owner, such as "menu
// stayed open after Escape". Callers put "the character's" or "the list's" in front.
std::string SoakPlayer::MenuClosed(const std::string& after) {
    if (WaitUntil([&] { return desktop_.FindMapped("GlimPopupMenu") == 0; }, int(2000 * slowness_)))
        return "";
    return "menu stayed open after " + after;
}

bool SoakPlayer::Uncovered(Window window, int x, int y) {
    // The top-level window that takes the pointer there (input shapes count).
    desktop_.MovePointer(x, y);
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned mask = 0;
    // child is the direct child of the root window under the pointer, or 0 over the bare
    // background. The comparison can therefore succeed only for a top-level window, not for one
    // nested in another. The pointer stays at the tested place afterwards.
    XQueryPointer(desktop_.display_, DefaultRootWindow(desktop_.display_), &root, &child, &rootX,
                  &rootY, &windowX, &windowY, &mask);
    return child == window;
}

// Clicks inside a named element at a fraction of its size: with a width of 21, fx = 0.5 is 10
// pixels from its left edge. When the click cannot be made the reason is already recorded and
// false comes back, so callers need only return.
bool SoakPlayer::ClickElement(int action, double fx, double fy, int button) {
    const Window element = desktop_.FindMapped(Name(action));
    if (element == 0) {
        Skipped("no " + Name(action) + " shown");
        return false;
    }
    const Geometry g = desktop_.GeometryOf(element);
    const int x = g.x + int(fx * (g.width - 1)), y = g.y + int(fy * (g.height - 1));
    // Must come before Uncovered, which moves the pointer: the server keeps the pointer on the
    // screen, so an outside point would be tested at the edge instead.
    if (!OnScreen(x, y)) {
        Skipped(Name(action) + " lies off the screen");
        return false;
    }
    if (!Uncovered(element, x, y)) {
        Skipped("another window lies over " + Name(action));
        return false;
    }
    return desktop_.ClickAt(x, y, button);
}

// Presses at from, moves in equal steps and releases at to. It takes about steps times stepMs, and
// the release follows the last move without a pause, so few short steps make a throw and many long
// ones a calm drag.
void SoakPlayer::DragAlong(Point from, Point to, int steps, int stepMs) {
    desktop_.MovePointer(from.x, from.y);
    desktop_.Button(true);
    for (int i = 1; i <= steps; ++i) {
        Hold(stepMs);
        // Multiplying before dividing keeps the rounding from adding up and lands the last step
        // exactly on the target: from 100 to 110 in 4 steps gives 102, 105, 107 and 110.
        desktop_.MovePointer(from.x + (to.x - from.x) * i / steps,
                             from.y + (to.y - from.y) * i / steps);
    }
    desktop_.Button(false);
}

// Shows again what a hide took away, after delayMs (short ones land mid-fade). A toggle that
// comes while the hide still fades out may take effect as a hide (its menu mark still says
// shown then); once that has settled, a second toggle must bring everything back.
std::string SoakPlayer::Restore(const std::string& after, bool wholeGame, int delayMs) {
    Hold(delayMs);
    const std::string what = after + (wholeGame ? " and Min/Max All " : " and Min/Max UI ") +
                             std::to_string(delayMs) + " ms later";
    if (wholeGame) {
        desktop_.TrayMinMaxAll();
        // The second toggle is sent only if the character has not come back, because toggling a
        // shown game would hide it again. The verdict comes from CharacterShown below, after
        // either path.
        if (!checks_.CharacterSettlesShown()) {
            record_.Note("still hidden: Min/Max All again");
            desktop_.TrayMinMaxAll();
        }
        return checks_.CharacterShown(what);
    }
    desktop_.TrayMenu({"Down", "Down", "Return"});  // "Min/Max UI"
    // Same order as above, but judged by the panel, since this toggle concerns only the interface.
    if (!checks_.PanelSettlesShown()) {
        record_.Note("still hidden: Min/Max UI again");
        desktop_.TrayMenu({"Down", "Down", "Return"});
    }
    return checks_.PanelShown(what);
}

std::string SoakPlayer::NumberKey() {
    const double where = random_.Fraction();
    const int key = random_.Between(1, 9);
    // Noted before the character is looked for, so the record names the key even when the action
    // is skipped.
    record_.Note("key " + std::to_string(key));
    // The character takes the keyboard when it is clicked.
    const Point at = OnCharacter(where);
    if (!at.found) return Skipped("no character shown");
    desktop_.ClickAt(at.x, at.y);
    desktop_.Xdotool({"key", std::to_string(key)});
    return "";
}

std::string SoakPlayer::ArrowWalk() {
    static const std::vector<std::vector<std::string>> kKeys = {
        {"Left"},       {"Right"},         {"Up"},           {"Down"},
        {"Left", "Up"}, {"Right", "Down"}, {"Left", "Right"}};
    const double where = random_.Fraction();
    const std::vector<std::string>& keys = kKeys[size_t(random_.Index(int(kKeys.size())))];
    const int holdMs = random_.Between(150, 3000);
    std::string names;
    for (const std::string& key : keys) names += key + " ";
    record_.Note(names + "held " + std::to_string(holdMs) + " ms");
    const Point at = OnCharacter(where);
    if (!at.found) return Skipped("no character shown");
    desktop_.ClickAt(at.x, at.y);
    // Both commands name the same keys, so whatever goes down comes up again. The combinations
    // include Left with Right, which pull in opposite directions.
    std::vector<std::string> down = {"keydown"}, up = {"keyup"};
    down.insert(down.end(), keys.begin(), keys.end());
    up.insert(up.end(), keys.begin(), keys.end());
    desktop_.Xdotool(down);
    Hold(holdMs);
    // Without the release the server would go on treating the keys as held during the following
    // actions.
    desktop_.Xdotool(up);
    return "";
}

std::string SoakPlayer::SpeedKeys() {
    const double where = random_.Fraction();
    const std::string key = random_.Chance(0.5) ? "KP_Add" : "KP_Subtract";
    const int times = random_.Between(1, 3);
    record_.Note(key + " x" + std::to_string(times));
    const Point at = OnCharacter(where);
    if (!at.found) return Skipped("no character shown");
    desktop_.ClickAt(at.x, at.y);
    std::vector<std::string> command = {"key", "--delay", "100"};
    // Two presses give "key --delay 100 KP_Add KP_Add": one command that types the key repeatedly
    // with 100 ms between strokes.
    for (int i = 0; i < times; ++i) command.push_back(key);
    desktop_.Xdotool(command);
    return "";
}

std::string SoakPlayer::NextKey() {
    const double where = random_.Fraction();
    const Point at = OnCharacter(where);
    if (!at.found) return Skipped("no character shown");
    desktop_.ClickAt(at.x, at.y);
    desktop_.Xdotool({"key", "n"});
    return "";
}

// Does not close the menu the key may open; CloseLeftovers does that with Escape after the action
// and records it as left open.
std::string SoakPlayer::MenuKey() {
    const double where = random_.Fraction();
    const Point at = OnCharacter(where);
    if (!at.found) return Skipped("no character shown");
    desktop_.ClickAt(at.x, at.y);
    desktop_.Xdotool({"key", "Menu"});
    return "";
}

std::string SoakPlayer::Drag() {
    const double where = random_.Fraction();
    const double tx = random_.Fraction(), ty = random_.Fraction();
    const bool fast = random_.Chance(0.5);
    // Step count and pause together set the speed: a fast drag takes at most 8 x 12 = 96 ms, a
    // slow one from 15 x 20 = 300 ms up to 40 x 50 = 2000 ms.
    const int steps = fast ? random_.Between(3, 8) : random_.Between(15, 40);
    const int stepMs = fast ? random_.Between(4, 12) : random_.Between(20, 50);
    const Point from = OnCharacter(where);
    if (!from.found) return Skipped("no character shown");
    const Point to = ScreenPoint(tx, ty);
    record_.Note(std::string(fast ? "fast" : "slow") + " from " + std::to_string(from.x) + "," +
                 std::to_string(from.y) + " to " + std::to_string(to.x) + "," +
                 std::to_string(to.y) + " in " + std::to_string(steps) + " steps");
    DragAlong(from, to, steps, stepMs);
    return "";
}

std::string SoakPlayer::Kick() {
    const double where = random_.Fraction();
    const Point at = OnCharacter(where);
    if (!at.found) return Skipped("no character shown");
    record_.Note("at " + std::to_string(at.x) + "," + std::to_string(at.y));
    // Button 2 is the middle mouse button.
    desktop_.ClickAt(at.x, at.y, 2);
    return "";
}

// Throws the character into the upper half of the screen and takes hold of it again after a random
// wait, which may catch it still falling or already recovering.
std::string SoakPlayer::GrabDuringRecovery() {
    const double where = random_.Fraction(), again = random_.Fraction();
    const double tx = random_.Fraction(), ty = random_.Fraction() * 0.5;
    const int waitMs = random_.Between(200, 2500);
    const Point from = OnCharacter(where);
    if (!from.found) return Skipped("no character shown");
    const Point to = ScreenPoint(tx, ty);
    record_.Note("thrown to " + std::to_string(to.x) + "," + std::to_string(to.y) +
                 ", grabbed again after " + std::to_string(waitMs) + " ms");
    DragAlong(from, to, 4, 8);
    Hold(waitMs);
    // The character has moved since the throw, so its pixels are read afresh; the first point may
    // no longer be on it.
    const Point grab = OnCharacter(again);
    if (!grab.found) return Skipped("not shown to grab again");
    DragAlong(grab, {grab.x + 40, grab.y - 40, true}, 6, 30);
    return "";
}

std::string SoakPlayer::Wheel() {
    const bool onList = random_.Chance(0.5);
    const double where = random_.Fraction();
    const int row = random_.Index(5);
    // X11 reports wheel turns as button clicks: 4 is up, 5 is down.
    const std::string button = random_.Chance(0.5) ? "4" : "5";
    const int times = random_.Between(1, 6);
    record_.Note(std::string(onList ? "on the list" : "on the character") + ", button " + button +
                 " x" + std::to_string(times));
    std::vector<std::string> at;
    if (onList) {
        // Tab 0 serves only for the position test; the wheel is turned over whichever tab is
        // showing.
        if (!ListReachable(0, row)) return Skipped("the list is not shown on the screen");
        at = desktop_.InGameRowPoint(row);
    } else if (const Point p = OnCharacter(where); p.found) {
        at = {std::to_string(p.x), std::to_string(p.y)};
    }
    if (at.empty()) return Skipped("nothing to turn it on");
    desktop_.Xdotool({"mousemove", at[0], at[1], "click", "--repeat", std::to_string(times),
                      "--delay", "60", button});
    return "";
}

std::string SoakPlayer::PopupMenu() {
    // Its entries: the playlists, "Default", "Minimize All", "Exit" (never chosen here: the
    // soak ends the game from the tray).
    static const struct {
        const char* name;
        // Entries near the end are reached with Up, which wraps from the top to the last item: one
        // Up is "Exit", two "Minimize All", three "Default". Counting from the end keeps these
        // right however many playlists come first.
        std::vector<std::string> keys;
    } kChoices[] = {
        {"first playlist", {"Down", "Return"}},
        {"second playlist", {"Down", "Down", "Return"}},
        {"Default", {"Up", "Up", "Up", "Return"}},
        {"Minimize All", {"Up", "Up", "Return"}},
        {"nothing", {"Escape"}},
    };
    const double where = random_.Fraction();
    const auto& choice = kChoices[random_.Index(5)];
    const int restoreMs = random_.Between(0, 2500);
    record_.Note(choice.name);
    const Point at = OnCharacter(where);
    if (!at.found) return Skipped("no character shown");
    desktop_.ClickAt(at.x, at.y, 3);
    // The keys may be sent only once the menu is up; before that they would go to the character.
    if (!WaitUntil([&] { return desktop_.FindMapped("GlimPopupMenu") != 0; },
                   int(5000 * slowness_)))
        return Skipped("no menu");
    std::vector<std::string> command = {"key", "--delay", "120"};
    command.insert(command.end(), choice.keys.begin(), choice.keys.end());
    desktop_.Xdotool(command);
    if (std::string closed = MenuClosed(std::string("\"") + choice.name + "\""); !closed.empty())
        return "the character's " + closed;
    // Compared by the text in kChoices, so the two must be changed together. This choice hides the
    // whole game, which has to be brought back before the next action.
    if (std::string(choice.name) == "Minimize All")
        return Restore("\"Minimize All\" from the menu", true, restoreMs);
    return "";
}

std::string SoakPlayer::PanelButton() {
    static const int kButtons[] = {kToggleGravity, kToggleMute, kResetCharacter, kCollidersToggle};
    const int action = kButtons[random_.Index(4)];
    record_.Note(Name(action));
    // The click must stand first in the condition: it is made for whichever button was drawn, and
    // only then is the action compared. PlacedAnew is called only if the reset button was really
    // clicked.
    if (ClickElement(action) && action == kResetCharacter) checks_.PlacedAnew();
    return "";
}

std::string SoakPlayer::PanelHide() {
    const bool all = random_.Chance(0.5);
    const int restoreMs = random_.Between(0, 2500);
    record_.Note(std::string(all ? "Hide (all)" : "the panel only") + ", back after " +
                 std::to_string(restoreMs) + " ms");
    // If the button could not be clicked nothing was hidden, and Restore's toggle would then hide
    // what is still shown.
    if (!ClickElement(all ? kMinimizeAll : kMinimizeUi)) return "";
    return Restore(all ? "\"Hide\" on the panel" : "the panel's minimise button", all, restoreMs);
}

std::string SoakPlayer::Slider() {
    static const int kSliders[] = {kSound, kGravity, kAntigravity};
    const int action = kSliders[random_.Index(3)];
    const double from = random_.Fraction(), to = random_.Fraction();
    record_.Note(Name(action) + " from " + std::to_string(int(from * 100)) + "% to " +
                 std::to_string(int(to * 100)) + "%");
    const Window slider = desktop_.FindMapped(Name(action));
    if (slider == 0) return Skipped("not shown");
    const Geometry g = desktop_.GeometryOf(slider);
    // The ends are fractions of the slider's width at half its height: 0.25 on a slider 101 wide
    // is 25 pixels in.
    const Point start{g.x + int(from * (g.width - 1)), g.y + g.height / 2, true};
    const Point end{g.x + int(to * (g.width - 1)), start.y, true};
    if (!OnScreen(start.x, start.y) || !OnScreen(end.x, end.y))
        return Skipped("it lies partly off the screen");
    // Only the start needs to be free. After the press X11 keeps sending the pointer's events to
    // the same window until the release, even if the drag passes over others.
    if (!Uncovered(slider, start.x, start.y)) return Skipped("another window lies over it");
    DragAlong(start, end, 10, 20);
    return "";
}

std::string SoakPlayer::TabRows() {
    const int tab = random_.Index(2);
    const int row = random_.Index(5);
    const bool twice = random_.Chance(0.7);
    record_.Note(std::string(tab == 0 ? "Skins" : "Colliders") + " row " + std::to_string(row) +
                 (twice ? " double-clicked" : " clicked"));
    // Tested before the tab is switched, because the switch itself clicks on the tab's name.
    if (!ListReachable(tab, row)) return Skipped("the list is not shown on the screen");
    if (!desktop_.ShowInGameTab(tab)) return Skipped("no panel");
    if (twice) {
        desktop_.DoubleClickInGameRow(row);
    } else if (const auto at = desktop_.InGameRowPoint(row); !at.empty()) {
        desktop_.Xdotool({"mousemove", at[0], at[1], "click", "1"});
    }
    return "";
}

std::string SoakPlayer::TabRowMenu() {
    const int tab = random_.Index(2);
    const int row = random_.Index(4);
    const bool remove = random_.Chance(0.5);
    record_.Note(std::string(tab == 0 ? "Skins" : "Colliders") + " row " + std::to_string(row) +
                 (remove ? " Delete" : " menu closed"));
    if (!ListReachable(tab, row)) return Skipped("the list is not shown on the screen");
    if (!desktop_.ShowInGameTab(tab)) return Skipped("no panel");
    const auto at = desktop_.InGameRowPoint(row);
    if (at.empty()) return Skipped("no panel");
    // The left click selects the row first, and the pause gives the list time to take it before
    // the right click asks for the menu.
    desktop_.Xdotool({"mousemove", at[0], at[1], "click", "1", "sleep", "0.3", "click", "3"});
    if (!WaitUntil([&] { return desktop_.FindMapped("GlimPopupMenu") != 0; },
                   int(3000 * slowness_)))
        return Skipped("no menu");
    // "Delete" is the last item; a default pack's removal is refused with a box.
    if (remove)
        desktop_.Xdotool({"key", "--delay", "120", "Up", "Return"});
    else
        desktop_.Xdotool({"key", "Escape"});
    if (std::string closed = MenuClosed(remove ? "\"Delete\"" : "Escape"); !closed.empty())
        return "the list's " + closed;
    return "";
}

std::string SoakPlayer::PanelDrag() {
    // Keeps the target in the left 80 and upper 60 percent of the screen: at 1920x1080 no further
    // than (1535, 647). The target is for the pointer, which holds the panel 140 pixels right of
    // and 112 below its corner.
    const double tx = random_.Fraction() * 0.8, ty = random_.Fraction() * 0.6;
    const Window panel = desktop_.InterfacePanel();
    const Point to = ScreenPoint(tx, ty);
    record_.Note("to " + std::to_string(to.x) + "," + std::to_string(to.y));
    if (panel == 0) return Skipped("no panel");
    const Geometry g = desktop_.GeometryOf(panel);
    // Between the two rows of buttons the panel shows only its background.
    const Point from{g.x + 140, g.y + 112, true};
    if (!OnScreen(from.x, from.y)) return Skipped("its grip lies off the screen");
    DragAlong(from, to, 12, 25);
    return "";
}

// Opens the management window, makes up to four random clicks in it and closes it again.
std::string SoakPlayer::Manage() {
    // In the window: the page buttons of the left column, the content rows (23 pixels from
    // 82 below the top, names from 210 pixels), the playlists of the left column (from 277).
    struct Click {
        const char* what;
        int x, y, times;
    };
    const int clicks = random_.Index(5);
    // The whole plan is drawn before the window is opened, so a window that fails to open uses up
    // the same random numbers as one that opens.
    std::vector<Click> plan;
    for (int i = 0; i < clicks; ++i) {
        const int row = random_.Index(4);
        switch (random_.Index(4)) {
            case 0:
                plan.push_back({"page button", 104, random_.Chance(0.5) ? 141 : 180, 1});
                break;
            case 1:
                // Row 3 lies at 82 + 23 * 3 = 151 pixels below the top; a playlist in the same row
                // of the left column at 277 + 69 = 346.
                plan.push_back({"row", 240, 82 + 23 * row, 1});
                break;
            case 2:
                plan.push_back({"row double-clicked", 240, 82 + 23 * row, 2});
                break;
            default:
                plan.push_back({"playlist", 50, 277 + 23 * row, 1});
                break;
        }
    }
    std::string breach;
    const Window frame = OpenManagement(&breach);
    // No window means the action is over; the text is a breach only if OpenManagement filled it
    // in.
    if (frame == 0) return breach;
    for (const Click& click : plan) {
        record_.Note(std::string(click.what) + " at " + std::to_string(click.x) + "," +
                     std::to_string(click.y));
        const auto at = manager_.At(frame, click.x, click.y);
        // The plan's positions are relative to the window, and At turns them into the coordinates
        // mousemove needs. A repeat of 2 with 80 ms between makes the double click.
        desktop_.Xdotool({"mousemove", at[0], at[1], "sleep", "0.3", "click", "--repeat",
                          std::to_string(click.times), "--delay", "80", "1"});
        Hold(300);
    }
    return CloseManagement(frame);
}

std::string SoakPlayer::TrayMinMaxAll() {
    const int restoreMs = random_.Between(0, 2500);
    record_.Note("back after " + std::to_string(restoreMs) + " ms");
    desktop_.TrayMinMaxAll();
    return Restore("Min/Max All", true, restoreMs);
}

std::string SoakPlayer::TrayMinMaxUi() {
    const int restoreMs = random_.Between(0, 2500);
    record_.Note("back after " + std::to_string(restoreMs) + " ms");
    // Two Downs reach the tray menu's second item, the one Restore picks again to undo this.
    desktop_.TrayMenu({"Down", "Down", "Return"});
    return Restore("Min/Max UI", false, restoreMs);
}

std::string SoakPlayer::TraySound() {
    // Picks the third item, one Down for each.
    desktop_.TrayMenu({"Down", "Down", "Down", "Return"});
    return "";
}

std::string SoakPlayer::TraySwitch() {
    const int row = random_.Index(3);
    record_.Note(kCharacterNames[row]);
    // "Select Glimmeron" is the fifth item; its submenu opens on the first character.
    std::vector<std::string> keys = {"Down", "Down", "Down", "Down", "Down", "Right"};
    // The submenu starts on row 0, so row 2 needs two more Downs before Return.
    for (int i = 0; i < row; ++i) keys.push_back("Down");
    keys.push_back("Return");
    desktop_.TrayMenu(keys);
    return checks_.CharacterShown(std::string("a switch to ") + kCharacterNames[row]);
}

// Starts the game a second time while the first is running, either bare or with one of the staged
// files. The second process must end by itself with status 0, even for a damaged file; for the
// packs the running game's answer is checked as well.
std::string SoakPlayer::HandOver() {
    const int kind = random_.Index(6);
    const std::string character = kCharacterNames[random_.Index(3)];
    const std::vector<std::string> files = {
        "",          character + " Gift.zcp", character + " Broken.zcp",
        "notes.zcp", "Soak Dance.emo",        "broken.emo"};
    // The drawn kind is the index into this list, and the test at the end relies on 1 to 3 being
    // the packs.
    const std::string& file = files[size_t(kind)];
    record_.Note(file.empty() ? "plain second launch" : file);
    std::vector<std::string> argv = {folder_.path() + kGameProgram};
    if (!file.empty()) argv.push_back(staging_ + file);
    // Taken before the launch, so that a balloon shown because of it can be told from an older
    // one.
    const long long lastBefore = LastBalloon();
    auto second = desktop_.Start(argv, {"DBUS_SESSION_BUS_ADDRESS=" + busAddress_});
    // A negative status means the process had not ended when the time ran out.
    const int status = second->Wait(int(60000 * slowness_));
    if (status < 0) return "a second launch with \"" + file + "\" did not end";
    record_.Note("ended with " + std::to_string(status));
    if (status != 0) return "a second launch ended with " + std::to_string(status);
    // A pack handed over is installed, or refused, by the running game.
    if (kind >= 1 && kind <= 3) return InstallTold(lastBefore, kind == 1, file);
    return "";
}

std::string SoakPlayer::ScreenSize() {
    // The draw may hit the size already set; the rest of the action then runs just the same.
    const auto& size = kScreenSizes[random_.Index(3)];
    record_.Note(std::to_string(size[0]) + "x" + std::to_string(size[1]));
    if (!desktop_.SetScreenSize(size[0], size[1])) return "RandR: " + desktop_.failure();
    // Left outside the new screen, it is put back on its floor place.
    checks_.PlacedAnew();
    return "";
}
