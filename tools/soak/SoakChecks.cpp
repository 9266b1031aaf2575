/*
 * Looks at the game from outside, through its X windows, its process and its files, and tells the
 * first breach as a sentence; an empty string means that none was found. AfterAction runs the
 * checks in a fixed order and stops at the first breach, so the window checks start only after the
 * game was seen running with at most one desktop window. Waits poll with WaitUntil up to a
 * deadline multiplied by slowness_ and end early once the wanted state is seen. CheckDataFolder
 * stands apart: it needs no window or process, and gathers its problems instead of stopping at the
 * first.
 */
#include "tools/soak/SoakChecks.h"

#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include "engine/BuildSettings.h"
#include "engine/StringHelpers.h"
#include "engine/XmlFile.h"
#include "interface/ZipArchive.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// A shown desktop window draws at about 32 frames a second; one that shows nothing new for
// this long does not answer. Generous: a loaded machine, a catalogue rebuild under the lock.
constexpr int kAnswerMs = 10000;
// A fade runs for about 0.45 s; what a fade should have ended may last this long.
constexpr int kAfterFadeMs = 3000;
// The tray menu and the resources are looked at after every this many actions.
constexpr int kEveryFewActions = 6;
// The tray menu opens within this long.
constexpr int kTrayMenuMs = 2000;

// The rfind with position 0 can only match at the start, so this is a prefix test: "GDI_20006"
// passes, "MyGDI_1" does not.
bool IsGameWindowClass(const std::string& name) {
    return name.rfind("GDI_", 0) == 0 || name == "ZelmoObjectWindow" || name == "GlimPopupMenu";
}

// The window's own picture with its alpha, when it has one (a window of depth 32).
struct WindowPicture {
    // The alpha of the pixel (x, y) lies at y * width + x: in a picture 100 wide, column 5 of row
    // 2 is entry 205.
    int width = 0, height = 0;
    std::vector<unsigned char> alpha;  // row by row
};

// Gives nothing when the window cannot be asked, has no alpha channel or is not viewable. Callers
// must treat that as "cannot tell", not as a transparent picture.
std::optional<WindowPicture> ReadAlpha(Display* display, Window window) {
    XWindowAttributes attributes;
    // The map state has to be asked before the picture: XGetImage on a window that is not viewable
    // is an X error, not just a null result.
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.depth != 32 ||
        attributes.map_state != IsViewable)
        return std::nullopt;
    XImage* image = XGetImage(display, window, 0, 0, unsigned(attributes.width),
                              unsigned(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) return std::nullopt;
    WindowPicture picture{attributes.width, attributes.height, {}};
    picture.alpha.resize(size_t(picture.width) * size_t(picture.height));
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            picture.alpha[size_t(y) * size_t(picture.width) + size_t(x)] =
                static_cast<unsigned char>(XGetPixel(image, x, y) >> 24);
    XDestroyImage(image);
    return picture;
}

// True while the window takes input somewhere (its input shape is not empty) but shows
// nothing there (every pixel under the shape fully transparent).
bool TakesInputShowingNothing(Display* display, Window window) {
    // An empty input shape lets the pointer through, so such a window may be as transparent as it
    // likes.
    int count = 0, ordering = 0;
    XRectangle* rectangles = XShapeGetRectangles(display, window, ShapeInput, &count, &ordering);
    if (rectangles == nullptr || count == 0) {
        if (rectangles) XFree(rectangles);
        return false;
    }
    std::optional<WindowPicture> picture = ReadAlpha(display, window);
    // A window without a readable picture counts as showing something, so it is never reported.
    // The same flag keeps the loop below from touching the picture that is not there.
    bool shows = !picture.has_value();
    for (int i = 0; i < count && !shows; ++i) {
        const XRectangle& r = rectangles[i];
        // The shape's rectangles may reach beyond the window, so they are cut to the picture. A
        // rectangle from x = -10 with width 50 is looked at from column 0 to 39.
        for (int y = std::max<int>(r.y, 0); y < std::min(r.y + r.height, picture->height) && !shows;
             ++y)
            for (int x = std::max<int>(r.x, 0); x < std::min(r.x + r.width, picture->width); ++x)
                if (picture->alpha[size_t(y) * size_t(picture->width) + size_t(x)] != 0) {
                    // One pixel that is not fully transparent is enough; the break leaves the row,
                    // and the flag ends both outer loops.
                    shows = true;
                    break;
                }
    }
    XFree(rectangles);
    return !shows;
}

}  // namespace

SoakChecks::SoakChecks(GameDesktop& desktop, const GameFolder& folder, double slowness,
                       const std::string& gameOutput, SoakRecord& record)
    : desktop_(desktop),
      folder_(folder),
      slowness_(slowness),
      gameOutput_(gameOutput),
      record_(record) {
    // Without the Damage extension the event base stays at -1, which makes Answers pass without
    // looking.
    int error = 0;
    if (!XDamageQueryExtension(desktop_.display_, &damageEvent_, &error)) damageEvent_ = -1;
}

// The fault lines are read before the process is looked at, so a game that died with a message in
// its output is reported by that message rather than as having ended on its own.
std::string SoakChecks::AfterAction() {
    ++checks_;
    if (std::string fault = FaultLines(); !fault.empty()) return fault;
    if (!desktop_.game_->Running()) return "the game ended on its own";
    if (std::string crash = CrashReports(); !crash.empty()) return crash;
    const std::vector<Window> desktopWindows = desktop_.FindAll("ZelmoObjectWindow");
    if (desktopWindows.size() > 1)
        return std::to_string(desktopWindows.size()) + " desktop windows at once";
    const Window shown = desktop_.FindMapped("ZelmoObjectWindow");
    // A hidden character has no desktop window to look at. That is no breach here; whether it
    // ought to show is for CharacterShown to tell.
    if (shown != 0) {
        if (std::string silent = Answers(shown); !silent.empty()) return silent;
        if (std::string frozen = PictureChanges(shown); !frozen.empty()) return frozen;
        if (std::string outside = CharacterOnScreen(shown); !outside.empty()) return outside;
        if (std::string hanging = StandsAfterRest(shown); !hanging.empty()) return hanging;
    }
    if (std::string faded = FadedWindowsTakingInput(); !faded.empty()) return faded;
    // The two costlier checks take turns half a cycle apart: with a cycle of 6, the resources are
    // sampled after actions 6, 12, 18 and the tray menu is opened after actions 3, 9, 15.
    if (checks_ % kEveryFewActions == 0) return ResourcesFlat();
    if (checks_ % kEveryFewActions == kEveryFewActions / 2) return TrayAnswers();
    return "";
}

// A mapped window is not enough, since a faded one stays mapped while it paints nothing; more than
// 500 painted pixels must be there.
bool SoakChecks::CharacterShowsNow() {
    const Window window = desktop_.FindMapped("ZelmoObjectWindow");
    return window != 0 && desktop_.PaintedPixels(desktop_.GeometryOf(window)) > 500;
}

// Its "Colliders" switch shows with it.
bool SoakChecks::PanelShowsNow() { return desktop_.FindMapped("GDI_20006") != 0; }

// Each change of the value starts the steady time anew. With a slowness of 1, something that
// appears after 4 s and stays gives true at about 5.5 s. When the value keeps changing until the
// 30 s are over, the last one seen is returned.
bool SoakChecks::Settled(const std::function<bool()>& shown) {
    bool last = shown();
    Clock::time_point since = Clock::now();
    WaitUntil(
        [&] {
            const bool now = shown();
            if (now != last) {
                last = now;
                since = Clock::now();
            }
            // A run that starts shows nothing while it loads, which takes well over ten seconds
            // on a busy machine once a few packs have been added.
            const int steadyMs = last ? 1500 : 15000;
            return Clock::now() - since >= std::chrono::milliseconds(int(steadyMs * slowness_));
        },
        int(30000 * slowness_));
    return last;
}

bool SoakChecks::CharacterSettlesShown() {
    return Settled([&] { return CharacterShowsNow(); });
}

bool SoakChecks::PanelSettlesShown() {
    return Settled([&] { return PanelShowsNow(); });
}

// Whatever has been asked for by now must show: it may take the whole deadline to start.
std::string SoakChecks::CharacterShown(const std::string& after) {
    // Started, switched or shown again, it stands on its floor place.
    PlacedAnew();
    // This wait comes first because Settled alone would accept a steady "hidden" after 15 s, while
    // a slow start may take up to 30 s. Settled then sees to it that the character did not just
    // flash up.
    WaitUntil([&] { return CharacterShowsNow(); }, int(30000 * slowness_));
    if (Settled([&] { return CharacterShowsNow(); })) return "";
    // Asked only after the failure, so that a game that ended is named as the cause instead of the
    // missing character.
    if (!desktop_.game_->Running()) return "the game ended on its own";
    return "the character did not show again after " + after;
}

std::string SoakChecks::PanelShown(const std::string& after) {
    WaitUntil([&] { return PanelShowsNow(); }, int(30000 * slowness_));
    if (Settled([&] { return PanelShowsNow(); })) return "";
    if (!desktop_.game_->Running()) return "the game ended on its own";
    return "the interface panel did not show again after " + after;
}

std::string SoakChecks::CrashReports() {
    std::error_code error;
    // With the error code, a folder that cannot be opened gives an empty loop instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator(folder_.path(), error)) {
        const std::string name = entry.path().filename().string();
        if (name.find("-crash-") != std::string::npos && name.ends_with(".txt"))
            return "a crash report was written: " + entry.path().string();
    }
    return "";
}

// Asks the X server to report drawing on the window and waits for the first report. Any drawing
// counts, even of the same picture; whether the picture differs is left to PictureChanges.
std::string SoakChecks::Answers(Window window) {
    if (damageEvent_ < 0) return "";
    Display* display = desktop_.display_;
    // This level sends one event when the damage goes from none to some. The damage is never
    // subtracted here, so no second event follows, and one is all that is needed.
    const Damage damage = XDamageCreate(display, window, XDamageReportNonEmpty);
    XSync(display, False);
    bool drawn = false, gone = false;
    WaitUntil(
        [&] {
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                // CharacterOnScreen compares with DisplayWidth and DisplayHeight, which Xlib
                // brings up to date only through this call; the loop takes the events off the
                // queue, so they must be passed on here.
                XRRUpdateConfiguration(&event);  // a screen size change keeps its effect
                if (event.type == damageEvent_ + XDamageNotify &&
                    reinterpret_cast<XDamageNotifyEvent*>(&event)->damage == damage)
                    drawn = true;
            }
            // A window that went (a fade-out, a switch) has nothing left to draw.
            gone = !drawn && !desktop_.IsMapped(window);
            return drawn || gone;
        },
        int(kAnswerMs * slowness_));
    XDamageDestroy(display, damage);
    XSync(display, False);
    if (drawn || gone) return "";
    return "the desktop window drew nothing for " + std::to_string(int(kAnswerMs * slowness_)) +
           " ms";
}

std::string SoakChecks::PictureChanges(Window window) {
    // The character always moves a little, also while it idles: a picture that stays the
    // same is a pose that froze.
    const std::vector<unsigned long> first = desktop_.WindowPixels(window);
    // A window faded to nothing has nothing to move (the checks of fades look at it).
    if (std::none_of(first.begin(), first.end(), [](unsigned long pixel) { return pixel >> 24; }))
        return "";
    if (WaitUntil(
            [&] {
                // A window that was hidden meanwhile passes, as in Answers. An empty reading below
                // does not count as a change, so the wait goes on.
                if (!desktop_.IsMapped(window)) return true;
                const std::vector<unsigned long> now = desktop_.WindowPixels(window);
                return !now.empty() && now != first;
            },
            int(kAnswerMs * slowness_)))
        return "";
    return "the character's picture stayed the same for " +
           std::to_string(int(kAnswerMs * slowness_)) + " ms";
}

std::string SoakChecks::TrayAnswers() {
    const Window icon = desktop_.TrayIcon();
    if (icon == 0) return "the tray icon is gone";
    // This is a real click on the screen: the menu it opens has to be closed again below, or it
    // would still be open when the next action starts.
    desktop_.Xdotool({"mousemove", "--window", std::to_string(icon), "6", "6", "click", "3"});
    const auto asked = Clock::now();
    if (!WaitUntil([&] { return desktop_.FindMapped("GlimPopupMenu") != 0; },
                   int(kTrayMenuMs * slowness_)))
        return "the tray menu did not open within " + std::to_string(int(kTrayMenuMs * slowness_)) +
               " ms of a right click";
    record_.Note(
        "the tray menu opened after " +
        std::to_string(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked).count()) +
        " ms");
    desktop_.Xdotool({"key", "Escape"});
    if (!WaitUntil([&] { return desktop_.FindMapped("GlimPopupMenu") == 0; },
                   int(kTrayMenuMs * slowness_)))
        return "the tray menu did not close on Escape";
    return "";
}

std::string SoakChecks::CharacterOnScreen(Window window) {
    Display* display = desktop_.display_;
    // True only when something is drawn and none of it lies on the screen. An unreadable or wholly
    // transparent picture gives false, and one visible pixel ends the search: with the window at x
    // = -120, a pixel in column 130 lands at 10 and is on the screen.
    auto outside = [&] {
        std::optional<WindowPicture> picture = ReadAlpha(display, window);
        if (!picture) return false;
        const Geometry g = desktop_.GeometryOf(window);
        const int screenWidth = DisplayWidth(display, 0), screenHeight = DisplayHeight(display, 0);
        bool drawn = false;
        for (int y = 0; y < picture->height; ++y) {
            for (int x = 0; x < picture->width; ++x) {
                if (picture->alpha[size_t(y) * size_t(picture->width) + size_t(x)] == 0) continue;
                drawn = true;
                const int sx = g.x + x, sy = g.y + y;
                if (sx >= 0 && sy >= 0 && sx < screenWidth && sy < screenHeight) return false;
            }
        }
        return drawn;
    };
    if (!outside()) return "";
    // Put back on its floor place, it fades in there.
    if (WaitUntil([&] { return !outside(); }, int(kAfterFadeMs * slowness_))) return "";
    const Geometry g = desktop_.GeometryOf(window);
    return "the character is drawn outside the screen (its window at " + std::to_string(g.x) + "," +
           std::to_string(g.y) + " " + std::to_string(g.width) + "x" + std::to_string(g.height) +
           ") for longer than a fade";
}

std::string SoakChecks::FadedWindowsTakingInput() {
    Display* display = desktop_.display_;
    for (Window window : desktop_.FindAllMatching(IsGameWindowClass)) {
        // The elements inside a window are drawn by it; only the top-level windows show.
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count)) continue;
        if (children) XFree(children);
        if (parent != root || !TakesInputShowingNothing(display, window)) continue;
        // A window in the middle of a fade may look like this for a moment, so it gets its own
        // wait; if it shows something or stops taking input in time, the search goes on with the
        // next window.
        if (WaitUntil([&] { return !TakesInputShowingNothing(display, window); },
                      int(kAfterFadeMs * slowness_)))
            continue;
        XClassHint hint{};
        std::string name = "?";
        if (XGetClassHint(display, window, &hint)) {
            // The class is copied into the string before Xlib's memory is freed, as the message
            // below still needs it.
            if (hint.res_class) name = hint.res_class;
            if (hint.res_name) XFree(hint.res_name);
            if (hint.res_class) XFree(hint.res_class);
        }
        return "the window " + name + " takes input while it shows nothing";
    }
    return "";
}

std::string CheckDataFolder(const std::string& gameFolder) {
    const fs::path characters = fs::path(gameFolder) / "Glimmerons";
    // The process id in the name keeps soaks that run at the same time out of each other's scratch
    // folder.
    const fs::path scratch =
        fs::path(TemporaryFolder()) / ("soak-packs-" + std::to_string(getpid()));
    std::string problems;
    std::error_code error;
    for (const auto& character : fs::directory_iterator(characters, error)) {
        if (!character.is_directory() || character.path().filename() == "UI") continue;
        for (const char* name : {"Settings.xml", "Categories.xml", "XML/Playlists.xml"}) {
            const fs::path file = character.path() / name;
            // A missing file is no problem; only one that exists and does not parse is.
            if (!fs::exists(file)) continue;
            XmlFile xml;
            if (!xml.Load(file.string())) problems += file.string() + ": " + xml.Error() + "\n";
        }
        for (const auto& pack : fs::directory_iterator(character.path() / "Clusters", error)) {
            if (pack.path().extension() != ".zcp") continue;
            // Emptied before each pack, so that files of the pack before cannot mix with those of
            // this one.
            fs::remove_all(scratch);
            fs::create_directories(scratch);
            std::vector<std::string> notExtracted;
            const bool opened = ExtractZipEntries(
                NarrowToWide(pack.path().string()), BuildSettings::kArchivePassword,
                NarrowToWide(scratch.string() + "/"), {}, &notExtracted);
            // An archive that opens may still have entries that fail, so both results are asked.
            if (!opened || !notExtracted.empty())
                problems += pack.path().string() + ": does not extract whole\n";
        }
    }
    fs::remove_all(scratch, error);
    return problems;
}
