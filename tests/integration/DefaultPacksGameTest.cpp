// The default packs in the running game, started from the data folder as installed: the
// in-game tabs list the skins and collider sets, none of them can be removed, each skin
// changes the drawn character and the first brings its look back, the "Colliders" switch
// fades a collider set in and out, and an emo chosen from the desktop menu shows its own
// attachment while it plays.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "interface/ZipArchive.h"
#include "tests/support/GameSession.h"

namespace {

using namespace std::chrono_literals;

class DefaultPacksGame : public GameSessionTest {
  protected:
    void FindTabs() {
        Window toggle = 0;
        ASSERT_TRUE(WaitUntil([&] { return (toggle = FindMapped("GDI_20006")) != 0; }));
        toggle_ = GeometryOf(toggle);
    }
    // "Delete" from the menu of the selected row: refused with a message box, which Return
    // closes.
    void RemovalIsRefused(int row) {
        const std::vector<std::string> at = InGameRowPoint(row);
        Xdotool({"mousemove", at[0], at[1], "click", "1", "sleep", "0.3", "click", "3"});
        ASSERT_TRUE(WaitUntil([&] { return FindMapped("GlimPopupMenu") != 0; })) << "no menu";
        Xdotool({"key", "--delay", "120", "Up", "Return"});  // "Delete" is the last item
        Window box = 0;
        ASSERT_TRUE(WaitUntil([&] { return (box = FindMapped("GlimMessageBox")) != 0; }))
            << "no refusal";
        Xdotool({"key", "Return"});
        EXPECT_TRUE(WaitUntil([&] { return FindMapped("GlimMessageBox") == 0; }));
    }
    // The collider pictures: sizeable interface windows outside the main panel (which holds
    // the switch).
    std::vector<Geometry> ColliderWindows() {
        std::vector<Geometry> found;
        for (int id = 0; id < 200; ++id) {
            char name[32];
            std::snprintf(name, sizeof name, "GDI_AUTO_%03d", id);
            for (Window window : FindAll(name)) {
                XWindowAttributes attributes;
                if (!XGetWindowAttributes(display_, window, &attributes) ||
                    attributes.map_state != IsViewable)
                    continue;
                const Geometry g = GeometryOf(window);
                const bool holdsSwitch = g.x <= toggle_.x && toggle_.x < g.x + g.width &&
                                         g.y <= toggle_.y && toggle_.y < g.y + g.height;
                const bool insidePanel = g.x >= panel_.x && g.y >= panel_.y &&
                                         g.x + g.width <= panel_.x + panel_.width &&
                                         g.y + g.height <= panel_.y + panel_.height;
                if (holdsSwitch) panel_ = g;
                if (!holdsSwitch && !insidePanel && g.width * g.height >= 50 * 50)
                    found.push_back(g);
            }
        }
        return found;
    }
    // How many of the windows show their picture (painted pixels beyond a few).
    int ShownWindows(const std::vector<Geometry>& windows) {
        int shown = 0;
        for (const Geometry& g : windows) shown += PaintedPixels(g) > g.width * g.height / 8;
        return shown;
    }

    std::vector<std::string> PackEntries(const GameFolder& folder, const std::string& pack) {
        return ListZipEntries(folder.path() + "Glimmerons/Pip/Clusters/" + pack, "");
    }

    Geometry toggle_, panel_;
};

TEST_F(DefaultPacksGame, SkinsAreListedChangeTheCharacterAndCannotBeRemoved) {
    GameFolder folder("skins", true);
    StartGameAndChoose(folder, 0);
    Window character = WaitForCharacter();
    FindTabs();
    std::this_thread::sleep_for(1500ms);  // the fade-in ends
    const Colour own = CharacterColour(character);

    // Rows 1 to 3 are the further skins: each repaints the character.
    for (int row = 1; row <= 3; ++row) {
        SCOPED_TRACE(row);
        DoubleClickInGameRow(row);
        EXPECT_TRUE(
            WaitUntil([&] { return CharacterColour(character).Distance(own) > 40; }, 10000));
    }
    // Row 0, the own look, brings the start-up colours back (the idle pose still moves).
    DoubleClickInGameRow(0);
    EXPECT_TRUE(WaitUntil([&] { return CharacterColour(character).Distance(own) < 10; }, 10000));

    const std::vector<std::string> skinsBefore = PackEntries(folder, "Pip Skins.zcp");
    for (int row = 0; row <= 3; ++row) RemovalIsRefused(row);
    EXPECT_EQ(PackEntries(folder, "Pip Skins.zcp"), skinsBefore);

    ShowInGameTab(1);
    const std::vector<std::string> shelfBefore = PackEntries(folder, "Cozy Shelf.zcp");
    const std::vector<std::string> cloudBefore = PackEntries(folder, "Cloud Hop.zcp");
    RemovalIsRefused(0);
    RemovalIsRefused(1);
    EXPECT_EQ(PackEntries(folder, "Cozy Shelf.zcp"), shelfBefore);
    EXPECT_EQ(PackEntries(folder, "Cloud Hop.zcp"), cloudBefore);
    EXPECT_GE(shelfBefore.size(), 5u);
    const std::string log = folder.DebugLog();
    for (const char* refusal :
         {"You can't remove default character skin.", "You can't remove default colliders."})
        EXPECT_NE(log.find(refusal), std::string::npos) << refusal;
}

TEST_F(DefaultPacksGame, TheCollidersSwitchFadesTheActiveSetInAndOut) {
    GameFolder folder("colliders", true);
    StartGameAndChoose(folder, 0);
    WaitForCharacter();
    FindTabs();
    ColliderWindows();  // finds the panel first
    const std::vector<Geometry> windows = ColliderWindows();
    ASSERT_GE(windows.size(), 2u) << "the first collider set was not activated";
    EXPECT_EQ(ShownWindows(windows), 0);  // made transparent, the switch is off

    ClickAt(toggle_.x + toggle_.width / 2, toggle_.y + toggle_.height / 2);
    // They fade in one after the other.
    std::vector<int> seen;
    EXPECT_TRUE(WaitUntil(
        [&] {
            seen.push_back(ShownWindows(windows));
            return seen.back() == static_cast<int>(windows.size());
        },
        10000));
    EXPECT_LT(seen.front(), static_cast<int>(windows.size()));

    std::this_thread::sleep_for(1s);  // a request during a fade is not taken
    ClickAt(toggle_.x + toggle_.width / 2, toggle_.y + toggle_.height / 2);
    EXPECT_TRUE(WaitUntil([&] { return ShownWindows(windows) == 0; }, 10000));
}

// The desktop menu lists the playlists by name; "Balloon Float" plays the emo of that name,
// which shows its balloon while it plays and hides it again at its end.
TEST_F(DefaultPacksGame, AnEmoFromTheDesktopMenuShowsItsAttachmentWhileItPlays) {
    GameFolder folder("emo", true);
    StartGameAndChoose(folder, 1);  // Bramble: green, so the red balloon stands out
    Window character = WaitForCharacter();
    std::this_thread::sleep_for(1500ms);
    auto balloonPixels = [&] { return CountPixels(GeometryOf(character), IsBalloonRed); };
    const int before = balloonPixels();
    const Geometry g = GeometryOf(character);
    ClickAt(g.x + g.width / 2, g.y + g.height / 2, 3);
    ASSERT_TRUE(WaitUntil([&] { return FindMapped("GlimPopupMenu") != 0; })) << "no menu";
    // From the end: "Exit", "Minimize All", "Default", then the playlists in reverse order of
    // their names: "Sparkle Show", "Show Time", "Balloon Float".
    Xdotool({"key", "--delay", "120", "Up", "Up", "Up", "Up", "Up", "Up", "Return"});
    EXPECT_TRUE(WaitUntil([&] { return balloonPixels() > before + 400; }, 10000))
        << "the balloon did not appear";
    EXPECT_TRUE(WaitUntil([&] { return balloonPixels() < before + 50; }, 10000))
        << "the balloon stayed after the emo";
}

}  // namespace
