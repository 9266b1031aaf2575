// Installing packs into the running game the three ways a user can: a second start with the
// pack's path, the tray's "Install Gear Pack" and the interface's "Install". Every outcome is
// announced in a balloon, a refusal with its reason, and a refused pack changes nothing; a pack
// for another character than the playing one waits in that character's folder.
// gtest first: the X headers define macros (None, Bool) that its own headers use as names.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/GameSession.h"
#include "tests/support/GameThreadsTest.h"
#include "tests/support/NotificationDaemon.h"
#include "tests/support/TestFiles.h"
#include "tests/support/ZipTestSupport.h"

namespace {

namespace fs = std::filesystem;

enum class InstallWay { kSecondStart, kTray, kPanel };
void PrintTo(InstallWay way, std::ostream* out) {
    *out << (way == InstallWay::kSecondStart ? "a second start"
             : way == InstallWay::kTray      ? "the tray"
                                             : "the panel");
}

constexpr char kInstalled[] = "New Gear have been installed";

class PackInstallGameTest : public GameSessionTest {
  protected:
    void SetUp() override {
        GameSessionTest::SetUp();
        daemon_ = std::make_unique<NotificationDaemon>(xvfb_->display());
        ASSERT_TRUE(daemon_->ok());
    }
    void TearDown() override {
        GameSessionTest::TearDown();
        daemon_.reset();
    }

    void StartPip(const GameFolder& folder) {
        StartGameAndChoose(folder, 0, {"DBUS_SESSION_BUS_ADDRESS=" + daemon_->busAddress()});
        WaitForCharacter();
    }

    // The shown window with the title, or 0.
    Window FindTitled(const std::string& title) {
        std::string found = RunAndCapture(
            {"xdotool", "search", "--onlyvisible", "--limit", "1", "--name", "^" + title + "$"},
            {"DISPLAY=" + xvfb_->display()});
        return found.empty() ? 0 : Window(std::stoul(found));
    }

    // Chooses the file in the open dialog once it shows: its full path typed, then Return.
    void ChooseInDialog(const std::string& path) {
        Window dialog = 0;
        ASSERT_TRUE(WaitUntil([&] { return (dialog = FindTitled("Open gear pack")) != 0; }));
        Xdotool({"windowfocus", "--sync", std::to_string(dialog)});
        Xdotool({"type", "--delay", "20", path});
        Xdotool({"key", "Return"});
        ASSERT_TRUE(WaitUntil([&] { return FindTitled("Open gear pack") == 0; }, 60000))
            << "the dialog stayed open";
    }

    // Hands the pack to the running game the given way.
    void Install(InstallWay way, const std::string& path) {
        switch (way) {
            case InstallWay::kSecondStart: {
                auto second = Start({game_folder_ + kGameProgram, path});
                EXPECT_EQ(second->Wait(60000), 0);
                break;
            }
            case InstallWay::kTray:
                TrayMenu({"Up", "Up", "Return"});  // "Install Gear Pack"
                ChooseInDialog(path);
                break;
            case InstallWay::kPanel: {
                Window install = 0;
                ASSERT_TRUE(WaitUntil([&] { return (install = FindMapped("GDI_20016")) != 0; }));
                // The interface answers clicks once it is shown; a click while it fades in
                // is taken too.
                const Geometry g = GeometryOf(install);
                ClickAt(g.x + g.width / 2, g.y + g.height / 2);
                ChooseInDialog(path);
                break;
            }
        }
    }

    // The text of the count-th balloon (from 1) about an install once it has come (the game
    // also tells of packs its playlists miss).
    std::string Balloon(std::size_t count) {
        std::vector<std::string> installs;
        EXPECT_TRUE(WaitUntil(
            [&] {
                installs.clear();
                for (const ReceivedNotification& balloon : daemon_->Received()) {
                    if (balloon.body.rfind(kInstalled, 0) == 0 ||
                        balloon.body.rfind("Not installed", 0) == 0)
                        installs.push_back(balloon.body);
                }
                return installs.size() >= count;
            },
            60000))
            << "balloon " << count << " never came";
        return installs.size() >= count ? installs[count - 1] : std::string();
    }

    std::unique_ptr<NotificationDaemon> daemon_;
    std::string game_folder_;
};

class InstallEveryWay : public PackInstallGameTest,
                        public ::testing::WithParamInterface<InstallWay> {};

// Pip's default packs, taken out of its folder, come back from a folder of the user's: each is
// announced and, in the catalogue the game saves at its end, listed again.
GAME_THREADS_TEST_P(InstallEveryWay, CopiesOfTheDefaultPacksInstall) {
    GameFolder folder("install-way");
    game_folder_ = folder.path();
    const std::string pip = folder.path() + "Glimmerons/Pip/";
    const std::string downloads = folder.path() + "downloads/";
    fs::create_directories(downloads);
    std::vector<std::string> packs;
    for (const auto& entry : fs::directory_iterator(pip + "Clusters")) {
        packs.push_back(entry.path().filename().string());
        fs::rename(entry.path(), downloads + packs.back());
    }
    ASSERT_EQ(packs.size(), 4u);
    fs::remove(pip + "Categories.xml");
    fs::remove(pip + "Settings.xml");

    StartPip(folder);
    std::vector<std::string> balloons;
    for (std::size_t i = 0; i < packs.size(); ++i) {
        SCOPED_TRACE(packs[i]);
        Install(GetParam(), downloads + packs[i]);
        EXPECT_EQ(Balloon(i + 1), kInstalled) << folder.DebugLog();
        EXPECT_EQ(ziptest::ReadBytes(pip + "Clusters/" + packs[i]),
                  ziptest::ReadBytes(downloads + packs[i]));
    }
    ExitFromTray();
    const std::string categories = ReadFileText(pip + "Categories.xml");
    for (const std::string& pack : packs)
        EXPECT_NE(categories.find(pack), std::string::npos) << pack << "\n" << categories;
}

INSTANTIATE_TEST_SUITE_P(Ways, InstallEveryWay,
                         ::testing::Values(InstallWay::kSecondStart, InstallWay::kTray,
                                           InstallWay::kPanel),
                         [](const ::testing::TestParamInfo<InstallWay>& info) {
                             switch (info.param) {
                                 case InstallWay::kSecondStart:
                                     return std::string("SecondStart");
                                 case InstallWay::kTray:
                                     return std::string("Tray");
                                 case InstallWay::kPanel:
                                     return std::string("Panel");
                             }
                             return std::string();
                         });

// A damaged pack and a file that is no pack are each refused with a balloon that says why;
// no character's folder changes. A pack for another character goes into that character's
// folder, the balloon says whose it is, and that character's catalogue lists it once it is
// chosen.
GAME_THREADS_TEST_F(PackInstallGameTest, PacksAreRefusedWithTheirReasonOrInstalledForTheirOwner) {
    GameFolder folder("install-refused");
    game_folder_ = folder.path();
    const std::string data = folder.path() + "Glimmerons/";
    const std::string downloads = folder.path() + "downloads/";
    fs::create_directories(downloads);
    const std::string skins = ziptest::ReadBytes(data + "Pip/Clusters/Pip Skins.zcp");
    ziptest::WriteBytes(downloads + "Damaged.zcp", skins.substr(0, skins.size() / 2));
    // Under a name of its own: one named like a pack that came with the game goes in beside it.
    fs::rename(data + "Bramble/Clusters/Bramble Skins.zcp", downloads + "Bramble Gear.zcp");
    fs::remove(data + "Bramble/Categories.xml");
    ziptest::WriteBytes(downloads + "Notes.zcp", "a shopping list\n");
    const auto before = ziptest::ListTree(data);

    StartPip(folder);
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"Damaged.zcp", "Not installed: the gear pack is damaged."},
        {"Notes.zcp", "Not installed: the file is not a gear pack."},
    };
    for (std::size_t i = 0; i < refused.size(); ++i) {
        SCOPED_TRACE(refused[i].first);
        Install(InstallWay::kSecondStart, downloads + refused[i].first);
        EXPECT_EQ(Balloon(i + 1), refused[i].second) << folder.DebugLog();
    }
    EXPECT_EQ(ziptest::ListTree(data), before);

    Install(InstallWay::kSecondStart, downloads + "Bramble Gear.zcp");
    EXPECT_EQ(Balloon(3),
              "New Gear have been installed for Bramble: they show when Bramble is chosen.")
        << folder.DebugLog();
    EXPECT_EQ(ziptest::ReadBytes(data + "Bramble/Clusters/Bramble Gear.zcp"),
              ziptest::ReadBytes(downloads + "Bramble Gear.zcp"));
    // "Select Glimmeron", then the second character.
    TrayMenu({"Down", "Down", "Down", "Down", "Down", "Right", "Down", "Return"});
    // Bramble's render area is 560 pixels square.
    EXPECT_TRUE(WaitUntil([&] {
        Window window = FindMapped("ZelmoObjectWindow");
        return window != 0 && GeometryOf(window).width == 560;
    }));
    WaitForCharacter();
    ExitFromTray();
    const std::string categories = ReadFileText(data + "Bramble/Categories.xml");
    EXPECT_NE(categories.find("Bramble Gear.zcp"), std::string::npos) << categories;
}

}  // namespace
