// The management window in the running game: the interface's "Manage" button opens it in
// place of the interface and closing it brings the interface back; it fades with the
// interface; while one of its dialogs is open the character keeps animating, the tray keeps
// answering, and an exit chosen from the tray closes the dialog and ends the game.
#include "engine/BuildSettings.h"
#include "interface/ZipArchive.h"
#include "tests/support/GameSession.h"
#include "tests/support/NotificationDaemon.h"
#include "tests/support/ZipTestSupport.h"

namespace {

using namespace game_test;
namespace fs = std::filesystem;

constexpr char kTitle[] = "Micro-Amalgamizer";

class ManagementWindowTest : public GameTest {
  protected:
    // The shown top-level window with the title, or 0.
    Window FindTitled(const std::string& title) {
        std::string found = RunAndCapture(
            {"xdotool", "search", "--onlyvisible", "--limit", "1", "--name", "^" + title + "$"},
            {"DISPLAY=" + xvfb_.display()});
        return found.empty() ? 0 : Window(std::stoul(found));
    }
    Window WaitForTitled(const std::string& title) {
        Window window = 0;
        EXPECT_TRUE(WaitUntil([&] { return (window = FindTitled(title)) != 0; })) << title;
        return window;
    }
    bool Shown(Window window) {
        XWindowAttributes attributes;
        return window != 0 && XGetWindowAttributes(display_, window, &attributes) &&
               attributes.map_state == IsViewable;
    }
    // Pixels of the window's upper third that differ from the desktop on the composited
    // screen (the character stands lower down).
    int PaintedUpperThird(Window window) {
        Geometry g = GeometryOf(window);
        g.height /= 3;
        return PaintedPixels(g);
    }
    void CloseWindow(Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(XInternAtom(display_, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, window, False, NoEventMask, &event);
        XFlush(display_);
    }
    // The desktop window's own pixels.
    std::vector<unsigned long> ReadBack(Window window) {
        std::vector<unsigned long> pixels;
        Geometry g = GeometryOf(window);
        XImage* image = XGetImage(display_, window, 0, 0, unsigned(g.width), unsigned(g.height),
                                  AllPlanes, ZPixmap);
        if (!image) return pixels;
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x) pixels.push_back(XGetPixel(image, x, y));
        XDestroyImage(image);
        return pixels;
    }
    // Starts the game and opens the management window with the interface's "Manage" button.
    Window OpenManagementWindow(const GameFolder& folder) {
        StartGameAndChoose(folder, 0);
        WaitForCharacter();
        Window manage = 0;
        EXPECT_TRUE(WaitUntil([&] { return (manage = FindMapped("GDI_20020")) != 0; }));
        // The interface fades in first; clicks during the fade are answered too, but wait.
        std::this_thread::sleep_for(1500ms);
        Geometry button = GeometryOf(manage);
        ClickAt(button.x + button.width / 2, button.y + button.height / 2);
        return WaitForTitled(kTitle);
    }
    // Clicks the interface element with the action code once the interface has faded in.
    void ClickElement(int actionCode) {
        const std::string name = "GDI_" + std::to_string(actionCode);
        Window element = 0;
        ASSERT_TRUE(WaitUntil([&] { return (element = FindMapped(name)) != 0; })) << name;
        Geometry g = GeometryOf(element);
        ClickAt(g.x + g.width / 2, g.y + g.height / 2);
    }
    // Types into the dialog titled `title` once it shows, then presses `key`.
    void TypeInto(const std::string& title, const std::string& text, const std::string& key) {
        Window dialog = WaitForTitled(title);
        ASSERT_NE(dialog, 0u) << title;
        Xdotool({"windowfocus", "--sync", std::to_string(dialog)});
        if (!text.empty()) Xdotool({"type", "--delay", "20", text});
        // The toolkit handles the typed keys in its own time.
        std::this_thread::sleep_for(1000ms);
        Xdotool({"key", key});
    }
    // Clicks the first tool of the toolbar ("Create playlist") and waits for its dialog.
    Window OpenCreatePlaylistDialog(Window frame) {
        Geometry g = GeometryOf(frame);
        ClickAt(g.x + 18, g.y + 16);
        return WaitForTitled("Create playlist");
    }
};

TEST_F(ManagementWindowTest, ManageShowsItInPlaceOfTheInterfaceAndItFadesWithTheInterface) {
    GameFolder folder("manage");
    Window frame = OpenManagementWindow(folder);
    ASSERT_NE(frame, 0u);
    EXPECT_TRUE(WaitUntil([&] { return FindMapped("GDI_20020") == 0; }))
        << "the interface stayed while the management window shows";

    // "Min/Max UI" from the tray fades the interface out, and the window with it.
    const int shown = PaintedUpperThird(frame);
    EXPECT_GT(shown, 1000);
    TrayMenu({"Down", "Down", "Return"});
    EXPECT_TRUE(WaitUntil([&] { return PaintedUpperThird(frame) == 0; }));
    TrayMenu({"Down", "Down", "Return"});
    EXPECT_TRUE(WaitUntil([&] { return PaintedUpperThird(frame) >= shown * 9 / 10; }));

    // Closing only hides it and brings the interface back; "Manage" shows it again.
    CloseWindow(frame);
    EXPECT_TRUE(WaitUntil([&] { return !Shown(frame); }));
    Window manage = 0;
    ASSERT_TRUE(WaitUntil([&] { return (manage = FindMapped("GDI_20020")) != 0; }));
    std::this_thread::sleep_for(500ms);
    Geometry button = GeometryOf(manage);
    ClickAt(button.x + button.width / 2, button.y + button.height / 2);
    EXPECT_TRUE(WaitUntil([&] { return Shown(frame); }));
}

TEST_F(ManagementWindowTest, WhileItsDialogIsOpenTheGameGoesOnAndATrayExitClosesIt) {
    GameFolder folder("manage-dialog", true);
    Window frame = OpenManagementWindow(folder);
    ASSERT_NE(frame, 0u);
    Window character = WaitForCharacter();

    Window dialog = OpenCreatePlaylistDialog(frame);
    ASSERT_NE(dialog, 0u);
    // The character's frames go on: its window's pixels change while the dialog is open.
    auto first = ReadBack(character);
    EXPECT_TRUE(WaitUntil([&] { return ReadBack(character) != first; }, 10000))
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

// The interface's "Install" does what the tray's "Install Gear Pack" does: the pack chosen in
// the open dialog is installed, announced, and in the catalogue at once.
TEST_F(ManagementWindowTest, PanelInstallAnnouncesThePackAndRebuildsTheCatalogueAtOnce) {
    NotificationDaemon daemon(xvfb_.display());
    ASSERT_TRUE(daemon.ok());
    extraEnv_ = {"DBUS_SESSION_BUS_ADDRESS=" + daemon.busAddress()};
    GameFolder folder("panel-install", true);
    ziptest::ScratchFolder source;
    ziptest::WriteBytes(source.path() + "info", "Pip");
    ziptest::WriteBytes(source.path() + "Skins/Red.dds", "r");
    const std::string pack = source.path() + "Suits.zcp";
    ASSERT_TRUE(CreateZipFromFiles(NarrowToWide(pack), {"info", "Skins/Red.dds"}, source.path(),
                                   BuildSettings::kArchivePassword));

    StartGameAndChoose(folder, 0);
    WaitForCharacter();
    std::this_thread::sleep_for(1500ms);  // the interface fades in
    ClickElement(20016);                  // "Install"
    TypeInto("Open gear pack", pack, "Return");
    std::vector<ReceivedNotification> received;
    ASSERT_TRUE(WaitUntil([&] { return !(received = daemon.Received()).empty(); }));
    EXPECT_EQ(received[0].body, "New Gear have been installed");
    EXPECT_TRUE(fs::exists(folder.path() + "Glimmerons/Pip/Clusters/Suits.zcp"));

    TrayMenu({"Up", "Return"});
    ASSERT_EQ(game_->Wait(30000), 0);
    // Written at the end from the catalogue in memory: the rebuild took the pack in.
    const std::string categories = ReadFileText(folder.path() + "Glimmerons/Pip/Categories.xml");
    EXPECT_NE(categories.find("Suits.zcp"), std::string::npos) << categories;
}

}  // namespace
