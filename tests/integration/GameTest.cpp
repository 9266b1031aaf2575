// The whole game under Xvfb with a compositor and a tray host, driven the way a user drives
// it: the intro and the select screen, the character fading in on the floor, "Min/Max All"
// and the character submenu from the tray, "Exit" from the desktop popup and from the tray,
// a file handed over by a second start, and a hostile pack in the data folder.
// gtest first: the X headers define macros (None, Bool) that its own headers use as names.
// clang-format off
#include <gtest/gtest.h>
#include <X11/Xutil.h>
// clang-format on

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/BuildSettings.h"
#include "engine/StringHelpers.h"
#include "interface/ZipArchive.h"
#include "tests/support/GameSession.h"
#include "tests/support/GameThreadsTest.h"
#include "tests/support/NotificationDaemon.h"
#include "tests/support/RenderFixtures.h"
#include "tests/support/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class GameTest : public GameSessionTest {
  protected:
    // Chooses the first playlist in the character's popup menu (the menu lists the playlists
    // first); true once the log shows `line`.
    bool PlayFirstPlaylist(Window character, const GameFolder& folder, const std::string& line) {
        Geometry g = GeometryOf(character);
        ClickAt(g.x + g.width / 2, g.y + g.height / 2, 3);
        if (!WaitUntil([&] { return FindMapped("GlimPopupMenu") != 0; })) return false;
        Xdotool({"key", "--delay", "120", "Down", "Return"});
        return WaitUntil([&] { return folder.DebugLog().find(line) != std::string::npos; });
    }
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

GAME_THREADS_TEST_F(GameTest, MinMaxAllRemovesAndBringsBackTheCharacterAndTheInterface) {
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

GAME_THREADS_TEST_F(GameTest, CharacterSwitchFromTheTrayReplacesTheCharacter) {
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

GAME_THREADS_TEST_F(GameTest, ExitFromTheTrayEndsWithCodeZero) {
    GameFolder folder("tray-exit");
    StartGameAndChoose(folder, 0);
    WaitForCharacter();
    TrayMenu({"Up", "Return"});  // "Exit" is the last item
    EXPECT_EQ(game_->Wait(30000), 0);
    EXPECT_FALSE(folder.DebugLog().empty());
}

// Unmuting, from the panel's "Sound" or the tray's, gives the full volume whatever it was
// before the mute: the knob stands at the end of its track and the log tells the volume.
GAME_THREADS_TEST_F(GameTest, UnmuteFromThePanelOrTheTrayGivesTheFullVolume) {
    GameFolder folder("unmute");
    StartGameAndChoose(folder, 0);
    WaitForCharacter();
    WaitForInterface();
    const Window knob = FindMapped("GDI_20011");
    ASSERT_NE(knob, 0u) << "no volume knob";
    // The track is 220 px long and the knob starts at 0.8 of it.
    const int start = GeometryOf(knob).x - 176;
    const int end = start + 220;
    const auto knobAt = [&](int x) { return WaitUntil([&] { return GeometryOf(knob).x == x; }); };
    const auto fullVolumes = [&] {
        std::size_t count = 0;
        const std::string log = folder.DebugLog();
        for (std::size_t at = log.find("Volume: 1 "); at != std::string::npos;
             at = log.find("Volume: 1 ", at + 1))
            ++count;
        return count;
    };
    const Window sound = FindMapped("GDI_20013");
    ASSERT_NE(sound, 0u) << "no sound button";
    const Geometry button = GeometryOf(sound);
    for (const bool fromTray : {false, true}) {
        SCOPED_TRACE(fromTray ? "the tray" : "the panel");
        if (fromTray) {
            // The knob dragged to the middle of its track first: a lower volume to unmute from.
            const Geometry g = GeometryOf(knob);
            const int y = g.y + g.height / 2;
            MovePointer(g.x + g.width / 2, y);
            Button(true);
            for (int x = g.x; x >= start + 110; x -= 10) {
                MovePointer(x + g.width / 2, y);
                WaitUntil([&] { return GeometryOf(knob).x == x; }, 2000);
            }
            Button(false);
            ASSERT_LT(GeometryOf(knob).x, end - 50) << "the knob did not follow the drag";
        }
        const std::size_t before = fullVolumes();
        for (int click = 0; click < 2; ++click) {
            if (fromTray)
                TrayMenu({"Down", "Down", "Down", "Return"});  // "Sound"
            else
                ClickAt(button.x + button.width / 2, button.y + button.height / 2);
            EXPECT_TRUE(knobAt(click == 0 ? start : end))
                << "the knob stands at " << GeometryOf(knob).x;
        }
        EXPECT_TRUE(WaitUntil([&] { return fullVolumes() == before + 1; })) << folder.DebugLog();
    }
}

TEST_F(GameTest, ExitFromTheTrayDuringCharacterSelectEndsWithCodeZero) {
    GameFolder folder("select-exit");
    game_ = Start({folder.path() + kGameProgram});
    ASSERT_TRUE(WaitUntil([&] { return FindMapped("GDI_20017") != 0; })) << "no select";
    TrayMenu({"Up", "Return"});  // "Exit" is the last item
    EXPECT_EQ(game_->Wait(30000), 0);
}

TEST_F(GameTest, ACharacterWithoutASkeletonIsNotDrawn) {
    // Bramble faces the viewer, so without the guard the plain quad would show.
    GameFolder folder("no-skeleton");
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
    GameFolder folder("number-keys");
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
GAME_THREADS_TEST_F(GameTest, AnEmoPlayingAcrossAStopAndStartLeavesTheGameRunning) {
    GameFolder folder("emo-rebuild");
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
    ASSERT_TRUE(PlayFirstPlaylist(window, folder, "Twirl.x: Twirl.wav"))
        << "the emo did not start\n"
        << folder.DebugLog();

    TrayMinMaxAll();
    ASSERT_TRUE(WaitUntil([&] { return FindAll("ZelmoObjectWindow").empty(); }));
    TrayMinMaxAll();
    WaitForCharacter();
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(game_->Running());
}

// Every pack handed over rebuilds the emos. The character goes on moving through it: here its
// idle runs on through the whole of its animation, so a figure stopped by the rebuild would
// stand still for half a minute.
GAME_THREADS_TEST_F(GameTest, TheCharacterKeepsMovingThroughTheRebuildOfAHandedOverPack) {
    GameFolder folder("handover-moving"), second("handover-moving-second");
    const std::string list = folder.path() + "Glimmerons/Pip/XML/Animation.xml";
    std::string text = ReadFileText(list);
    double lastEnd = 0.0;
    for (auto at = text.find("<end_time>"); at != std::string::npos;
         at = text.find("<end_time>", at + 1))
        lastEnd = std::max(lastEnd, std::stod(text.substr(at + 10)));
    const auto idle = text.find("<segment_name>idle</segment_name>");
    ASSERT_NE(idle, std::string::npos);
    const auto from = text.find("<end_time>", idle) + 10, to = text.find("</end_time>", from);
    text.replace(from, to - from, std::to_string(lastEnd));
    WriteFileBytes(list, text);
    const std::string source = folder.path() + "gear-pack/";
    fs::create_directories(source + "Skins");
    WriteFileBytes(source + "info", "Pip");
    WriteFileBytes(source + "Skins/Red.dds", "r");
    const std::string pack = folder.path() + "Suits.zcp";
    ASSERT_TRUE(CreateZipFromFiles(NarrowToWide(pack), {"info", "Skins/Red.dds"}, source,
                                   BuildSettings::kArchivePassword));
    NotificationDaemon daemon(xvfb_->display());
    ASSERT_TRUE(daemon.ok());
    StartGameAndChoose(folder, 0, {"DBUS_SESSION_BUS_ADDRESS=" + daemon.busAddress()});
    const Window character = WaitForCharacter();
    ASSERT_NE(character, 0u);

    auto sender = Start({second.path() + kGameProgram, pack});
    EXPECT_EQ(sender->Wait(30000), 0);
    // The balloon comes once the catalogue is rebuilt.
    ASSERT_TRUE(WaitUntil([&] { return !daemon.Received().empty(); }, 60000)) << folder.DebugLog();
    EXPECT_EQ(daemon.Received()[0].body, "New Gear have been installed");
    for (int change = 0; change < 3; ++change) {
        const auto before = WindowPixels(character);
        EXPECT_TRUE(WaitUntil(
            [&] {
                const auto now = WindowPixels(character);
                return !now.empty() && now != before;
            },
            10000))
            << "the character stood still after the rebuild";
    }
    EXPECT_TRUE(game_->Running());
}

// A downloaded emo pack whose second emo and one attachment are a model that crashes the
// model library (found by fuzzing): both are refused with a log line, the game goes on and
// the pack's good emo plays.
GAME_THREADS_TEST_F(GameTest, AnEmoPackWithAModelThatCrashesTheLibraryKeepsItsGoodEmo) {
    GameFolder folder("hostile-model");
    const std::string pip = folder.path() + "Glimmerons/Pip/";
    const std::string source = folder.path() + "emo-pack/";
    fs::create_directories(source);
    WriteFileBytes(source + "info", "Pip");
    WriteFileBytes(source + "Animation.xml",
                   R"(<animations>
                        <animation name="Twirl" model="Twirl.x" duration="60" sound="Twirl.wav">
                          <attachment model="Crash.x" bone="Chest"/></animation>
                        <animation name="Crash" model="Crash.x" duration="5"/>
                      </animations>)");
    WriteFileBytes(source + "Twirl.x", ReadFileText(pip + "Model/Pip.x"));
    WriteFileBytes(source + "Twirl.wav", ReadFileText(pip + "Sounds/Pip_Hello.wav"));
    WriteFileBytes(source + "Crash.x",
                   ReadFileText((fs::path(__FILE__).parent_path().parent_path() / "support" /
                                 "models" / "ImportCrash.x")
                                    .string()));
    ASSERT_TRUE(CreateZipFromFiles(NarrowToWide(pip + "Clusters/Hostile.zcp"),
                                   {"info", "Animation.xml", "Twirl.x", "Twirl.wav", "Crash.x"},
                                   source, BuildSettings::kArchivePassword));
    WriteFileBytes(pip + "XML/Playlists.xml",
                   R"(<playlists><playlist name="Party">
                        <element name="Twirl.x" clusterName="Hostile.zcp" repeatTimes="1"/>
                      </playlist></playlists>)");
    StartGameAndChoose(folder, 0);
    Window window = WaitForCharacter();
    for (const char* what : {"Attachment", "Emo"}) {
        const std::string line = std::string(what) + " left out, its model was refused: ";
        EXPECT_TRUE(WaitUntil([&] {
            const std::string log = folder.DebugLog();
            const std::size_t at = log.find(line);
            return at != std::string::npos &&
                   log.find("Crash.x (loading it ended the checking process", at) !=
                       std::string::npos;
        })) << what
            << "\n"
            << folder.DebugLog();
    }
    EXPECT_TRUE(PlayFirstPlaylist(window, folder, "Twirl.x: Twirl.wav"))
        << "the good emo did not play\n"
        << folder.DebugLog();
    EXPECT_TRUE(game_->Running());
}

// A pack's model may name an effect file for a material: the effect in the game's own format
// is found beside the model and draws that material (here all in magenta); a file that is no
// effect leaves its material with the game's effect and says so in the log.
GAME_THREADS_TEST_F(GameTest, AnEffectFileThatAPacksModelNamesDrawsItsMaterial) {
    GameFolder folder("effect-file");
    const std::string pip = folder.path() + "Glimmerons/Pip/";
    const std::string source = folder.path() + "emo-pack/";
    fs::create_directories(source);
    WriteFileBytes(source + "info", "Pip");
    WriteFileBytes(source + "Animation.xml",
                   R"(<animations>
                        <animation name="Glow" model="Glow.x" duration="60" sound="Glow.wav">
                          <attachment model="Hat.x" bone="Head">
                            <position x="0" y="12" z="0"/></attachment></animation>
                      </animations>)");
    WriteFileBytes(source + "Glow.x", ReadFileText(pip + "Model/Pip.x"));
    WriteFileBytes(source + "Glow.wav", ReadFileText(pip + "Sounds/Pip_Hello.wav"));
    std::string hat = ReadFileText(pip + "Attachments/PartyHat.x");
    for (const auto& [material, effect] :
         {std::pair{"HatPaper", "Magenta.fx"}, std::pair{"HatStripe", "Notes.fx"}}) {
        // After the material's four values (colour, power, specular, emissive).
        auto at = hat.find("Material " + std::string(material) + " {\n");
        ASSERT_NE(at, std::string::npos) << material;
        for (int line = 0; line < 5; ++line) at = hat.find('\n', at) + 1;
        hat.insert(at, "   EffectInstance {\n    \"" + std::string(effect) + "\";\n   }\n");
    }
    WriteFileBytes(source + "Hat.x", hat);
    WriteFileBytes(source + "Magenta.fx", R"([parameters]
float4x4 g_mWorldViewProjection
[vertex RenderScene]
void main() { gl_Position = ToClip(g_mWorldViewProjection * vec4(inPosition, 1.0)); }
[fragment RenderScene]
void main() { outColor = vec4(1.0, 0.0, 1.0, 1.0); }
)");
    WriteFileBytes(source + "Notes.fx", "a shopping list\n");
    ASSERT_TRUE(CreateZipFromFiles(
        NarrowToWide(pip + "Clusters/Glow.zcp"),
        {"info", "Animation.xml", "Glow.x", "Glow.wav", "Hat.x", "Magenta.fx", "Notes.fx"}, source,
        BuildSettings::kArchivePassword));
    WriteFileBytes(pip + "XML/Playlists.xml",
                   R"(<playlists><playlist name="Party">
                        <element name="Glow.x" clusterName="Glow.zcp" repeatTimes="1"/>
                      </playlist></playlists>)");
    StartGameAndChoose(folder, 0);
    Window window = WaitForCharacter();
    const auto magenta = [&] {
        int count = 0;
        for (unsigned long pixel : WindowPixels(window)) {
            const unsigned long r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
            count += r > 220 && g < 40 && b > 220;
        }
        return count;
    };
    EXPECT_EQ(magenta(), 0);
    EXPECT_TRUE(PlayFirstPlaylist(window, folder, "Glow.x: Glow.wav")) << "the emo did not play\n"
                                                                       << folder.DebugLog();
    int shown = 0;
    EXPECT_TRUE(WaitUntil([&] { return (shown = magenta()) > 200; }, 10000))
        << shown << " magenta pixels\n"
        << folder.DebugLog();
    const std::string log = folder.DebugLog();
    EXPECT_NE(log.find("Effect file Notes.fx of "), std::string::npos) << log;
    EXPECT_EQ(log.find("Effect file Magenta.fx"), std::string::npos) << log;
}

GAME_THREADS_TEST_F(GameTest, ASecondStartHandsAFileToTheRunningGame) {
    GameFolder first("handover-first"), second("handover-second");
    StartGameAndChoose(first, 0);
    WaitForCharacter();
    std::string pack = first.path() + "Some Gear.zip";
    std::ofstream(pack) << "PK";
    auto sender = Start({second.path() + kGameProgram, pack});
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

GAME_THREADS_TEST_F(GameTest, MinimizeAllFromTheDesktopPopupEndsTheRunAndTheTrayBringsItBack) {
    GameFolder folder("popup-minimize");
    StartGameAndChoose(folder, 0);
    Window window = WaitForCharacter();
    // "Minimize All" is ignored while the character is still fading in.
    ASSERT_TRUE(WaitUntil([&] { return ShownInFull(window); })) << "it never faded in";
    Geometry g = GeometryOf(window);
    ClickAt(g.x + g.width / 2, g.y + g.height / 2, 3);
    // Once the menu shows it holds the keyboard.
    ASSERT_TRUE(WaitUntil([&] { return FindMapped("GlimPopupMenu") != 0; })) << "no menu";
    Xdotool({"key", "--delay", "120", "Up", "Up", "Return"});  // "Minimize All", before "Exit"
    EXPECT_TRUE(WaitUntil([&] { return FindAll("ZelmoObjectWindow").empty(); }));
    EXPECT_TRUE(game_->Running());
    TrayMinMaxAll();
    WaitForCharacter();
}

TEST_F(GameTest, APlaylistNamingMissingPacksIsAnnouncedOnTheTrayIcon) {
    GameFolder folder("missing-packs");
    WriteFileBytes(folder.path() + "Glimmerons/Pip/XML/Playlists.xml",
                   R"(<playlists><playlist name="Party">
                        <element name="Hop.x" clusterName="Hops.zcp"/>
                        <element name="wave" clusterName=""/>
                        <element name="Skip.x" clusterName="Hops.zcp"/>
                        <element name="Twirl.x" clusterName="Twirl.zcp"/>
                      </playlist></playlists>)");
    NotificationDaemon daemon(xvfb_->display());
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

// An entry whose animation is missing is announced even when it names no pack: the balloon
// lists the packs, here none.
TEST_F(GameTest, AMissingEntryWithoutAPackNameIsAnnouncedToo) {
    GameFolder folder("missing-no-pack");
    WriteFileBytes(folder.path() + "Glimmerons/Pip/XML/Playlists.xml",
                   R"(<playlists><playlist name="Party">
                        <element name="wave" clusterName=""/>
                        <element name="moonwalk" clusterName=""/>
                      </playlist></playlists>)");
    NotificationDaemon daemon(xvfb_->display());
    ASSERT_TRUE(daemon.ok());
    StartGameAndChoose(folder, 0, {"DBUS_SESSION_BUS_ADDRESS=" + daemon.busAddress()});
    WaitForCharacter();
    std::vector<ReceivedNotification> received;
    ASSERT_TRUE(WaitUntil([&] { return !(received = daemon.Received()).empty(); }));
    EXPECT_EQ(received[0].body,
              "You are currently missing packs:\n\nto play this playlist. visit " +
                  WideToNarrow(BuildSettings::kMakerWebAddress) +
                  " to\npurchase the missing gear and emo packs.");
}

// A playlist's repeat counts stay as the file gives them, also above the counts the
// management window offers: the playlists file written at the exit keeps them.
TEST_F(GameTest, PlaylistRepeatCountsAreKeptAsWritten) {
    GameFolder folder("repeat-kept");
    const std::string playlists = folder.path() + "Glimmerons/Pip/XML/Playlists.xml";
    WriteFileBytes(playlists, R"(<playlists><playlist name="Long">
                                   <element name="wave" clusterName="" repeatTimes="40"/>
                                   <element name="jump" clusterName="" repeatTimes="0"/>
                                 </playlist></playlists>)");
    StartGameAndChoose(folder, 0);
    WaitForCharacter();
    ExitFromTray();
    const std::string text = ReadFileText(playlists);
    EXPECT_NE(text.find(R"(name="wave" clusterName="" repeatTimes="40")"), std::string::npos)
        << text;
    EXPECT_NE(text.find(R"(name="jump" clusterName="" repeatTimes="0")"), std::string::npos)
        << text;
}

// A downloaded pack whose "Skin.xml" nests elements 40,000 deep (a few hundred bytes once
// compressed). The catalogue rebuild at the start reads it, says so in the log and goes on.
TEST_F(GameTest, APackWithADeeplyNestedSkinFileDoesNotStopTheStart) {
    GameFolder folder("deep-skin");
    const std::string source = folder.path() + "pack-source/";
    fs::create_directories(source + "Skins");
    std::string deep = "<skins>";
    for (int i = 0; i < 40000; ++i) deep += "<skin>";
    std::ofstream(source + "Skin.xml") << deep;
    std::ofstream(source + "info") << "Pip";
    std::ofstream(source + "Skins/Red.dds") << "DDS ";
    ASSERT_TRUE(CreateZipFromFiles(NarrowToWide(folder.path() + "Glimmerons/Pip/Clusters/Deep.zcp"),
                                   {"info", "Skin.xml", "Skins/Red.dds"}, source,
                                   BuildSettings::kArchivePassword));
    StartGameAndChoose(folder, 0);
    WaitForCharacter();
    EXPECT_NE(folder.DebugLog().find("Skin.xml: elements nested too deeply"), std::string::npos)
        << folder.DebugLog();
}

// Temporaries of ours left by a killed run go at the next start, in the data folder and the
// cache; those of a running writer and files merely named alike stay.
TEST_F(GameTest, StartRemovesOnlyOurOwnStaleTemporaries) {
    GameFolder folder("stale");
    ChildProcess ended({"true"}, {});
    const std::string dead = std::to_string(ended.pid());
    ASSERT_EQ(ended.Wait(10000), 0);
    const std::string alive = std::to_string(getpid());
    const std::string pip = folder.path() + "Glimmerons/Pip/";
    const std::vector<std::string> stale = {
        pip + "Clusters/.Suits.zcp.tmp-" + dead + "-3", pip + "Clusters/Suits.zcp.part" + dead,
        pip + "Categories.xml.new" + dead, pip + "Ragdoll.xml.new" + dead,
        folder.path() + "cache/skin/Skins/.a.dds.tmp-" + dead + "-0",
        // What a re-pack killed halfway had extracted: only a running re-pack uses it.
        folder.path() + "cache/repack/Skins/a.dds"};
    const std::vector<std::string> kept = {pip + "Clusters/.Suits.zcp.tmp-" + alive + "-1",
                                           pip + "Settings.xml.new" + alive,
                                           pip + "notes.new",
                                           pip + "Clusters/mine.part",
                                           pip + "Clusters/tmp-" + dead + "-1",
                                           pip + "Clusters/.x.tmp-" + dead + "-y",
                                           pip + "Ragdoll.xml.tmp" + dead};
    fs::create_directories(folder.path() + "cache/skin/Skins");
    fs::create_directories(folder.path() + "cache/repack/Skins");
    for (const std::string& path : stale) WriteFileBytes(path, "half written");
    for (const std::string& path : kept) WriteFileBytes(path, "keep");

    game_ = Start({folder.path() + kGameProgram});
    ASSERT_TRUE(WaitUntil([&] { return FindMapped("GDI_20017") != 0; })) << "no select";
    for (const std::string& path : stale) EXPECT_FALSE(fs::exists(path)) << path;
    for (const std::string& path : kept) EXPECT_EQ(ReadFileText(path), "keep") << path;
    EXPECT_NE(folder.DebugLog().find("Stale temporary file removed: " + stale[0]),
              std::string::npos);
    EXPECT_FALSE(fs::exists(folder.path() + "cache/repack"));
}

// Without a sound card (here: an ALSA configuration that names none) the game starts silent:
// nothing on the terminal from the sound libraries, one line in the log.
GAME_THREADS_TEST_F(GameTest, WithoutASoundCardTheTerminalStaysQuietAndTheLogSaysItOnce) {
    GameFolder folder("no-sound");
    WriteFileBytes(folder.path() + "no-cards.conf", "");
    const std::string terminal = folder.path() + "terminal.txt";
    game_ = Start({"sh", "-c", "exec \"$0\" 2>\"$1\"", folder.path() + kGameProgram, terminal},
                  {"ALSA_CONFIG_PATH=" + folder.path() + "no-cards.conf"});
    ASSERT_TRUE(WaitUntil([&] { return FindMapped("GDI_20017") != 0; })) << "no select";
    const char* const kLine = "No sound device could be opened";
    ASSERT_TRUE(WaitUntil([&] { return folder.DebugLog().find(kLine) != std::string::npos; }))
        << folder.DebugLog();
    const std::string log = folder.DebugLog();
    EXPECT_EQ(log.find(kLine, log.find(kLine) + 1), std::string::npos) << log;
    const std::string printed = ReadFileText(terminal);
    EXPECT_EQ(printed.find("ALSA lib"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("AL lib"), std::string::npos) << printed;
}

}  // namespace
