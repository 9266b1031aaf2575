// The management window in the running game: the interface's "Manage" button opens it in
// place of the interface and closing it brings the interface back; it fades with the
// interface; while one of its dialogs is open the character keeps animating, the tray keeps
// answering, and an exit chosen from the tray closes the dialog and ends the game.
// gtest first: the X headers define macros (None, Bool) that its own headers use as names.
// clang-format off
#include <gtest/gtest.h>
#include <X11/Xutil.h>
// clang-format on

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>

#include "engine/BuildSettings.h"
#include "engine/StringHelpers.h"
#include "interface/ZipArchive.h"
#include "tests/support/GameSession.h"
#include "tests/support/GameThreadsTest.h"
#include "tests/support/InterfaceTestSupport.h"
#include "tests/support/ManagementWindowDriver.h"
#include "tests/support/ManagerTestSupport.h"
#include "tests/support/NotificationDaemon.h"
#include "tests/support/SanitizedBuild.h"
#include "tests/support/SoundTestSupport.h"
#include "tests/support/TestFiles.h"
#include "tests/support/ZipTestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kTitle = ManagementWindowDriver::kTitle;

// Makes the folder the test's working folder, and so that of the games it starts, while it
// lives. The games' file dialogs open there and a file in it is chosen by its name: a typed
// full path makes the dialog list every folder on the way, and a crowded temporary folder
// keeps a slow build's dialog busy for longer than any wait of the tests.
class WorkingFolder {
  public:
    explicit WorkingFolder(const std::string& path) : previous_(fs::current_path()) {
        fs::current_path(path);
    }
    ~WorkingFolder() { fs::current_path(previous_); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

  private:
    fs::path previous_;
};

class ManagementWindowTest : public GameSessionTest {
  protected:
    Window FindTitled(const std::string& title) { return manager_.FindTitled(title); }
    Window WaitForTitled(const std::string& title) {
        const Window window = manager_.WaitForTitled(title);
        EXPECT_NE(window, 0u) << title;
        return window;
    }
    bool Shown(Window window) { return manager_.Shown(window); }
    // Pixels of the window's upper third that differ from the desktop on the composited
    // screen (the character stands lower down).
    int PaintedUpperThird(Window window) {
        Geometry g = GeometryOf(window);
        g.height /= 3;
        return PaintedPixels(g);
    }
    void CloseWindow(Window window) { manager_.Close(window); }
    // The toolkit presents a window it shows: it takes the keyboard a little after the window
    // is mapped (0.04-0.22 s under the thread checker), and a focus given elsewhere before
    // then goes to it. A test that gives the character the keyboard waits for this first.
    bool WaitUntilItHoldsTheKeyboard(Window frame) {
        return WaitUntil([&] {
            Window focus = 0;
            int revert = 0;
            XGetInputFocus(display_, &focus, &revert);
            return focus == frame;
        });
    }
    // Starts the game and opens the management window with the interface's "Manage" button.
    Window OpenManagementWindow(const GameFolder& folder,
                                const std::vector<std::string>& env = {}) {
        StartGameAndChoose(folder, 0, env);
        WaitForCharacter();
        Window manage = 0;
        EXPECT_TRUE(WaitUntil([&] { return (manage = FindMapped("GDI_20020")) != 0; }));
        // The interface fades in first: a button shown faintly lets clicks through.
        EXPECT_TRUE(WaitUntil([&] { return ShownInFull(manage); })) << "Manage never showed";
        Geometry button = GeometryOf(manage);
        ClickAt(button.x + button.width / 2, button.y + button.height / 2);
        return WaitForTitled(kTitle);
    }
    // Clicks the interface element with the action code once the interface has faded in.
    void ClickElement(int actionCode) {
        const std::string name = "GDI_" + std::to_string(actionCode);
        Window element = 0;
        ASSERT_TRUE(WaitUntil([&] { return (element = FindMapped(name)) != 0; })) << name;
        ASSERT_TRUE(WaitUntil([&] { return ShownInFull(element); })) << name << " never showed";
        Geometry g = GeometryOf(element);
        ClickAt(g.x + g.width / 2, g.y + g.height / 2);
    }
    void TypeInto(const std::string& title, const std::string& text, const std::string& key) {
        EXPECT_TRUE(manager_.TypeInto(title, text, key)) << title;
    }
    // A file in the folder the dialog shows is chosen by its name.
    void ChooseFile(const std::string& title, const std::string& path) {
        EXPECT_NE(manager_.WaitForTitled(title), 0u) << title;
        manager_.ChooseFile(title, path);
    }
    // Pip's folder in the game folder's own data, without packs and without the catalogue
    // files that other runs left: the lists hold only what the test installs.
    std::string FreshPip(const GameFolder& folder) {
        const std::string pip = folder.path() + "Glimmerons/Pip/";
        fs::remove_all(pip + "Clusters");
        fs::create_directories(pip + "Clusters");
        fs::remove(pip + "Categories.xml");
        fs::remove(pip + "Settings.xml");
        return pip;
    }
    std::vector<std::string> At(Window window, int x, int y) { return manager_.At(window, x, y); }
    static int RowY(int row) { return ManagementWindowDriver::RowY(row); }
    static constexpr int kNameX = ManagementWindowDriver::kNameX;
    void ClickRow(Window frame, int row, int button = 1) { manager_.ClickRow(frame, row, button); }
    std::vector<Window> ToolkitWindowList() { return manager_.ToolkitWindowList(); }
    std::size_t ToolkitWindows() { return manager_.ToolkitWindows(); }
    std::vector<Window> OpenMenu(const std::function<void()>& input) {
        const std::vector<Window> menu = manager_.OpenMenu(input);
        EXPECT_FALSE(menu.empty()) << "no menu";
        return menu;
    }
    void WaitUntilClosed(const std::vector<Window>& menu) {
        EXPECT_TRUE(manager_.WaitUntilClosed(menu)) << "the menu stayed open";
    }
    void RowCommand(Window frame, int row, const std::string& letter) {
        EXPECT_TRUE(manager_.RowCommand(frame, row, letter)) << "row " << row << " " << letter;
    }
    void MenuItem(int n) { EXPECT_TRUE(manager_.MenuItem(n)) << "the menu stayed open"; }
    void ClickButton(Window frame, int y) { manager_.ClickButton(frame, y); }
    static constexpr int kCollidersButtonY = ManagementWindowDriver::kCollidersButtonY,
                         kEmosButtonY = ManagementWindowDriver::kEmosButtonY;
    void DoubleClickRow(Window frame, int row) { manager_.DoubleClickRow(frame, row); }
    void DragRow(Window frame, int fromRow, int toRow) { manager_.DragRow(frame, fromRow, toRow); }
    void Answer(const std::string& title, const std::string& text) {
        EXPECT_TRUE(manager_.Answer(title, text)) << title;
    }
    // The segments whose start the debug log shows (a segment with a sound logs
    // "name: sound" as it starts), in order, from the log's `from`-th character on.
    static std::vector<std::string> Started(const std::string& log, std::size_t from) {
        std::vector<std::string> names;
        for (std::size_t line = from; line < log.size();) {
            const std::size_t end = std::min(log.find('\n', line), log.size());
            const std::string text = log.substr(line, end - line);
            const auto colon = text.find(": Pip_");
            if (colon != std::string::npos) names.push_back(text.substr(0, colon));
            line = end + 1;
        }
        return names;
    }
    // How often the segment started from the log's `from`-th character on.
    static long Starts(const std::string& log, std::size_t from, const std::string& name) {
        const auto names = Started(log, from);
        return std::count(names.begin(), names.end(), name);
    }
    // Which pixels of the composited screen's rectangle are dark (text on the lists' light
    // rows), row by row.
    std::vector<bool> DarkPixels(int x, int y, int width, int height) {
        std::vector<bool> dark;
        XImage* image = XGetImage(display_, DefaultRootWindow(display_), x, y, unsigned(width),
                                  unsigned(height), AllPlanes, ZPixmap);
        if (!image) return dark;
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column) {
                const unsigned long pixel = XGetPixel(image, column, row);
                dark.push_back(((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF) <
                               200);
            }
        XDestroyImage(image);
        return dark;
    }
    // A row of the in-game tabbed list (below the "Colliders" switch): its text, as dark pixels.
    std::vector<bool> InGameRowText(int row) {
        const std::vector<std::string> at = InGameRowPoint(row);
        return DarkPixels(std::stoi(at[0]) - 30, std::stoi(at[1]) - 6, 150, 12);
    }
    // How many rows of the shown content page, from the top, show a name: text that stands
    // out from the row's own colour (dark on white or blue, white on the focused row's blue).
    int TextRows(Window frame) {
        const Geometry g = GeometryOf(frame);
        int rows = 0;
        while (ShowsText({g.x + 205, g.y + RowY(rows) - 7, 190, 14})) ++rows;
        return rows;
    }
    // Whether the screen's rectangle shows text: pixels that stand out from its commonest
    // colour.
    bool ShowsText(const Geometry& area) {
        std::map<unsigned long, int> colours;
        CountPixels(area, [&](unsigned long pixel) {
            ++colours[pixel];
            return false;
        });
        if (colours.empty()) return false;
        const unsigned long background =
            std::max_element(colours.begin(), colours.end(), [](const auto& a, const auto& b) {
                return a.second < b.second;
            })->first;
        int text = 0;
        for (const auto& [pixel, count] : colours) {
            int difference = 0;
            for (int shift : {0, 8, 16})
                difference +=
                    std::abs(int((pixel >> shift) & 0xFF) - int((background >> shift) & 0xFF));
            if (difference > 250) text += count;
        }
        return text > 20;
    }
    // The playlists' rows in the left column, 23 pixels apart: a point on the row's name.
    std::vector<std::string> PlaylistRow(Window frame, int row) {
        return manager_.PlaylistRow(frame, row);
    }
    bool PlaylistListed(Window frame, int row) {
        const Geometry g = GeometryOf(frame);
        return ShowsText({g.x + 20, g.y + 277 + 23 * row - 7, 130, 14});
    }
    // Opens the playlist row's popup menu and closes it again: input sent before it has been
    // handled once the menu shows (the toolkit handles its input in order).
    void WaitForInputHandled(Window frame) {
        const auto at = PlaylistRow(frame, 0);
        const auto menu = OpenMenu([&] {
            Xdotool({"mousemove", at[0], at[1], "sleep", "0.3", "click", "3"});
        });
        Xdotool({"key", "Escape"});
        WaitUntilClosed(menu);
    }
    // Clicks the first tool of the toolbar ("Create playlist") and waits for its dialog.
    Window OpenCreatePlaylistDialog(Window frame) {
        Geometry g = GeometryOf(frame);
        ClickAt(g.x + 18, g.y + 16);
        return WaitForTitled("Create playlist");
    }
    ManagementWindowDriver manager_{*this};
};

GAME_THREADS_TEST_F(ManagementWindowTest,
                    ManageShowsItInPlaceOfTheInterfaceAndItFadesWithTheInterface) {
    GameFolder folder("manage");
    Window frame = OpenManagementWindow(folder);
    ASSERT_NE(frame, 0u);
    EXPECT_TRUE(WaitUntil([&] { return FindMapped("GDI_20020") == 0; }))
        << "the interface stayed while the management window shows";

    // "Min/Max UI" from the tray fades the interface out, and the window with it.
    int shown = 0;
    EXPECT_TRUE(WaitUntil([&] { return (shown = PaintedUpperThird(frame)) > 1000; })) << shown;
    TrayMenu({"Down", "Down", "Return"});
    EXPECT_TRUE(WaitUntil([&] { return PaintedUpperThird(frame) == 0; }));
    TrayMenu({"Down", "Down", "Return"});
    EXPECT_TRUE(WaitUntil([&] { return PaintedUpperThird(frame) >= shown * 9 / 10; }));

    // Closing only hides it and brings the interface back; "Manage" shows it again.
    CloseWindow(frame);
    EXPECT_TRUE(WaitUntil([&] { return !Shown(frame); }));
    Window manage = 0;
    ASSERT_TRUE(WaitUntil([&] { return (manage = FindMapped("GDI_20020")) != 0; }));
    ASSERT_TRUE(WaitUntil([&] { return ShownInFull(manage); })) << "Manage never showed";
    Geometry button = GeometryOf(manage);
    ClickAt(button.x + button.width / 2, button.y + button.height / 2);
    EXPECT_TRUE(WaitUntil([&] { return Shown(frame); }));
}

// Faded out with the interface ("Min/Max UI" from the tray) the window takes no clicks: they
// reach the window below it. Faded in again it shows as before.
TEST_F(ManagementWindowTest, FadedOutItLetsClicksThroughToTheWindowBelow) {
    GameFolder folder("manage-faded");
    Window frame = OpenManagementWindow(folder);
    ASSERT_NE(frame, 0u);
    int shown = 0;
    ASSERT_TRUE(WaitUntil([&] { return (shown = PaintedUpperThird(frame)) > 1000; })) << shown;
    Geometry area = GeometryOf(frame);
    area.height /= 3;
    TrayMenu({"Down", "Down", "Return"});
    ASSERT_TRUE(WaitUntil([&] { return PaintedUpperThird(frame) == 0; }));

    // Another program's window under the management window's area, lowest of all.
    const Window below = XCreateSimpleWindow(display_, DefaultRootWindow(display_), area.x, area.y,
                                             unsigned(area.width), unsigned(area.height), 0, 0, 0);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    XChangeWindowAttributes(display_, below, CWOverrideRedirect, &attributes);
    XSelectInput(display_, below, ButtonPressMask | StructureNotifyMask);
    XMapWindow(display_, below);
    XLowerWindow(display_, below);
    XFlush(display_);
    XEvent event;
    ASSERT_TRUE(
        WaitUntil([&] { return XCheckTypedWindowEvent(display_, below, MapNotify, &event); }));
    ClickAt(area.x + area.width / 2, area.y + area.height / 2);
    EXPECT_TRUE(WaitUntil(
        [&] { return XCheckTypedWindowEvent(display_, below, ButtonPress, &event) == True; },
        10000))
        << "the faded-out window took the click";
    XDestroyWindow(display_, below);
    XFlush(display_);

    TrayMenu({"Down", "Down", "Return"});
    EXPECT_TRUE(
        WaitUntil([&] { return Shown(frame) && PaintedUpperThird(frame) >= shown * 9 / 10; }));
}

// A double click on "Manage" as it first opens the window leaves it shown: the second click
// finds it shown and does nothing.
GAME_THREADS_TEST_F(ManagementWindowTest, ADoubleClickOnManageLeavesItShown) {
    GameFolder folder("manage-double");
    StartGameAndChoose(folder, 0);
    const Window character = WaitForCharacter();
    Window manage = 0;
    ASSERT_TRUE(WaitUntil([&] { return (manage = FindMapped("GDI_20020")) != 0; }));
    const Geometry button = GeometryOf(manage);
    Xdotool({"mousemove", std::to_string(button.x + button.width / 2),
             std::to_string(button.y + button.height / 2), "click", "--repeat", "2", "--delay",
             "80", "1"});
    const Window frame = WaitForTitled(kTitle);
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(WaitUntilItHoldsTheKeyboard(frame));
    // A key pressed after the clicks is handled after them: once it plays, both were.
    Xdotool({"windowfocus", "--sync", std::to_string(character)});
    Xdotool({"key", "1"});
    ASSERT_TRUE(WaitUntil([&] { return Starts(folder.DebugLog(), 0, "wave") >= 1; }));
    EXPECT_TRUE(Shown(frame)) << "the second click closed the window";
    EXPECT_EQ(FindMapped("GDI_20020"), 0u) << "the interface came back";
}

GAME_THREADS_TEST_F(ManagementWindowTest, WhileItsDialogIsOpenTheGameGoesOnAndATrayExitClosesIt) {
    GameFolder folder("manage-dialog");
    Window frame = OpenManagementWindow(folder);
    ASSERT_NE(frame, 0u);
    Window character = WaitForCharacter();

    Window dialog = OpenCreatePlaylistDialog(frame);
    ASSERT_NE(dialog, 0u);
    // The character's frames go on: its window's pixels change while the dialog is open.
    auto first = WindowPixels(character);
    EXPECT_TRUE(WaitUntil([&] { return WindowPixels(character) != first; }, 10000))
        << "the character froze while the dialog was open";
    // A name typed and confirmed makes the playlist; the game saves it at its end.
    Xdotool({"windowfocus", "--sync", std::to_string(dialog)});
    Xdotool({"key", "ctrl+a"});
    TypeInto("Create playlist", "Dance", "Return");
    EXPECT_TRUE(WaitUntil([&] { return !Shown(dialog); }));

    // With the dialog open again, the tray answers and its "Exit" ends the game.
    ASSERT_NE(OpenCreatePlaylistDialog(frame), 0u);
    TrayMenu({"Up", "Return"});
    EXPECT_EQ(game_->Wait(30000), 0);
    const std::string playlists = ReadFileText(folder.path() + "Glimmerons/Pip/XML/Playlists.xml");
    EXPECT_NE(playlists.find("Dance"), std::string::npos) << playlists;
}

// The tray's "Install Gear Pack" dialog does not hold the game: the character goes on, and a
// character switch chosen meanwhile closes the dialog and happens.
GAME_THREADS_TEST_F(ManagementWindowTest, ASwitchChosenWhileTheTrayInstallDialogIsOpenClosesIt) {
    GameFolder folder("install-switch");
    StartGameAndChoose(folder, 0);
    Window character = WaitForCharacter();
    TrayMenu({"Up", "Up", "Return"});  // "Install Gear Pack"
    Window dialog = WaitForTitled("Open gear pack");
    ASSERT_NE(dialog, 0u);
    auto first = WindowPixels(character);
    EXPECT_TRUE(WaitUntil([&] { return WindowPixels(character) != first; }, 10000))
        << "the character froze while the dialog was open";
    // "Select Glimmeron", then the second character.
    TrayMenu({"Down", "Down", "Down", "Down", "Down", "Right", "Down", "Return"});
    EXPECT_TRUE(WaitUntil([&] { return !Shown(dialog); }));
    // Bramble's render area is 560 pixels square.
    EXPECT_TRUE(WaitUntil([&] {
        Window window = FindMapped("ZelmoObjectWindow");
        return window != 0 && GeometryOf(window).width == 560;
    }));
}

// The interface's "Install" does what the tray's "Install Gear Pack" does: the pack chosen in
// the open dialog is installed, announced, and in the catalogue at once.
GAME_THREADS_TEST_F(ManagementWindowTest,
                    PanelInstallAnnouncesThePackAndRebuildsTheCatalogueAtOnce) {
    NotificationDaemon daemon(xvfb_->display());
    ASSERT_TRUE(daemon.ok());
    GameFolder folder("panel-install");
    ziptest::ScratchFolder source;
    ziptest::WriteBytes(source.path() + "info", "Pip");
    ziptest::WriteBytes(source.path() + "Skins/Red.dds", "r");
    const std::string pack = source.path() + "Suits.zcp";
    ASSERT_TRUE(CreateZipFromFiles(NarrowToWide(pack), {"info", "Skins/Red.dds"}, source.path(),
                                   BuildSettings::kArchivePassword));

    StartGameAndChoose(folder, 0, {"DBUS_SESSION_BUS_ADDRESS=" + daemon.busAddress()});
    WaitForCharacter();
    ClickElement(20016);  // "Install"
    TypeInto("Open gear pack", pack, "Return");
    std::vector<ReceivedNotification> received;
    // The dialog, the hand-over and the rebuild take a while on a slow (sanitizer) build.
    ASSERT_TRUE(WaitUntil([&] { return !(received = daemon.Received()).empty(); }, 60000))
        << folder.DebugLog();
    EXPECT_EQ(received[0].body, "New Gear have been installed");
    EXPECT_TRUE(fs::exists(folder.path() + "Glimmerons/Pip/Clusters/Suits.zcp"));

    TrayMenu({"Up", "Return"});
    ASSERT_EQ(game_->Wait(30000), 0);
    // Written at the end from the catalogue in memory: the rebuild took the pack in.
    const std::string categories = ReadFileText(folder.path() + "Glimmerons/Pip/Categories.xml");
    EXPECT_NE(categories.find("Suits.zcp"), std::string::npos) << categories;
}

// The gear page: a pack's skins are listed; one is renamed, a folder is made and the skin
// dragged into it, another skin is deleted from its pack, a double click applies a skin. After
// a restart the names and the folder are as left and the deleted skin is gone.
TEST_F(ManagementWindowTest, GearPageRenamesSortsIntoFoldersDeletesAndApplies) {
    GameFolder folder("gear");
    const std::string clusters = FreshPip(folder) + "Clusters/";
    ziptest::ScratchFolder source;
    ziptest::WriteBytes(source.path() + "info", "Pip");
    for (const char* skin : {"Red", "Blue", "Green"})
        ziptest::WriteBytes(source.path() + "Skins/" + skin + ".dds", skin);
    ASSERT_TRUE(CreateZipFromFiles(NarrowToWide(clusters + "Suits.zcp"),
                                   {"info", "Skins/Red.dds", "Skins/Blue.dds", "Skins/Green.dds"},
                                   source.path(), BuildSettings::kArchivePassword));
    Window frame = OpenManagementWindow(folder);
    ASSERT_NE(frame, 0u);
    // Rows: "Default", Red, Blue, Green (one date: catalogue order).
    RowCommand(frame, 2, "r");
    Answer("Rename gear", "Navy");
    RowCommand(frame, 0, "f");
    Answer("Create folder", "Cool");
    // Rows: "Default", Red, Navy, Green, "Cool".
    DragRow(frame, 2, 4);
    // Rows: "Default", Red, Green, "Cool", Navy.
    RowCommand(frame, 2, "d");
    // Rows: "Default", Red, "Cool", Navy.
    DoubleClickRow(frame, 3);
    ExitFromTray();

    auto entries = ListZipEntries(clusters + "Suits.zcp", "");
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"Skins/Blue.dds", "Skins/Red.dds", "info"}));
    const std::string settings = ReadFileText(folder.path() + "Glimmerons/Pip/Settings.xml");
    EXPECT_NE(settings.find("Skins/Blue.dds"), std::string::npos) << settings;

    // A second run reads it all back and writes it again unchanged.
    StartGameAndChoose(folder, 0);
    WaitForCharacter();
    WaitForInterface();
    ExitFromTray();
    const std::string categories = ReadFileText(folder.path() + "Glimmerons/Pip/Categories.xml");
    EXPECT_NE(categories.find(R"(name="Cool" type="gear")"), std::string::npos) << categories;
    EXPECT_NE(categories.find(R"(name="Navy")"), std::string::npos) << categories;
    EXPECT_EQ(categories.find("Green"), std::string::npos) << categories;
    const auto cool = categories.find(R"(name="Cool")");
    const auto id = categories.rfind("id=\"", cool);
    ASSERT_NE(id, std::string::npos);
    const std::string coolId = categories.substr(id + 4, categories.find('"', id + 4) - id - 4);
    EXPECT_NE(categories.find(R"(name="Navy" category=")" + coolId + "\""), std::string::npos)
        << categories;
}

// The colliders page: a double click on a set while colliders are off activates it and its
// pictures fade in; deleting it removes its pack and its row in the in-game colliders tab.
TEST_F(ManagementWindowTest, ColliderPageActivatesASetAndDeletesIt) {
    GameFolder folder("colliders");
    const std::string clusters = FreshPip(folder) + "Clusters/";
    FixtureFolder source;
    source.Write("info", "Pip");
    fs::create_directories(source.path() + "Images");
    source.Png("Images/rock.png", 60, 60, 0xFFFF00FF);
    source.Write("Cluster.xml", R"(<clusters><cluster image="Images/rock.png" x="100" y="100">
        <region type="box" width="60" height="60"/></cluster></clusters>)");
    ASSERT_TRUE(CreateZipFromFiles(NarrowToWide(clusters + "Rocks.zcp"),
                                   {"info", "Cluster.xml", "Images/rock.png"}, source.path(),
                                   BuildSettings::kArchivePassword));
    Window frame = OpenManagementWindow(folder);
    ASSERT_NE(frame, 0u);
    const Geometry rock{100, 100, 60, 60};
    auto magenta = [&] {
        return CountPixels(rock, [](unsigned long pixel) { return pixel == 0xFF00FF; });
    };
    EXPECT_EQ(magenta(), 0);  // colliders start off
    ClickButton(frame, kCollidersButtonY);
    // Rows: "Default", Rocks.
    DoubleClickRow(frame, 1);
    EXPECT_TRUE(WaitUntil([&] { return magenta() > 3000; })) << "the set did not fade in";

    RowCommand(frame, 1, "d");
    EXPECT_TRUE(WaitUntil([&] { return !fs::exists(clusters + "Rocks.zcp"); }));
    // The in-game colliders tab lists no set any more.
    CloseWindow(frame);
    ASSERT_TRUE(WaitUntil([&] { return FindMapped("GDI_20020") != 0; }));
    ShowInGameTab(1);
    const auto row = InGameRowText(0);
    EXPECT_EQ(std::count(row.begin(), row.end(), true), 0) << "the deleted set is still listed";
    ExitFromTray();
}

// The emo page lists the character's animations: one is renamed and dragged into a new
// folder, another becomes the default and gets a sound file, a built-in one refuses to go.
// A restart keeps names, folder, default and sound.
TEST_F(ManagementWindowTest, EmoPageRenamesFilesSetsTheDefaultAndLoadsASound) {
    GameFolder folder("emos");
    const std::string pip = FreshPip(folder);
    FixtureFolder sounds;
    WorkingFolder here(sounds.path());
    WriteFileBytes(sounds.path() + "beep.wav", ConstantWave(0.5, 0.5, 4410));
    Window frame = OpenManagementWindow(folder);
    ASSERT_NE(frame, 0u);
    ClickButton(frame, kEmosButtonY);
    // Rows: "Default", idle, run, getup, push, rollup, wave, jump, dance, ... (14 animations).
    RowCommand(frame, 6, "r");
    Answer("Rename animation", "Hello");
    RowCommand(frame, 0, "f");
    Answer("Create folder", "Moves");
    DragRow(frame, 6, 15);  // "Hello" onto "Moves"
    // Rows: "Default", idle, run, getup, push, rollup, jump, dance, ...
    RowCommand(frame, 6, "");
    MenuItem(2);  // "Set as Default"
    RowCommand(frame, 6, "");
    MenuItem(4);  // "Load Sound"
    ChooseFile("Open sound file...", "beep.wav");
    EXPECT_TRUE(WaitUntil([&] {
        return folder.DebugLog().find("Sound given to jump: beep.wav") != std::string::npos;
    })) << folder.DebugLog();
    EXPECT_TRUE(fs::exists(pip + "Sounds/beep.wav"));

    EXPECT_EQ(FindTitled("Zelmo"), 0u);
    RowCommand(frame, 7, "d");  // "dance" is the character's own
    Window refusal = WaitForTitled("Zelmo");
    ASSERT_NE(refusal, 0u);
    Xdotool({"windowfocus", "--sync", std::to_string(refusal)});
    Xdotool({"key", "Return"});
    EXPECT_TRUE(WaitUntil([&] { return !Shown(refusal); }));
    ExitFromTray();

    StartGameAndChoose(folder, 0);
    WaitForCharacter();
    WaitForInterface();
    ExitFromTray();
    const std::string settings = ReadFileText(pip + "Settings.xml");
    EXPECT_NE(settings.find(R"(<defaultAnimation archive="" name="jump")"), std::string::npos)
        << settings;
    const std::string categories = ReadFileText(pip + "Categories.xml");
    const auto moves = categories.find(R"(name="Moves" type="emo")");
    ASSERT_NE(moves, std::string::npos) << categories;
    const auto id = categories.rfind("id=\"", moves);
    const std::string movesId = categories.substr(id + 4, categories.find('"', id + 4) - id - 4);
    EXPECT_NE(categories.find(R"(name="Hello" cluster="" category=")" + movesId + "\""),
              std::string::npos)
        << categories;
    EXPECT_NE(categories.find(R"(segmentName="jump")"), std::string::npos);
    EXPECT_NE(categories.find(R"(sound="beep.wav")"), std::string::npos) << categories;
    EXPECT_NE(categories.find(R"(segmentName="dance")"), std::string::npos);
}

// "Load Sound" gives an emo that has none the chosen file, and the emo plays it the next time
// it plays: the game's sound output, written to a file by OpenAL in place of a sound card,
// holds the file's steady level once.
GAME_THREADS_TEST_F(ManagementWindowTest, LoadSoundIsHeardTheNextTimeTheEmoPlays) {
    GameFolder folder("emo-sound");
    const std::string pip = FreshPip(folder);
    FixtureFolder files;
    WorkingFolder here(files.path());
    // A level that no sound of the game holds: 0.4 of full scale on both channels for 0.3 s.
    WriteFileBytes(files.path() + "hum.wav", ConstantWave(0.4, 0.4, 13230));
    const std::string output = files.path() + "played.wav";
    Window frame = OpenManagementWindow(folder, WaveWriterEnvironment(files.path(), output));
    ASSERT_NE(frame, 0u);
    ClickButton(frame, kEmosButtonY);
    // Rows: "Default", idle, run, getup, pushup, rollup, wave, jump, dance, bow (no sound).
    RowCommand(frame, 9, "");
    MenuItem(4);  // "Load Sound"
    ChooseFile("Open sound file...", "hum.wav");
    // The file is copied off the engine lock; the emo takes it after.
    ASSERT_TRUE(WaitUntil([&] {
        return folder.DebugLog().find("Sound given to bow: hum.wav") != std::string::npos;
    })) << folder.DebugLog();
    ASSERT_TRUE(fs::exists(pip + "Sounds/hum.wav"));
    const std::size_t start = folder.DebugLog().size();
    DoubleClickRow(frame, 9);
    // A segment with a sound logs "name: sound" as it starts.
    EXPECT_TRUE(WaitUntil([&] {
        return folder.DebugLog().find("bow: hum.wav", start) != std::string::npos;
    })) << folder.DebugLog().substr(start);
    // The output is written as it is mixed, at the sound's own pace: the game ends once a
    // second more has been written, the 0.3 s sound and its start's lag.
    std::error_code error;
    const auto writtenAtStart = fs::file_size(output, error);
    EXPECT_TRUE(WaitUntil(
        [&] { return fs::file_size(output, error) >= writtenAtStart + 44100 * 2 * 4; }, 60000))
        << "the sound output stopped";
    ExitFromTray();

    // Stretches of at least 0.2 s in which both channels hold one level above 0.1.
    const std::vector<float> played = ReadFloatStereoWave(output);
    ASSERT_GT(played.size(), 2u * 44100) << "no sound output was written";
    int stretches = 0;
    float level = 0;
    std::size_t run = 0;
    for (std::size_t i = 1; i < played.size() / 2; ++i) {
        const float left = played[2 * i], right = played[2 * i + 1];
        const bool steady = std::abs(left) > 0.1f && std::abs(left - played[2 * i - 2]) < 1e-4f &&
                            std::abs(right - played[2 * i - 1]) < 1e-4f;
        run = steady ? run + 1 : 0;
        if (run == 8820) {
            ++stretches;
            level = left;
        }
    }
    EXPECT_EQ(stretches, 1) << "the loaded sound was not heard exactly once";
    std::cout << "loaded sound heard at level " << level << "\n";
}

// The playlists tab: a playlist is made with the toolbar, emos are added to it from the emo
// page, its entries reordered by dragging and given a loop count, and it is exported to an
// ".emo" file that a fresh data folder imports.
TEST_F(ManagementWindowTest, PlaylistIsBuiltReorderedExportedAndImportedElsewhere) {
    GameFolder folder("playlists"), fresh("playlists-fresh");
    for (const GameFolder* game : {&folder, &fresh})
        fs::remove(FreshPip(*game) + "XML/Playlists.xml");
    FixtureFolder exported;
    WorkingFolder here(exported.path());
    const std::string emoFile = exported.path() + "dance.emo";
    auto tool = [&](Window frame, int x) {
        auto at = At(frame, x, 20);
        Xdotool({"mousemove", at[0], at[1], "click", "1"});
    };
    auto clickPlaylist = [&](Window frame, int button) {
        auto at = PlaylistRow(frame, 0);
        Xdotool({"mousemove", at[0], at[1], "sleep", "0.3", "click", std::to_string(button)});
    };

    Window frame = OpenManagementWindow(folder);
    ASSERT_NE(frame, 0u);
    tool(frame, 25);  // "Create playlist"
    Answer("Create playlist", "Dance");
    ClickButton(frame, kEmosButtonY);
    // Emo rows: "Default", idle, run, getup, push, rollup, wave, jump, dance, bow, ...
    for (int row : {2, 7, 9}) {
        RowCommand(frame, row, "");
        // "Add to Playlist", then in its submenu the playlist after "New Playlist".
        const std::size_t menus = ToolkitWindows();
        Xdotool({"key", "--delay", "150", "Down", "Down", "Down", "Right"});
        EXPECT_TRUE(WaitUntil([&] { return ToolkitWindows() > menus; })) << "no submenu";
        Xdotool({"key", "--delay", "150", "Down", "Return"});
        EXPECT_TRUE(WaitUntil([&] { return ToolkitWindows() < menus; })) << "menu still open";
    }
    clickPlaylist(frame, 1);
    // Item rows (no folders): run, jump, bow.
    DragRow(frame, 0, 2);  // run onto the last row
    // Item rows: jump, bow, run.
    RowCommand(frame, 0, "");
    MenuItem(2);  // "Set Loop Count"
    const Window loops = WaitForTitled("Select loops");
    TypeInto("Select loops", "", "Down");
    Xdotool({"key", "--delay", "150", "Down", "Down", "Down", "Return"});  // 5
    EXPECT_TRUE(WaitUntil([&] { return !Shown(loops); })) << "Select loops";
    clickPlaylist(frame, 1);
    OpenMenu([&] { clickPlaylist(frame, 3); });
    Xdotool({"key", "e"});  // "Export Playlist"
    ChooseFile("Save emo pack", "dance.emo");
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(emoFile); }));
    ExitFromTray();

    for (const std::string& file : {folder.path() + "Glimmerons/Pip/XML/Playlists.xml", emoFile}) {
        const std::string text = ReadFileText(file);
        const auto jump = text.find(R"(name="jump")"), bow = text.find(R"(name="bow")"),
                   run = text.find(R"(name="run")");
        EXPECT_NE(text.find(R"(name="Dance")"), std::string::npos) << text;
        EXPECT_TRUE(jump < bow && bow < run && run != std::string::npos) << text;
        EXPECT_NE(text.find(R"(name="jump" clusterName="" repeatTimes="5")"), std::string::npos)
            << text;
    }

    // The exported file is imported into a data folder that has no playlist.
    game_.reset();
    Window other = OpenManagementWindow(fresh);
    ASSERT_NE(other, 0u);
    tool(other, 68);  // "Open playlist"
    ASSERT_FALSE(PlaylistListed(other, 0));
    ChooseFile("Open emo pack", "dance.emo");
    EXPECT_TRUE(WaitUntil([&] { return PlaylistListed(other, 0); })) << "nothing was imported";
    ExitFromTray();
    const std::string imported = ReadFileText(fresh.path() + "Glimmerons/Pip/XML/Playlists.xml");
    EXPECT_NE(imported.find(R"(name="Dance")"), std::string::npos) << imported;
    EXPECT_NE(imported.find(R"(name="jump" clusterName="" repeatTimes="5")"), std::string::npos)
        << imported;
}

// A ".emo" file handed to the running game while the playlists show: the list follows the
// import at once, the playlist that was picked stays picked, and "Delete Playlist" on the row
// showing it removes that playlist and no other.
GAME_THREADS_TEST_F(ManagementWindowTest,
                    PlaylistsHandedOverWhileShownAreListedAndTheDeleteTakesThePickedOne) {
    NotificationDaemon daemon(xvfb_->display());
    ASSERT_TRUE(daemon.ok());
    GameFolder folder("playlist-handover"), second("playlist-handover-second");
    const std::string playlists = FreshPip(folder) + "XML/Playlists.xml";
    WriteFileBytes(playlists, R"(<playlists><playlist name="Show Time">
                                   <element name="bow" clusterName=""/>
                                 </playlist></playlists>)");
    const std::string emoFile = folder.path() + "dance.emo";
    WriteFileBytes(emoFile, R"(<playlists><playlist name="Dance">
                                 <element name="dance" clusterName=""/>
                               </playlist></playlists>)");
    Window frame =
        OpenManagementWindow(folder, {"DBUS_SESSION_BUS_ADDRESS=" + daemon.busAddress()});
    ASSERT_NE(frame, 0u);
    auto at = PlaylistRow(frame, 0);
    Xdotool({"mousemove", at[0], at[1], "sleep", "0.3", "click", "1"});  // "Show Time"
    // The pick comes before the hand-over, which reaches the game another way.
    WaitForInputHandled(frame);

    auto sender = Start({second.path() + kGameProgram, emoFile});
    EXPECT_EQ(sender->Wait(30000), 0);
    ASSERT_TRUE(WaitUntil([&] { return !daemon.Received().empty(); }, 60000)) << folder.DebugLog();
    EXPECT_EQ(daemon.Received()[0].body, "New Playlists have been installed");

    // Rows now: Dance, Show Time. "Delete Playlist" from the second row's menu.
    ASSERT_TRUE(WaitUntil([&] { return PlaylistListed(frame, 1); })) << "the list was not refilled";
    at = PlaylistRow(frame, 1);
    Xdotool({"mousemove", at[0], at[1], "sleep", "0.3", "click", "1"});
    const auto menu = OpenMenu([&] { Xdotool({"click", "3"}); });
    Xdotool({"key", "d"});
    WaitUntilClosed(menu);
    ExitFromTray();

    const std::string text = ReadFileText(playlists);
    EXPECT_NE(text.find(R"(name="Dance")"), std::string::npos) << text;
    EXPECT_EQ(text.find(R"(name="Show Time")"), std::string::npos) << text;
}

// The emo page's rows drag only into its folders: emos dropped onto a playlist in the left
// column do not join it (they join from the row menu's "Add to playlist").
TEST_F(ManagementWindowTest, EmosDroppedOnAPlaylistDoNotJoinIt) {
    GameFolder folder("playlist-drop");
    const std::string playlists = FreshPip(folder) + "XML/Playlists.xml";
    fs::remove(playlists);
    Window frame = OpenManagementWindow(folder);
    ASSERT_NE(frame, 0u);
    auto at = At(frame, 25, 20);
    Xdotool({"mousemove", at[0], at[1], "click", "1"});  // "Create playlist"
    Answer("Create playlist", "Mix");
    ClickButton(frame, kEmosButtonY);
    // Emo rows: "Default", idle, run, getup, pushup, rollup, wave, jump, dance, bow, ...
    const auto playlist = At(frame, 50, 277);
    for (int row : {6, 9, 8}) {
        auto from = At(frame, kNameX, RowY(row));
        Xdotool(manager_test::ListDragScript(from[0], from[1], playlist[0], playlist[1]));
    }
    ExitFromTray();

    const std::string text = ReadFileText(playlists);
    EXPECT_NE(text.find(R"(name="Mix")"), std::string::npos) << text;
    for (const char* emo : {R"(name="wave")", R"(name="bow")", R"(name="dance")"})
        EXPECT_EQ(text.find(emo), std::string::npos) << emo << "\n" << text;
}

// A skin deleted or renamed on the management window's gear page leaves the in-game skins tab
// or changes its name there at once, and one deleted from the in-game tab leaves the gear
// page: both lists show what the catalogue holds, whichever of them was asked.
TEST_F(ManagementWindowTest, ASkinDeletedOnEitherListLeavesTheOther) {
    GameFolder folder("delete-both");
    const std::string clusters = FreshPip(folder) + "Clusters/";
    ziptest::ScratchFolder source;
    ziptest::WriteBytes(source.path() + "info", "Pip");
    std::vector<std::string> entries{"info"};
    for (const char* skin : {"Red", "Blue", "Green", "Gold"}) {
        ziptest::WriteBytes(source.path() + "Skins/" + skin + ".dds", skin);
        entries.push_back(std::string("Skins/") + skin + ".dds");
    }
    ASSERT_TRUE(CreateZipFromFiles(NarrowToWide(clusters + "Suits.zcp"), entries, source.path(),
                                   BuildSettings::kArchivePassword));
    StartGameAndChoose(folder, 0);
    WaitForCharacter();
    WaitForInterface();
    // Rows: Red (applied at the start, so grey), Blue, Green, Gold, nothing.
    std::vector<std::vector<bool>> before;
    for (int row = 0; row < 5; ++row) before.push_back(InGameRowText(row));
    ASSERT_GT(std::count(before[2].begin(), before[2].end(), true), 20) << "no text on the row";
    ASSERT_EQ(std::count(before[4].begin(), before[4].end(), true), 0);

    Window manage = FindMapped("GDI_20020");
    ASSERT_NE(manage, 0u);
    Geometry button = GeometryOf(manage);
    ClickAt(button.x + button.width / 2, button.y + button.height / 2);
    Window frame = WaitForTitled(kTitle);
    ASSERT_NE(frame, 0u);
    // Gear rows: "Default", Red, Blue, Green, Gold (once the list has painted).
    int rows = 0;
    EXPECT_TRUE(WaitUntil([&] { return (rows = TextRows(frame)) == 5; }, 5000)) << rows;
    RowCommand(frame, 2, "d");
    EXPECT_TRUE(WaitUntil([&] { return ListZipEntries(clusters + "Suits.zcp", "").size() == 4; }));
    RowCommand(frame, 1, "r");
    Answer("Rename gear", "Ruby");
    CloseWindow(frame);
    ASSERT_TRUE(WaitUntil([&] { return FindMapped("GDI_20020") != 0; }));
    WaitForInterface();
    // Red renamed; Green and Gold moved up a row; the row below them is empty.
    const auto listedAfterDelete = [&] {
        return InGameRowText(0) != before[0] && InGameRowText(1) == before[2] &&
               InGameRowText(2) == before[3] && InGameRowText(3) == before[4];
    };
    EXPECT_TRUE(WaitUntil(listedAfterDelete, 10000));
    EXPECT_NE(InGameRowText(0), before[0]) << "Red kept its name";
    EXPECT_EQ(InGameRowText(1), before[2]) << "Blue is still listed";
    EXPECT_EQ(InGameRowText(2), before[3]);
    EXPECT_EQ(InGameRowText(3), before[4]);

    // "Delete" from the in-game row's menu (its last item): Green goes.
    const std::vector<std::string> green = InGameRowPoint(1);
    Xdotool({"mousemove", green[0], green[1], "click", "1", "sleep", "0.3", "click", "3"});
    ASSERT_TRUE(WaitUntil([&] { return FindMapped("GlimPopupMenu") != 0; })) << "no menu";
    Xdotool({"key", "--delay", "120", "Up", "Return"});
    EXPECT_TRUE(WaitUntil([&] { return ListZipEntries(clusters + "Suits.zcp", "").size() == 3; }));
    // The row is selected now: its text lies on another colour, which shifts a few edge pixels.
    std::size_t differing = 0;
    EXPECT_TRUE(WaitUntil(
        [&] {
            const auto gold = InGameRowText(1);
            differing = 0;
            for (std::size_t i = 0; i < gold.size() && i < before[3].size(); ++i)
                differing += gold[i] != before[3][i] ? 1 : 0;
            return differing < 10;
        },
        10000))
        << "Gold is not next: " << differing << " of the text pixels differ";
    ClickAt(button.x + button.width / 2, button.y + button.height / 2);
    EXPECT_TRUE(WaitUntil([&] { return Shown(frame); }));
    // Gear rows: "Default", Ruby, Gold.
    EXPECT_TRUE(WaitUntil([&] { return (rows = TextRows(frame)) == 3; }, 10000))
        << "the gear page lists " << rows << " rows";
    ExitFromTray();
}

// A skin that may be removed but whose pack cannot be rewritten (it was spoilt after the start)
// is not called a default one: the box says what failed.
TEST_F(ManagementWindowTest, ADeleteThatCannotRewriteThePackSaysSo) {
    GameFolder folder("gear-unwritable");
    const std::string clusters = FreshPip(folder) + "Clusters/";
    ziptest::ScratchFolder source;
    ziptest::WriteBytes(source.path() + "info", "Pip");
    std::vector<std::string> entries{"info"};
    for (const char* skin : {"Red", "Blue"}) {
        ziptest::WriteBytes(source.path() + "Skins/" + skin + ".dds", skin);
        entries.push_back(std::string("Skins/") + skin + ".dds");
    }
    ASSERT_TRUE(CreateZipFromFiles(NarrowToWide(clusters + "Suits.zcp"), entries, source.path(),
                                   BuildSettings::kArchivePassword));
    Window frame = OpenManagementWindow(folder);
    ASSERT_NE(frame, 0u);
    int rows = 0;
    ASSERT_TRUE(WaitUntil([&] { return (rows = TextRows(frame)) == 3; }, 5000)) << rows;
    WriteFileBytes(clusters + "Suits.zcp", "PK spoilt");
    RowCommand(frame, 2, "d");  // Blue
    Window box = WaitForTitled("Zelmo");
    ASSERT_NE(box, 0u) << "no box";
    const std::string log = folder.DebugLog();
    EXPECT_NE(log.find("The skin could not be removed: its pack could not be rewritten."),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("You can't remove default gears."), std::string::npos);
    Xdotool({"windowfocus", "--sync", std::to_string(box)});
    Xdotool({"key", "Return"});
    EXPECT_TRUE(WaitUntil([&] { return !Shown(box); }));
    ExitFromTray();
}

// A skin name longer than the in-game list's rows ends at their edge: the frame beside the rows
// shows the same on the skins tab as on the colliders tab.
TEST_F(ManagementWindowTest, ALongSkinNameStaysInsideTheInGameRows) {
    GameFolder folder("long-skin");
    const std::string clusters = FreshPip(folder) + "Clusters/";
    ziptest::ScratchFolder source;
    ziptest::WriteBytes(source.path() + "info", "Pip");
    const std::string skin = "Skins/" + std::string(60, 'W') + ".dds";
    ziptest::WriteBytes(source.path() + skin, "w");
    ASSERT_TRUE(CreateZipFromFiles(NarrowToWide(clusters + "Suits.zcp"), {"info", skin},
                                   source.path(), BuildSettings::kArchivePassword));
    StartGameAndChoose(folder, 0);
    WaitForCharacter();
    // The rows are 206 pixels wide from 30 pixels left of that point; the scroll bar begins 8
    // pixels right of them. Five rows of 16 pixels.
    const std::vector<std::string> first = InGameRowPoint(0);
    const int frameX = std::stoi(first[0]) + 177, rowsTop = std::stoi(first[1]) - 8;
    const auto frameBesideRows = [&] {
        std::vector<unsigned long> pixels;
        CountPixels({frameX, rowsTop, 7, 80}, [&](unsigned long pixel) {
            pixels.push_back(pixel);
            return false;
        });
        return pixels;
    };
    // Shown once ten looks in a row agree (the interface fades in).
    const auto steady = [&](const std::function<bool()>& shows) {
        std::vector<unsigned long> last = frameBesideRows();
        int agreeing = 0;
        EXPECT_TRUE(WaitUntil([&] {
            std::vector<unsigned long> now = frameBesideRows();
            agreeing = now == last && shows() ? agreeing + 1 : 0;
            last = std::move(now);
            return agreeing >= 10;
        }));
        return last;
    };
    ShowInGameTab(1);  // no collider sets: empty rows
    const auto besideColliders = steady([] { return true; });
    ShowInGameTab(0);
    const auto besideSkins = steady([&] {
        const auto text = InGameRowText(0);
        return std::count(text.begin(), text.end(), true) > 20;
    });
    EXPECT_EQ(besideSkins, besideColliders) << "the long name ran over the frame";
    ExitFromTray();
}

// One skin is the current one, and its row alone is grey: applying another and then deleting
// a third leaves one grey row, the applied skin's.
TEST_F(ManagementWindowTest, AfterAnApplyAndADeleteOneGearRowIsCurrent) {
    GameFolder folder("gear-current");
    const std::string clusters = FreshPip(folder) + "Clusters/";
    ziptest::ScratchFolder source;
    ziptest::WriteBytes(source.path() + "info", "Pip");
    std::vector<std::string> entries{"info"};
    for (const char* skin : {"Red", "Blue", "Green", "Gold"}) {
        ziptest::WriteBytes(source.path() + "Skins/" + skin + ".dds", skin);
        entries.push_back(std::string("Skins/") + skin + ".dds");
    }
    ASSERT_TRUE(CreateZipFromFiles(NarrowToWide(clusters + "Suits.zcp"), entries, source.path(),
                                   BuildSettings::kArchivePassword));
    Window frame = OpenManagementWindow(folder);
    ASSERT_NE(frame, 0u);
    // The rows in the highlight's grey (a few text pixels are not).
    const auto greyRows = [&] {
        const Geometry g = GeometryOf(frame);
        int grey = 0;
        for (int row = 1; row <= 5; ++row) {
            if (CountPixels({g.x + 205, g.y + RowY(row) - 7, 190, 14},
                            [](unsigned long pixel) { return pixel == 0x9B9B9B; }) > 1500)
                ++grey;
        }
        return grey;
    };
    // Gear rows: "Default", Red (applied at the start), Blue, Green, Gold.
    int rows = 0;
    ASSERT_TRUE(WaitUntil([&] { return (rows = TextRows(frame)) == 5; }, 5000)) << rows;
    DoubleClickRow(frame, 3);   // Green
    RowCommand(frame, 2, "d");  // Blue
    ASSERT_TRUE(WaitUntil([&] { return ListZipEntries(clusters + "Suits.zcp", "").size() == 4; }));
    // Rows: "Default", Red, Green, Gold.
    ASSERT_TRUE(WaitUntil([&] { return (rows = TextRows(frame)) == 4; }, 5000)) << rows;
    int grey = 0;
    EXPECT_TRUE(WaitUntil([&] { return (grey = greyRows()) == 1; }, 5000))
        << grey << " rows show as current";
    ExitFromTray();
}

// With the management window shown, the character still answers its keys once a click gave
// its window the keyboard: a number key plays an action and an arrow key walks it.
TEST_F(ManagementWindowTest, WhileItShowsTheCharactersKeysStillPlayAndWalk) {
    GameFolder folder("manage-keys");
    Window frame = OpenManagementWindow(folder);
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(WaitUntilItHoldsTheKeyboard(frame));
    Window character = WaitForCharacter();
    const Geometry before = GeometryOf(character);
    ClickAt(before.x + before.width / 2, before.y + before.height / 2);
    ASSERT_TRUE(WaitUntil([&] {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display_, &focus, &revert);
        return focus == character;
    })) << "the click did not give the character the keyboard";
    EXPECT_TRUE(Shown(frame));

    Xdotool({"key", "1"});
    EXPECT_TRUE(WaitUntil([&] {
        return folder.DebugLog().find("wave: Pip_Hello.wav") != std::string::npos;
    })) << "key 1 did not play the first action";
    Xdotool({"keydown", "Left"});
    EXPECT_TRUE(WaitUntil([&] { return GeometryOf(character).x < before.x; }))
        << "the character did not walk left";
    Xdotool({"keyup", "Left"});
    EXPECT_TRUE(Shown(frame));
    ExitFromTray();
}

// "Play" on the playlists tab plays the playlist's entries one after another, in its order,
// and round again; with "Shuffle play" pressed the next entry is drawn at random instead.
TEST_F(ManagementWindowTest, PlayingAPlaylistPlaysItsEntriesInOrderOrShuffled) {
    GameFolder folder("playlist-play");
    WriteFileBytes(FreshPip(folder) + "XML/Playlists.xml",
                   R"(<playlists><playlist name="Tour">
                        <element name="wave" clusterName=""/>
                        <element name="dance" clusterName=""/>
                        <element name="jump" clusterName=""/>
                      </playlist></playlists>)");
    Window frame = OpenManagementWindow(folder);
    ASSERT_NE(frame, 0u);
    auto playlistMenu = [&](const std::string& letter) {
        auto at = PlaylistRow(frame, 0);
        Xdotool({"mousemove", at[0], at[1], "sleep", "0.3", "click", "1"});
        const auto menu = OpenMenu([&] { Xdotool({"click", "3"}); });
        Xdotool({"key", letter});
        WaitUntilClosed(menu);
    };
    const std::vector<std::string> order{"wave", "dance", "jump"};
    auto next = [&](const std::string& name) {
        const auto at = std::find(order.begin(), order.end(), name);
        return at == order.end() ? std::string() : order[(at - order.begin() + 1) % 3];
    };

    const std::size_t start = folder.DebugLog().size();
    playlistMenu("p");  // "Play"
    std::vector<std::string> played;
    ASSERT_TRUE(
        WaitUntil([&] { return (played = Started(folder.DebugLog(), start)).size() >= 5; }, 60000))
        << folder.DebugLog().substr(start);
    for (std::size_t i = 1; i < played.size(); ++i)
        EXPECT_EQ(played[i], next(played[i - 1])) << "entry " << i;

    // "Shuffle play", the fourth tool: the draws from here on are counted (the first of them
    // may still come in order).
    auto at = At(frame, 160, 20);
    Xdotool({"mousemove", at[0], at[1], "click", "1"});
    const std::size_t shuffled = folder.DebugLog().size();
    // Ten draws in playlist order by chance: one time in 3^9.
    ASSERT_TRUE(WaitUntil(
        [&] { return (played = Started(folder.DebugLog(), shuffled)).size() >= 11; }, 120000))
        << folder.DebugLog().substr(shuffled);
    bool outOfOrder = false;
    for (std::size_t i = 2; i < played.size(); ++i) outOfOrder |= played[i] != next(played[i - 1]);
    EXPECT_TRUE(outOfOrder) << "shuffle kept the playlist's order";
    ExitFromTray();
}

// "Shuffle play" belongs to the run that pressed it: the next run, without a management
// window, plays a playlist chosen from the character's menu in its order.
GAME_THREADS_TEST_F(ManagementWindowTest, ShuffleEndsWithItsRun) {
    GameFolder folder("playlist-shuffle-run");
    WriteFileBytes(FreshPip(folder) + "XML/Playlists.xml",
                   R"(<playlists><playlist name="Tour">
                        <element name="wave" clusterName=""/>
                        <element name="dance" clusterName=""/>
                        <element name="jump" clusterName=""/>
                      </playlist></playlists>)");
    Window frame = OpenManagementWindow(folder);
    ASSERT_NE(frame, 0u);
    auto at = At(frame, 160, 20);  // "Shuffle play", the fourth tool
    Xdotool({"mousemove", at[0], at[1], "click", "1"});
    // The tray reaches the game another way: the press is handled before the run ends.
    WaitForInputHandled(frame);
    TrayMinMaxAll();
    ASSERT_TRUE(WaitUntil([&] { return FindAll("ZelmoObjectWindow").empty(); }));
    TrayMinMaxAll();
    const Window character = WaitForCharacter();
    ASSERT_NE(character, 0u);

    // The character's menu lists the playlists first.
    const std::size_t start = folder.DebugLog().size();
    const Geometry g = GeometryOf(character);
    ClickAt(g.x + g.width / 2, g.y + g.height / 2, 3);
    ASSERT_TRUE(WaitUntil([&] { return FindMapped("GlimPopupMenu") != 0; }));
    Xdotool({"key", "--delay", "120", "Down", "Return"});
    const std::vector<std::string> order{"wave", "dance", "jump"};
    std::vector<std::string> played;
    // Seven draws in playlist order by chance: one time in 3^6.
    ASSERT_TRUE(
        WaitUntil([&] { return (played = Started(folder.DebugLog(), start)).size() >= 7; }, 90000))
        << folder.DebugLog().substr(start);
    for (std::size_t i = 1; i < played.size(); ++i) {
        const auto previous = std::find(order.begin(), order.end(), played[i - 1]);
        ASSERT_NE(previous, order.end()) << played[i - 1];
        EXPECT_EQ(played[i], order[std::size_t(previous - order.begin() + 1) % 3]) << "entry " << i;
    }
    ExitFromTray();
}

// "Set as Default" on the emo page makes the character play that emo whenever nothing else
// is asked of it.
TEST_F(ManagementWindowTest, SetAsDefaultMakesTheCharacterPlayThatEmo) {
    GameFolder folder("emo-default");
    FreshPip(folder);
    Window frame = OpenManagementWindow(folder);
    ASSERT_NE(frame, 0u);
    ClickButton(frame, kEmosButtonY);
    const std::size_t start = folder.DebugLog().size();
    EXPECT_EQ(Starts(folder.DebugLog(), 0, "jump"), 0);
    // Rows: "Default", idle, run, getup, push, rollup, wave, jump, ...
    RowCommand(frame, 7, "");
    MenuItem(2);  // "Set as Default"
    EXPECT_TRUE(WaitUntil([&] { return Starts(folder.DebugLog(), start, "jump") >= 2; }, 60000))
        << "the default did not play again and again\n"
        << folder.DebugLog().substr(start);
    ExitFromTray();
}

// Once the management window has shown in a run, the runs after it still play: the run's end
// deletes the window, and nothing the window left with the character may call into it. Both
// ways of ending a run are taken: "Minimize All" from the character's popup menu and the
// tray's "Min/Max All".
GAME_THREADS_TEST_F(ManagementWindowTest, RunsAfterItShowedKeepPlaying) {
    GameFolder folder("manage-restarts");
    const Window frame = OpenManagementWindow(folder);
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(WaitUntilItHoldsTheKeyboard(frame));
    // A restarted run plays an emo with its sound, and frames go on after its start.
    int waves = 0;
    const auto expectPlaying = [&] {
        const Window character = WaitForCharacter();
        ASSERT_NE(character, 0u);
        Xdotool({"windowfocus", "--sync", std::to_string(character)});
        Xdotool({"key", "1"});
        ++waves;
        EXPECT_TRUE(WaitUntil([&] { return Starts(folder.DebugLog(), 0, "wave") >= waves; }))
            << "key 1 did not play the first action";
        const auto first = WindowPixels(character);
        EXPECT_TRUE(WaitUntil([&] {
            const auto now = WindowPixels(character);
            return !now.empty() && now != first;
        })) << "the character stood still";
        EXPECT_TRUE(game_->Running());
    };

    Window character = WaitForCharacter();
    Geometry g = GeometryOf(character);
    ClickAt(g.x + g.width / 2, g.y + g.height / 2, 3);
    ASSERT_TRUE(WaitUntil([&] { return FindMapped("GlimPopupMenu") != 0; }));
    Xdotool({"key", "--delay", "120", "Up", "Up", "Return"});  // "Minimize All", before "Exit"
    ASSERT_TRUE(WaitUntil([&] { return FindAll("ZelmoObjectWindow").empty(); }));
    TrayMinMaxAll();
    expectPlaying();

    ClickElement(20020);  // "Manage"
    ASSERT_NE(WaitForTitled(kTitle), 0u);
    for (int restart = 0; restart < 2; ++restart) {
        TrayMinMaxAll();
        ASSERT_TRUE(WaitUntil([&] { return FindAll("ZelmoObjectWindow").empty(); }));
        TrayMinMaxAll();
        expectPlaying();
    }
    ExitFromTray();
}

}  // namespace

namespace {

// Management window tests on the default packs of a fresh data folder, read from the pages'
// rows and from the windows' own pictures (the frame covers part of the screen).
class DefaultPacksPagesTest : public ManagementWindowTest {
  protected:
    // Clicks the shown page's "Name" column header: its rows then go by name.
    void SortByName(Window frame) {
        auto at = At(frame, kNameX, 59);
        Xdotool({"mousemove", at[0], at[1], "click", "1"});
    }
    // The page repaints in its own time after a sort or a closed box.
    void ExpectTextRows(Window frame, int expected) {
        int rows = 0;
        EXPECT_TRUE(WaitUntil([&] { return (rows = TextRows(frame)) == expected; }, 5000))
            << rows << " rows show a name";
    }
    // "Delete" from the row's menu: refused with a box, which Return closes.
    void RemovalIsRefused(Window frame, int row) {
        RowCommand(frame, row, "d");
        Window refusal = WaitForTitled("Zelmo");
        ASSERT_NE(refusal, 0u) << "row " << row << " was not refused";
        Xdotool({"windowfocus", "--sync", std::to_string(refusal)});
        Xdotool({"key", "Return"});
        EXPECT_TRUE(WaitUntil([&] { return !Shown(refusal); }));
    }
    // The mean colour of the character as its window draws it: its opaque pixels (with a
    // compositor the window has an alpha channel; without one, white is its colour key).
    Colour OwnColour(Window character) {
        Colour sum;
        int count = 0;
        for (unsigned long pixel : WindowPixels(character)) {
            if ((pixel >> 24) != 0xFF || (pixel & 0xFFFFFF) == 0xFFFFFF) continue;
            sum.r += (pixel >> 16) & 0xFF;
            sum.g += (pixel >> 8) & 0xFF;
            sum.b += pixel & 0xFF;
            ++count;
        }
        if (count > 0) sum = {sum.r / count, sum.g / count, sum.b / count};
        return sum;
    }
    // Whether a collider picture of the size shows: its window's own pixels, faded in.
    bool PictureShows(int width, int height) {
        for (Window window : FindAllMatching(
                 [](const std::string& name) { return name.rfind("GDI_AUTO_", 0) == 0; })) {
            const Geometry g = GeometryOf(window);
            if (!Shown(window) || g.width != width || g.height != height) continue;
            const auto pixels = WindowPixels(window);
            const long painted = std::count_if(pixels.begin(), pixels.end(),
                                               [](unsigned long pixel) { return pixel != 0; });
            if (painted > long(width) * height / 8) return true;
        }
        return false;
    }
};

// On a fresh data folder the gear, collider and emo pages list the character's default packs:
// its four skins, the two collider sets and the emo pack's two animations beside its own, each
// row doing what it names. Deleting any of them is refused and leaves its pack as it was.
GAME_THREADS_TEST_F(DefaultPacksPagesTest,
                    OnAFreshDataFolderThePagesListTheDefaultPacksAndKeepThem) {
    GameFolder folder("default-pages");
    const std::string pip = folder.path() + "Glimmerons/Pip/";
    fs::remove(pip + "Categories.xml");
    fs::remove(pip + "Settings.xml");
    const std::vector<std::string> packNames{"Pip Skins.zcp", "Cozy Shelf.zcp", "Cloud Hop.zcp",
                                             "Pip Emos.zcp"};
    std::vector<std::vector<std::string>> packs;
    for (const std::string& pack : packNames)
        packs.push_back(ListZipEntries(pip + "Clusters/" + pack, ""));
    Window frame = OpenManagementWindow(folder);
    ASSERT_NE(frame, 0u);
    const Window character = WaitForCharacter();

    // Gear, by name: "Default", then Bubblegum Spots, Pip Classic (the own look), Snow Fox,
    // Tiger Stripes. Each skin repaints the character; the own look brings it back.
    SortByName(frame);
    ExpectTextRows(frame, 5);
    const Colour own = OwnColour(character);
    for (int row : {1, 3, 4}) {
        DoubleClickRow(frame, row);
        EXPECT_TRUE(WaitUntil([&] { return OwnColour(character).Distance(own) > 40; }, 10000))
            << "row " << row << " did not repaint the character";
    }
    DoubleClickRow(frame, 2);
    EXPECT_TRUE(WaitUntil([&] { return OwnColour(character).Distance(own) < 10; }, 10000))
        << "the own look did not come back";
    for (int row = 1; row <= 4; ++row) RemovalIsRefused(frame, row);
    ExpectTextRows(frame, 5);

    // Colliders, by name: "Default", Cloud Hop, Cozy Shelf; each shows its pictures.
    ClickButton(frame, kCollidersButtonY);
    SortByName(frame);
    ExpectTextRows(frame, 3);
    EXPECT_FALSE(PictureShows(440, 120));  // colliders start off
    DoubleClickRow(frame, 1);
    EXPECT_TRUE(WaitUntil([&] { return PictureShows(440, 120); }, 10000)) << "no cloud";
    DoubleClickRow(frame, 2);
    EXPECT_TRUE(WaitUntil([&] { return PictureShows(260, 120); }, 10000)) << "no shelf";
    for (int row = 1; row <= 2; ++row) RemovalIsRefused(frame, row);
    ExpectTextRows(frame, 3);

    // Emos, by name: "Default", Balloon Float, Sparkle Show (capitals first), then the
    // character's own fourteen. "Sparkle Show" plays with its sound, "Balloon Float" shows
    // its balloon while it plays.
    ClickButton(frame, kEmosButtonY);
    SortByName(frame);
    ExpectTextRows(frame, 17);
    const std::size_t logBefore = folder.DebugLog().size();
    DoubleClickRow(frame, 2);
    EXPECT_TRUE(WaitUntil(
        [&] { return folder.DebugLog().find(": SparkleShow.wav", logBefore) != std::string::npos; },
        10000))
        << "Sparkle Show did not play with its sound";
    const auto balloon = [&] {
        const auto pixels = WindowPixels(character);
        return std::count_if(pixels.begin(), pixels.end(),
                             [](unsigned long pixel) { return IsBalloonRed(pixel & 0xFFFFFF); });
    };
    const long before = balloon();
    DoubleClickRow(frame, 1);
    EXPECT_TRUE(WaitUntil([&] { return balloon() > before + 400; }, 10000))
        << "the balloon did not appear";
    for (int row = 1; row <= 2; ++row) RemovalIsRefused(frame, row);
    ExpectTextRows(frame, 17);
    ExitFromTray();

    for (std::size_t i = 0; i < packNames.size(); ++i)
        EXPECT_EQ(ListZipEntries(pip + "Clusters/" + packNames[i], ""), packs[i]) << packNames[i];
    const std::string log = folder.DebugLog();
    for (const char* refusal :
         {"You can't remove default gears.", "You can't remove default colliders.",
          "You can't remove default animations."})
        EXPECT_NE(log.find(refusal), std::string::npos) << refusal;
}

}  // namespace

// A popup menu of the lists' empty space opens once per right click: after the dialog chosen
// from it is answered (with the mouse or the keyboard) no menu opens by itself. The next
// click goes to the window, which shows the page it asks for.
TEST_F(ManagementWindowTest, AnEmptySpaceMenuDoesNotOpenAgainAfterItsDialog) {
    GameFolder folder("menu-once");
    FreshPip(folder);
    Window frame = OpenManagementWindow(folder);
    ASSERT_NE(frame, 0u);
    const std::size_t shownAlone = ToolkitWindows();
    struct Row {
        const char* what;
        int pageButtonY;   // the page shown first
        bool inPlaylists;  // the menu of the playlists column, else of the page
        bool chooseWithMouse;
        const char* dialog;
        const char* answer;  // "Cancel" or "OK" clicked, else a key
    };
    const Row rows[] = {
        {"colliders, mouse, Cancel", kCollidersButtonY, false, true, "Create folder", "Cancel"},
        {"emos, key, OK", kEmosButtonY, false, false, "Create folder", "OK"},
        {"colliders, key, Return", kCollidersButtonY, false, false, "Create folder", "Return"},
        {"playlists, mouse, Cancel", kCollidersButtonY, true, true, "Create playlist", "Cancel"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const int otherButtonY = row.pageButtonY == kEmosButtonY ? kCollidersButtonY : kEmosButtonY;
        ClickButton(frame, row.pageButtonY);
        const auto empty =
            row.inPlaylists ? manager_.PlaylistRow(frame, 8) : At(frame, kNameX, RowY(18));
        const auto menu = OpenMenu([&] {
            Xdotool({"mousemove", empty[0], empty[1], "sleep", "0.3", "click", "3"});
        });
        ASSERT_FALSE(menu.empty());
        if (row.chooseWithMouse) {
            // The first entry: "New Folder", "New Playlist".
            const Geometry g = GeometryOf(menu[0]);
            Xdotool({"mousemove", std::to_string(g.x + 30), std::to_string(g.y + 16), "sleep",
                     "0.3", "click", "1"});
        } else {
            Xdotool({"key", "f"});  // "New &Folder"
        }
        const Window dialog = WaitForTitled(row.dialog);
        ASSERT_NE(dialog, 0u);
        const Geometry d = GeometryOf(dialog);
        if (std::string(row.answer) == "Cancel" || std::string(row.answer) == "OK") {
            // The buttons sit at the dialog's bottom right, Cancel before OK.
            const int x = d.x + d.width - (std::string(row.answer) == "OK" ? 67 : 160);
            Xdotool({"mousemove", std::to_string(x), std::to_string(d.y + d.height - 30), "sleep",
                     "0.3", "click", "1"});
        } else {
            Xdotool({"windowfocus", "--sync", std::to_string(dialog)});
            Xdotool({"key", row.answer});
        }
        ASSERT_TRUE(WaitUntil([&] { return !Shown(dialog); }));
        // A menu opened again would take this click and close: the page would stay.
        const int rowsBefore = TextRows(frame);
        ClickButton(frame, otherButtonY);
        EXPECT_TRUE(WaitUntil([&] { return TextRows(frame) != rowsBefore; }))
            << "the click did not reach the window";
        EXPECT_EQ(ToolkitWindows(), shownAlone) << "a menu or dialog opened by itself";
        if (ToolkitWindows() != shownAlone) Xdotool({"key", "Escape"});
    }
    ExitFromTray();
}

// A dialog's answer goes to the item its row showed when it opened, though the lists are
// rebuilt meanwhile: a collider pack handed over while "Rename collider" is open puts its set
// first in the catalogue, and a playlist handed over while "Select loops" is open puts itself
// before the shown one.
GAME_THREADS_TEST_F(ManagementWindowTest, ADialogsAnswerGoesToItsItemThoughTheListsAreRebuilt) {
    NotificationDaemon daemon(xvfb_->display());
    ASSERT_TRUE(daemon.ok());
    GameFolder folder("answer-keyed"), second("answer-keyed-second");
    const std::string pip = FreshPip(folder);
    WriteFileBytes(pip + "XML/Playlists.xml", R"(<playlists><playlist name="Show Time">
                                   <element name="bow" clusterName=""/>
                                   <element name="wave" clusterName=""/>
                                 </playlist></playlists>)");
    FixtureFolder source;
    source.Write("info", "Pip");
    fs::create_directories(source.path() + "Images");
    source.Png("Images/rock.png", 20, 20, 0xFFFF00FF);
    source.Write("Cluster.xml", R"(<clusters><cluster image="Images/rock.png" x="100" y="100">
        <region type="box" width="20" height="20"/></cluster></clusters>)");
    for (const std::string& pack : {pip + "Clusters/Bravo.zcp", folder.path() + "Alpha.zcp"})
        ASSERT_TRUE(CreateZipFromFiles(NarrowToWide(pack),
                                       {"info", "Cluster.xml", "Images/rock.png"}, source.path(),
                                       BuildSettings::kArchivePassword));
    const std::string emoFile = folder.path() + "dance.emo";
    WriteFileBytes(emoFile, R"(<playlists><playlist name="Dance">
                                 <element name="dance" clusterName=""/>
                               </playlist></playlists>)");
    auto handOver = [&](const std::string& file) {
        const std::size_t received = daemon.Received().size();
        auto sender = Start({second.path() + kGameProgram, file});
        EXPECT_EQ(sender->Wait(30000), 0);
        EXPECT_TRUE(WaitUntil([&] { return daemon.Received().size() > received; }, 60000))
            << folder.DebugLog();
    };

    Window frame =
        OpenManagementWindow(folder, {"DBUS_SESSION_BUS_ADDRESS=" + daemon.busAddress()});
    ASSERT_NE(frame, 0u);
    ClickButton(frame, kCollidersButtonY);
    // Rows: "Default", Bravo.
    RowCommand(frame, 1, "r");
    ASSERT_NE(WaitForTitled("Rename collider"), 0u);
    handOver(folder.path() + "Alpha.zcp");
    Answer("Rename collider", "Renamed");

    // The playlist's page: bow, wave. "Set Loop Count" on wave.
    manager_.ClickPlaylist(frame, 0);
    RowCommand(frame, 1, "");
    MenuItem(2);
    const Window loops = WaitForTitled("Select loops");
    ASSERT_NE(loops, 0u);
    handOver(emoFile);
    ASSERT_TRUE(WaitUntil([&] { return PlaylistListed(frame, 1); })) << "the list was not refilled";
    TypeInto("Select loops", "", "Down");
    Xdotool({"key", "--delay", "150", "Down", "Down", "Down", "Return"});  // 5
    EXPECT_TRUE(WaitUntil([&] { return !Shown(loops); })) << "Select loops";
    ExitFromTray();

    const std::string categories = ReadFileText(pip + "Categories.xml");
    EXPECT_NE(categories.find(R"(archive="Bravo.zcp" name="Renamed")"), std::string::npos)
        << categories;
    EXPECT_NE(categories.find(R"(archive="Alpha.zcp" name="Alpha")"), std::string::npos)
        << categories;
    const std::string playlists = ReadFileText(pip + "XML/Playlists.xml");
    EXPECT_NE(playlists.find(R"(name="wave" clusterName="" repeatTimes="5")"), std::string::npos)
        << playlists;
    EXPECT_EQ(playlists.find(R"(repeatTimes="5")"), playlists.rfind(R"(repeatTimes="5")"))
        << playlists;
}

// A collider set of 150 MB in a pack with a skin: while a double click has it extracted, and
// while "Delete" has its pack extracted and written again without it, the tray answers. The
// set fades in after the first; after the second the pack holds the skin alone.
TEST_F(ManagementWindowTest, WhileABigColliderSetIsExtractedOrRemovedTheTrayAnswers) {
    GameFolder folder("big-colliders");
    const std::string clusters = FreshPip(folder) + "Clusters/";
    FixtureFolder source;
    source.Write("info", "Pip");
    fs::create_directories(source.path() + "Images");
    source.Png("Images/rock.png", 60, 60, 0xFFFF00FF);
    source.Write("Cluster.xml", R"(<clusters><cluster image="Images/rock.png" x="100" y="100">
        <region type="box" width="60" height="60"/></cluster></clusters>)");
    fs::create_directories(source.path() + "Skins");
    source.Write("Skins/Keep.dds", "keep");
    std::vector<std::string> entries = {"info", "Cluster.xml", "Images/rock.png", "Skins/Keep.dds"};
    // Random bytes do not shrink: the pack holds all 150 MB.
    for (unsigned i = 0; i < 3; ++i) {
        entries.push_back("Images/noise" + std::to_string(i) + ".bin");
        WriteFileBytes(source.path() + entries.back(), ziptest::RandomBytes(50u << 20, i));
    }
    ASSERT_TRUE(CreateZipFromFiles(NarrowToWide(clusters + "Big.zcp"), entries, source.path(),
                                   BuildSettings::kArchivePassword));
    Window frame = OpenManagementWindow(folder);
    ASSERT_NE(frame, 0u);
    ClickButton(frame, kCollidersButtonY);
    // Rows: "Default", Big.
    DoubleClickRow(frame, 1);
    ASSERT_TRUE(WaitUntil([&] {
        return folder.DebugLog().find("Collider set being extracted: Big.zcp") != std::string::npos;
    }));
    TrayMenu({"Escape"});
    ASSERT_TRUE(WaitUntil([&] { return FindMapped("GlimPopupMenu") == 0; }));
    EXPECT_EQ(folder.DebugLog().find("Collider set activated: Big.zcp"), std::string::npos)
        << "the tray menu waited for the extraction";
    const Geometry rock{100, 100, 60, 60};
    EXPECT_TRUE(WaitUntil([&] {
        return CountPixels(rock, [](unsigned long pixel) { return pixel == 0xFF00FF; }) > 3000;
    })) << "the set did not fade in";

    RowCommand(frame, 1, "d");
    ASSERT_TRUE(WaitUntil([&] {
        return folder.DebugLog().find("Collider set being removed: Big.zcp") != std::string::npos;
    }));
    TrayMenu({"Escape"});
    ASSERT_TRUE(WaitUntil([&] { return FindMapped("GlimPopupMenu") == 0; }));
    EXPECT_EQ(folder.DebugLog().find("Collider set removed: Big.zcp"), std::string::npos)
        << "the tray menu waited for the pack's rewrite";
    ASSERT_TRUE(WaitUntil([&] {
        return folder.DebugLog().find("Collider set removed: Big.zcp") != std::string::npos;
    })) << folder.DebugLog();
    EXPECT_EQ(ListZipEntries(clusters + "Big.zcp", ""),
              (std::vector<std::string>{"info", "Skins/Keep.dds"}))
        << folder.DebugLog();
    EXPECT_TRUE(WaitUntil([&] { return TextRows(frame) == 1; })) << "the set is still listed";
    ExitFromTray();
}

// A skin of 60 MB in a pack of 160 MB. Each row starts the game, chooses the skin (its entry is
// extracted), deletes it, deletes the folder that holds it (the whole pack is extracted and
// written again without it), or, wearing it, has another pack installed by a second start (the
// catalogue's rebuild extracts the worn skin again), and while that runs either opens the tray
// menu, which must show before the work is done, or exits from the tray: the game ends in
// time, the chosen skin is in "Settings.xml" and a deleted skin's pack is whole, as it was. The
// figure is the time the menu took to show.
TEST_F(ManagementWindowTest, WhileABigSkinIsExtractedOrRemovedTheTrayAnswersAndExitEndsTheGame) {
    enum class Work { Choose, Delete, DeleteFolder, Install };
    enum class During { TrayMenu, Exit };
    struct Case {
        const char* name;
        Work work;
        During during;
    };
    const Case cases[] = {
        {"choose, tray menu", Work::Choose, During::TrayMenu},
        {"delete, tray menu", Work::Delete, During::TrayMenu},
        {"choose, exit", Work::Choose, During::Exit},
        {"delete, exit", Work::Delete, During::Exit},
        {"delete folder, tray menu", Work::DeleteFolder, During::TrayMenu},
        {"install while worn, tray menu", Work::Install, During::TrayMenu},
        {"install while worn, exit", Work::Install, During::Exit},
    };
    FixtureFolder source;
    source.Write("info", "Pip");
    fs::create_directories(source.path() + "Skins");
    fs::create_directories(source.path() + "Extra");
    source.Write("Skins/Keep.dds", "keep");
    // Random bytes do not shrink: the pack holds all of them.
    WriteFileBytes(source.path() + "Skins/Big.dds", ziptest::RandomBytes(60u << 20, 7));
    std::vector<std::string> entries = {"info", "Skins/Big.dds", "Skins/Keep.dds"};
    for (unsigned i = 0; i < 2; ++i) {
        entries.push_back("Extra/noise" + std::to_string(i) + ".bin");
        WriteFileBytes(source.path() + entries.back(), ziptest::RandomBytes(50u << 20, i));
    }
    const std::string pack = source.path() + "Big.zcp";
    ASSERT_TRUE(CreateZipFromFiles(NarrowToWide(pack), entries, source.path(),
                                   BuildSettings::kArchivePassword));
    source.Write("Skins/Small.dds", "small");
    const std::string smallPack = source.path() + "Small.zcp";
    ASSERT_TRUE(CreateZipFromFiles(NarrowToWide(smallPack), {"info", "Skins/Small.dds"},
                                   source.path(), BuildSettings::kArchivePassword));
    GameFolder second("big-skin-second");
    // The longest the game may take to end once asked.
    const auto endBudget = std::chrono::milliseconds(int(3000 * kSlowness));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameFolder folder("big-skin-" + std::to_string(&c - cases));
        const std::string pip = FreshPip(folder);
        const std::string clusters = pip + "Clusters/";
        fs::copy_file(pack, clusters + "Big.zcp");
        if (c.work == Work::DeleteFolder)
            WriteFileBytes(pip + "Categories.xml",
                           R"(<categories><category id="5" name="Large" type="gear"/></categories>
                              <skins><skin nameInArchive="Skins/Big.dds" archive="Big.zcp"
                                           name="Big" category="5"/></skins>)");
        if (c.work == Work::Install)
            WriteFileBytes(pip + "Settings.xml",
                           R"(<characterSkin archive="Big.zcp" name="Skins/Big.dds"/>)");
        Window frame = OpenManagementWindow(folder);
        ASSERT_NE(frame, 0u);
        // Gear rows: "Default", Big, Keep; with the folder: "Default", Keep, "Large", Big.
        const int listed = c.work == Work::DeleteFolder ? 4 : 3;
        int rows = 0;
        ASSERT_TRUE(WaitUntil([&] { return (rows = TextRows(frame)) == listed; }, 5000)) << rows;
        const bool extracts = c.work == Work::Choose || c.work == Work::Install;
        const char* started =
            extracts ? "Skin being extracted: Big.zcp" : "Skin being removed: Big.zcp";
        const char* done = extracts ? "Skin put on: Big.zcp" : "Skin removed: Big.zcp";
        // The run's start put the worn skin on already: only what the work logs counts.
        const std::size_t from = folder.DebugLog().size();
        if (c.work == Work::Choose) {
            DoubleClickRow(frame, 1);
        } else if (c.work == Work::Install) {
            auto sender = Start({second.path() + kGameProgram, smallPack});
            EXPECT_EQ(sender->Wait(30000), 0);
        } else {
            RowCommand(frame, c.work == Work::Delete ? 1 : 2, "d");
        }
        ASSERT_TRUE(WaitUntil([&] {
            return folder.DebugLog().find(started, from) != std::string::npos;
        })) << folder.DebugLog();

        if (c.during == During::TrayMenu) {
            const auto asked = std::chrono::steady_clock::now();
            Xdotool({"mousemove", "--window", std::to_string(TrayIcon()), "6", "6", "click", "3"});
            ASSERT_TRUE(WaitUntil([&] { return FindMapped("GlimPopupMenu") != 0; }));
            std::cout << c.name << ": the tray menu showed "
                      << std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - asked)
                             .count()
                      << " ms after the right click\n";
            EXPECT_EQ(folder.DebugLog().find(done, from), std::string::npos)
                << "the tray menu waited for the work";
            Xdotool({"key", "Escape"});
            ASSERT_TRUE(WaitUntil([&] { return FindMapped("GlimPopupMenu") == 0; }));
            ASSERT_TRUE(WaitUntil([&] {
                return folder.DebugLog().find(done, from) != std::string::npos;
            })) << folder.DebugLog();
            if (c.work == Work::Install) {
                EXPECT_TRUE(WaitUntil([&] { return TextRows(frame) == listed + 1; }))
                    << "the installed skin is not listed";
            } else if (c.work != Work::Choose) {
                EXPECT_EQ(ListZipEntries(clusters + "Big.zcp", ""),
                          (std::vector<std::string>{"info", "Skins/Keep.dds", "Extra/noise0.bin",
                                                    "Extra/noise1.bin"}));
                EXPECT_TRUE(WaitUntil([&] { return TextRows(frame) == 2; }))
                    << "the skin is still listed";
            }
            ExitFromTray();
            continue;
        }

        TrayMenu({"Up", "Return"});  // "Exit" is the last item
        const auto asked = std::chrono::steady_clock::now();
        EXPECT_EQ(game_->Wait(30000), 0);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - asked);
        std::cout << c.name << ": the game ended " << took.count() << " ms after it was asked\n";
        EXPECT_LE(took, endBudget) << "the game waited for the work";
        if (extracts) {
            const std::string settings = ReadFileText(pip + "Settings.xml");
            EXPECT_NE(settings.find("Skins/Big.dds"), std::string::npos) << settings;
        } else {
            // Stopped before its new pack was complete, the pack is as it was; either way
            // nothing of an unfinished one is left beside it.
            const bool removed = folder.DebugLog().find(done, from) != std::string::npos;
            std::cout << c.name << ": the skin was " << (removed ? "" : "not ")
                      << "removed before the end\n";
            std::vector<std::string> kept = entries;
            if (removed) std::erase(kept, "Skins/Big.dds");
            EXPECT_EQ(ListZipEntries(clusters + "Big.zcp", ""), kept);
            std::vector<std::string> files;
            for (const auto& file : fs::directory_iterator(clusters))
                files.push_back(file.path().filename().string());
            EXPECT_EQ(files, std::vector<std::string>{"Big.zcp"});
        }
    }
}
