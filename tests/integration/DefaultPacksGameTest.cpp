// The default packs in the running game, started from the data folder as installed: the
// in-game tabs list the skins and collider sets, none of them can be removed, each skin
// changes the drawn character and the first brings its look back, the "Colliders" switch
// fades a collider set in and out, an emo chosen from the desktop menu shows its own
// attachment while it plays or is heard with its own sound, and the translucent part of an
// attachment blends with what lies behind it.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <thread>

#include "engine/BuildSettings.h"
#include "engine/StringHelpers.h"
#include "interface/ZipArchive.h"
#include "platform/audio/WaveFile.h"
#include "tests/support/GameSession.h"
#include "tests/support/GameThreadsTest.h"
#include "tests/support/MarkedModel.h"
#include "tests/support/SoundTestSupport.h"
// clang-format off
#include <X11/Xutil.h>
// clang-format on

namespace {

using namespace std::chrono_literals;

class DefaultPacksGame : public GameSessionTest {
  protected:
    // Chooses from the character's desktop menu. From its end: "Exit", "Minimize All",
    // "Default" (3 up), then the playlists in reverse order of their names: "Sparkle Show" (4),
    // "Show Time" (5), "Balloon Float" (6). A playlist plays until another or "Default" is
    // chosen.
    void PlayFromMenu(Window character, int ups) {
        const Geometry g = GeometryOf(character);
        ClickAt(g.x + g.width / 2, g.y + g.height / 2, 3);
        ASSERT_TRUE(WaitUntil([&] { return FindMapped("GlimPopupMenu") != 0; })) << "no menu";
        std::vector<std::string> keys = {"key", "--delay", "120"};
        keys.insert(keys.end(), ups, "Up");
        keys.push_back("Return");
        Xdotool(keys);
    }
    static constexpr int kBalloonFloat = 6, kSparkleShow = 4, kDefault = 3;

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
    // Whether the in-game list paints the row in the selection's colour (a light tint, where
    // other rows are white and the text grey to black).
    bool SelectedBand(int row) {
        const std::vector<std::string> at = InGameRowPoint(row);
        if (at.empty()) return false;
        const Geometry band{std::stoi(at[0]) - 20, std::stoi(at[1]) - 6, 180, 12};
        const int tinted = CountPixels(band, [](unsigned long pixel) {
            const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
            return std::min({r, g, b}) > 150 && std::max({r, g, b}) - std::min({r, g, b}) > 20;
        });
        return tinted > band.width * band.height / 2;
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
    GameFolder folder("skins");
    StartGameAndChoose(folder, 0);
    Window character = WaitForCharacter();
    FindTabs();
    ASSERT_TRUE(WaitUntil([&] { return ShownInFull(character); })) << "it never faded in";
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

    // The knob stands at the end of its track, where row 3 of the skins put it: the colliders
    // tab shows with its row under the knob, its last, selected.
    ShowInGameTab(1);
    EXPECT_TRUE(WaitUntil([&] { return SelectedBand(1); }, 10000))
        << "the row under the knob was not selected";
    EXPECT_FALSE(SelectedBand(0));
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
    GameFolder folder("colliders");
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

    // A request during the fade is not taken; the step that shows the last picture ends it.
    ClickAt(toggle_.x + toggle_.width / 2, toggle_.y + toggle_.height / 2);
    EXPECT_TRUE(WaitUntil([&] { return ShownWindows(windows) == 0; }, 10000));
}

// The desktop menu lists the playlists by name; "Balloon Float" plays the emo of that name,
// which shows its balloon while it plays and hides it again at its end, and "Sparkle Show"
// plays the emo whose own sound comes with the pack. The game's sound output is written to a
// file by OpenAL in place of a sound card, and holds that sound's samples.
GAME_THREADS_TEST_F(DefaultPacksGame, EmosFromTheDesktopMenuShowTheirAttachmentAndPlayTheirSound) {
    GameFolder folder("emo");
    TempFolder files;
    const std::string output = files.path() + "played.wav";
    StartGameAndChoose(folder, 1,  // Bramble: green, so the red balloon stands out
                       WaveWriterEnvironment(files.path(), output));
    Window character = WaitForCharacter();
    ASSERT_TRUE(WaitUntil([&] { return ShownInFull(character); })) << "it never faded in";
    auto balloonPixels = [&] { return CountPixels(GeometryOf(character), IsBalloonRed); };
    const int before = balloonPixels();
    PlayFromMenu(character, kBalloonFloat);
    EXPECT_TRUE(WaitUntil([&] { return balloonPixels() > before + 400; }, 10000))
        << "the balloon did not appear";
    PlayFromMenu(character, kDefault);
    EXPECT_TRUE(WaitUntil([&] { return balloonPixels() < before + 50; }, 10000))
        << "the balloon stayed after the emo";

    platform::WaveSound sound;
    ASSERT_TRUE(ExtractZipEntry(
        NarrowToWide(folder.path() + "Glimmerons/Bramble/Clusters/Bramble Emos.zcp"),
        NarrowToWide(files.path()), L"SparkleShow.wav", BuildSettings::kArchivePassword));
    ASSERT_TRUE(platform::ReadWaveFile(files.path() + "SparkleShow.wav", &sound));
    std::vector<float> samples(sound.Frames());
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = sound.samples[2 * i] / 32768.0f;
    const std::size_t logBefore = folder.DebugLog().size();
    PlayFromMenu(character, kSparkleShow);
    // A segment with a sound logs "name: sound" as it starts.
    EXPECT_TRUE(WaitUntil([&] {
        return folder.DebugLog().find(": SparkleShow.wav", logBefore) != std::string::npos;
    })) << folder.DebugLog().substr(logBefore);
    // The output is written as it is mixed, at the sounds' own pace: the game ends once the
    // sound's length and a second more have been written.
    std::error_code error;
    const std::uintmax_t written = std::filesystem::file_size(output, error);
    EXPECT_TRUE(WaitUntil(
        [&] {
            return std::filesystem::file_size(output, error) >=
                   written + (samples.size() + 44100) * 2 * sizeof(float);
        },
        60000))
        << "the sound output stopped";
    ExitFromTray();

    const std::vector<float> played = ReadFloatStereoWave(output);
    ASSERT_GT(played.size(), 2u * 44100) << "no sound output was written";
    const Heard heard = FindSound(played, samples);
    std::cout << "Sparkle Show's sound (" << samples.size() << " frames) heard at "
              << heard.frame / 44100.0 << " s of " << played.size() / 2 / 44100.0 << " s, likeness "
              << heard.likeness << ", gain " << heard.gain << "\n";
    EXPECT_GT(heard.likeness, 0.9) << "the emo's own sound was not heard";
    EXPECT_GT(heard.gain, 0.1) << "the emo's sound was barely audible";
}

// A playlist chosen from the desktop menu plays until another is chosen: "Balloon Float" keeps
// its balloon in the hand from round to round (it used to vanish for a moment at every round)
// and lets go of it once "Default" is chosen. The character's own window is read back as fast
// as it can be read.
TEST_F(DefaultPacksGame, ABalloonFloatPlayedRoundAfterRoundNeverDropsItsBalloon) {
    GameFolder folder("balloon");
    StartGameAndChoose(folder, 1);  // Bramble: green, so the red balloon stands out
    const Window character = WaitForCharacter();
    ASSERT_TRUE(WaitUntil([&] { return ShownInFull(character); })) << "it never faded in";
    auto balloonShown = [&] {
        const std::vector<unsigned long> pixels = WindowPixels(character);
        return std::count_if(pixels.begin(), pixels.end(), IsBalloonRed) > 400;
    };
    ASSERT_FALSE(balloonShown());
    PlayFromMenu(character, kBalloonFloat);
    ASSERT_TRUE(WaitUntil(balloonShown, 10000)) << "the balloon did not appear";

    // The first round of 3.2 s blends in from wherever the idle left the character, which may
    // be turned so that its body hides the balloon for a moment (on a slow machine that moment
    // takes a few reads). Every later round starts from the emo's own end, the balloon held up.
    std::this_thread::sleep_for(3200ms);
    // Three rounds more.
    int reads = 0, without = 0;
    for (const auto start = std::chrono::steady_clock::now();
         std::chrono::steady_clock::now() - start < 10s; ++reads) {
        if (!balloonShown()) ++without;
    }
    std::cout << reads << " reads over three rounds, " << without << " without the balloon\n";
    EXPECT_EQ(without, 0) << "the balloon vanished between two rounds";

    PlayFromMenu(character, kDefault);
    EXPECT_TRUE(WaitUntil([&] { return !balloonShown(); }, 10000)) << "the balloon stayed";
}

// The translucent part of an attachment lets the opaque part behind it show through: the
// wand's glow round its star. With the wand's opaque materials in one flat colour and its
// glow in another (keeping its alpha), the star seen through the glow is a colour strictly
// between the two; drawn opaque, or before the star, the glow would hide the star.
TEST_F(DefaultPacksGame, AnAttachmentsTranslucentPartBlendsWithTheOpaquePartBehindIt) {
    GameFolder folder("glow");
    constexpr FlatColour kOpaque = 0x0000FF, kGlow = 0xFF0000;
    ASSERT_TRUE(
        FlattenMaterials(folder.path() + "Glimmerons/Nova/Attachments/StarWand.x", kOpaque, kGlow));
    StartGameAndChoose(folder, 2);  // Nova holds the wand
    Window character = WaitForCharacter();
    ASSERT_TRUE(WaitUntil([&] { return ShownInFull(character); })) << "it never faded in";
    // Pixels on the line from the glow's red to the star's blue, away from both ends: the
    // glow's share of each (its red) is summed up.
    double glowShare = 0;
    auto blended = [&] {
        glowShare = 0;
        const int count = CountPixels(GeometryOf(character), [&](unsigned long pixel) {
            const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
            if (g > 8 || r < 20 || b < 20 || std::abs(r + b - 255) > 12) return false;
            glowShare += r / 255.0;
            return true;
        });
        if (count > 0) glowShare /= count;
        return count;
    };
    int count = 0;
    EXPECT_TRUE(WaitUntil([&] { return (count = blended()) >= 40; }, 10000))
        << count << " pixels show the star through the glow";
    std::cout << count << " pixels show the star through the glow, the glow's share " << glowShare
              << "\n";
    // The glow's alpha in the model.
    EXPECT_NEAR(glowShare, 0.35, 0.1);
}

}  // namespace

namespace {

struct CharacterRow {
    const char* name;
    int row;  // on the select screen
};
void PrintTo(const CharacterRow& c, std::ostream* out) { *out << c.name; }

// Where two parts of a figure meet, a pixel or a few may show what lies behind; a pale area of
// a skin taken for the colour key shows far more.
constexpr int kSmallestHole = 8;

class SkinHolesGame : public GameSessionTest, public ::testing::WithParamInterface<CharacterRow> {
  protected:
    // Desktop pixels in the character's window that no path of desktop pixels joins to the
    // window's border: the desktop showing through the figure. Specks of fewer than
    // `smallest` pixels (where two parts of the model meet) are left out.
    int EnclosedDesktopPixels(Window character, int smallest) {
        const Geometry g = GeometryOf(character);
        const int x0 = std::max(g.x, 0), y0 = std::max(g.y, 0);
        const int x1 = std::min(g.x + g.width, DisplayWidth(display_, 0));
        const int y1 = std::min(g.y + g.height, DisplayHeight(display_, 0));
        if (x1 <= x0 || y1 <= y0) return 0;
        const int w = x1 - x0, h = y1 - y0;
        const unsigned long desktop = DesktopColour();
        XImage* image = XGetImage(display_, DefaultRootWindow(display_), x0, y0, unsigned(w),
                                  unsigned(h), AllPlanes, ZPixmap);
        if (!image) return 0;
        std::vector<char> open(std::size_t(w) * std::size_t(h));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x)
                open[std::size_t(y) * w + x] = (XGetPixel(image, x, y) & 0xFFFFFF) == desktop;
        }
        XDestroyImage(image);
        std::vector<std::pair<int, int>> todo;
        const auto reach = [&](int x, int y) {
            if (x < 0 || y < 0 || x >= w || y >= h) return;
            char& cell = open[std::size_t(y) * w + x];
            if (cell != 1) return;
            cell = 2;
            todo.push_back({x, y});
        };
        for (int x = 0; x < w; ++x) reach(x, 0), reach(x, h - 1);
        for (int y = 0; y < h; ++y) reach(0, y), reach(w - 1, y);
        while (!todo.empty()) {
            const auto [x, y] = todo.back();
            todo.pop_back();
            reach(x + 1, y), reach(x - 1, y), reach(x, y + 1), reach(x, y - 1);
        }
        int enclosed = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (open[std::size_t(y) * w + x] != 1) continue;
                todo.clear();
                reach(x, y);
                int size = 0;
                while (!todo.empty()) {
                    const auto [px, py] = todo.back();
                    todo.pop_back();
                    ++size;
                    reach(px + 1, py), reach(px - 1, py), reach(px, py + 1), reach(px, py - 1);
                }
                if (size >= smallest) enclosed += size;
            }
        }
        return enclosed;
    }

    // The most enclosed desktop pixels over twenty looks at the idling character.
    int MostHoles(Window character) {
        int most = 0;
        for (int look = 0; look < 20; ++look) {
            most = std::max(most, EnclosedDesktopPixels(character, kSmallestHole));
            std::this_thread::sleep_for(100ms);
        }
        return most;
    }
};

// White is the desktop window's colour key: a skin's white, lit or not, must still show as the
// figure and not let the desktop through it.
GAME_THREADS_TEST_P(SkinHolesGame, NoDefaultSkinShowsTheDesktopThroughTheFigure, Pip) {
    GameFolder folder("skin-holes");
    StartGameAndChoose(folder, GetParam().row);
    const Window character = WaitForCharacter();
    Window toggle = 0;
    ASSERT_TRUE(WaitUntil([&] { return (toggle = FindMapped("GDI_20006")) != 0; }));
    // Its colour once the fade-in or the change of skin is over.
    const auto steadyColour = [&] {
        Colour last = CharacterColour(character), now = last;
        WaitUntil(
            [&] {
                std::this_thread::sleep_for(300ms);
                now = CharacterColour(character);
                const bool steady = now.Distance(last) < 4;
                last = now;
                return steady;
            },
            15000);
        return now;
    };
    Colour previous = steadyColour();
    for (int row = 0; row <= 3; ++row) {
        if (row > 0) {
            DoubleClickInGameRow(row);
            EXPECT_TRUE(WaitUntil(
                [&] { return CharacterColour(character).Distance(previous) > 20; }, 10000))
                << "skin row " << row << " did not repaint the character";
            previous = steadyColour();
        }
        const int holes = MostHoles(character);
        std::cout << GetParam().name << ", skin row " << row << ": " << holes
                  << " desktop pixels inside the figure\n";
        EXPECT_EQ(holes, 0) << "skin row " << row << " shows the desktop through the figure";
    }
}

INSTANTIATE_TEST_SUITE_P(Characters, SkinHolesGame,
                         ::testing::Values(CharacterRow{"Pip", 0}, CharacterRow{"Bramble", 1},
                                           CharacterRow{"Nova", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
