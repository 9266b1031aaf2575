// Every way a run or the game ends, with a box, a menu or a dialog the user left open: the run
// ends in time, no crash report is written, and the playlist, the folder and the skin the
// user made or chose just before are on disk. Each game start plays one or more rows of the
// table; a row that only ends the run (a switch, "Min/Max All") hands the game to the next.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/GameSession.h"
#include "tests/support/GameThreadsTest.h"
#include "tests/support/ManagementWindowDriver.h"
#include "tests/support/SanitizedBuild.h"
#include "tests/support/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

enum class Ending { TrayExit, PanelClose, Switch, MinMaxAll, Terminate, HangUp, XServerKilled };
enum class Left { Nothing, FolderDialog, RefusalBox, TrayMenu, FileDialog, PopupMenu };

struct Row {
    Ending ending;
    Left left;
};

struct Session {
    const char* name;
    std::vector<Row> rows;  // the last one may end the game, the others only the run
};

void PrintTo(const Session& session, std::ostream* out) { *out << session.name; }

const Session kSessions[] = {
    {"MinMaxAllThenSwitchThenTerminate",
     {{Ending::MinMaxAll, Left::FolderDialog},
      {Ending::Switch, Left::RefusalBox},
      {Ending::Terminate, Left::Nothing}}},
    {"SwitchThenTrayExit",
     {{Ending::Switch, Left::FolderDialog}, {Ending::TrayExit, Left::FileDialog}}},
    {"MinMaxAllThenPanelClose",
     {{Ending::MinMaxAll, Left::RefusalBox}, {Ending::PanelClose, Left::Nothing}}},
    {"PanelCloseOverTheRefusalBox", {{Ending::PanelClose, Left::RefusalBox}}},
    {"HangUpOverTheTrayMenu", {{Ending::HangUp, Left::TrayMenu}}},
    {"TerminateOverTheFileDialog", {{Ending::Terminate, Left::FileDialog}}},
    {"XServerKilledOverTheFolderDialog", {{Ending::XServerKilled, Left::FolderDialog}}},
    {"XServerKilledOverTheTrayMenu", {{Ending::XServerKilled, Left::TrayMenu}}},
    {"TrayExitOverTheFolderDialog", {{Ending::TrayExit, Left::FolderDialog}}},
    {"HangUpOverTheRefusalBox", {{Ending::HangUp, Left::RefusalBox}}},
    {"TerminateOverTheManagementWindowsMenu", {{Ending::Terminate, Left::PopupMenu}}},
};

constexpr char kCharacterWindow[] = "ZelmoObjectWindow";
constexpr char kPanelClose[] = "GDI_20000";
constexpr char kManage[] = "GDI_20020";
// The longest a run or the game may take to end once asked.
const int kEndBudgetMs = int(3000 * kSlowness);

class EndingsGame : public GameSessionTest, public ::testing::WithParamInterface<Session> {
  protected:
    std::string CharacterFolder() const {
        return folder_->path() + "Glimmerons/" + character_ + "/";
    }

    // The management window, opened with the interface's "Manage" unless it shows.
    Window ManagementWindow() {
        if (Window shown = manager_.FindTitled(ManagementWindowDriver::kTitle)) return shown;
        Window manage = 0;
        EXPECT_TRUE(WaitUntil([&] { return (manage = FindMapped(kManage)) != 0; }));
        EXPECT_TRUE(WaitUntil([&] { return ShownInFull(manage); })) << "Manage never showed";
        const Geometry g = GeometryOf(manage);
        ClickAt(g.x + g.width / 2, g.y + g.height / 2);
        return manager_.WaitForTitled(ManagementWindowDriver::kTitle);
    }

    // The default pack's first skins, in the order the gear page lists them.
    std::vector<std::string> Skins() const {
        if (character_ == "Pip") return {"PipClassic", "PipSnowFox", "PipTigerStripes"};
        return {"BrambleClassic", "BrambleAutumn", "BrambleFrost"};
    }

    // A playlist, a skin and a folder of the emo page, each named after the row.
    void MakeWork(Window frame, int row) {
        playlist_ = "Tune" + std::to_string(row);
        folderName_ = "Box" + std::to_string(row);
        const Geometry g = GeometryOf(frame);
        ClickAt(g.x + 18, g.y + 16);  // "Create playlist"
        EXPECT_TRUE(manager_.Answer("Create playlist", playlist_));
        // Rows of the gear page: "Default", then the default pack's skins.
        skin_ = "Skins/" + Skins()[std::size_t(row % 3)] + ".png";
        manager_.DoubleClickRow(frame, 1 + row % 3);
        manager_.ClickButton(frame, ManagementWindowDriver::kEmosButtonY);
        EXPECT_TRUE(manager_.RowCommand(frame, 0, "f"));
        EXPECT_TRUE(manager_.Answer("Create folder", folderName_));
    }

    // "Delete" on a default skin of the in-game list: refused with a box that stays.
    void OpenRefusalBox() {
        const std::vector<std::string> at = InGameRowPoint(0);
        ASSERT_EQ(at.size(), 2u) << "no in-game list";
        Xdotool({"mousemove", at[0], at[1], "click", "1", "sleep", "0.3", "click", "3"});
        ASSERT_TRUE(WaitUntil([&] { return FindMapped("GlimPopupMenu") != 0; })) << "no menu";
        Xdotool({"key", "--delay", "120", "Up", "Return"});  // "Delete" is the last item
        ASSERT_TRUE(WaitUntil([&] { return FindMapped("GlimMessageBox") != 0; })) << "no box";
    }

    void Leave(Left left, Window frame) {
        switch (left) {
            case Left::Nothing:
                break;
            case Left::FolderDialog:
                ASSERT_TRUE(manager_.RowCommand(frame, 0, "f"));
                ASSERT_NE(manager_.WaitForTitled("Create folder"), 0u);
                break;
            case Left::RefusalBox:
                manager_.Close(frame);
                ASSERT_TRUE(WaitUntil([&] { return !manager_.Shown(frame); }));
                WaitForInterface();
                OpenRefusalBox();
                break;
            case Left::TrayMenu:
                Xdotool(
                    {"mousemove", "--window", std::to_string(TrayIcon()), "6", "6", "click", "3"});
                ASSERT_TRUE(WaitUntil([&] { return FindMapped("GlimPopupMenu") != 0; }));
                break;
            case Left::FileDialog:
                TrayMenu({"Up", "Up", "Return"});  // "Install Gear Pack"
                ASSERT_NE(manager_.WaitForTitled("Open gear pack"), 0u);
                break;
            case Left::PopupMenu:
                // The menu of a row of the management window's list, left open.
                ASSERT_TRUE(manager_.RowCommand(frame, 0, ""));
                break;
        }
    }

    // Asks for the ending, its input sent; true when it ends the game.
    bool End(Ending ending, Window frame) {
        switch (ending) {
            case Ending::TrayExit:
                TrayMenu({"Up", "Return"});  // "Exit" is the last item
                return true;
            case Ending::PanelClose: {
                if (manager_.Shown(frame)) {
                    manager_.Close(frame);
                    WaitForInterface();
                }
                Window close = 0;
                EXPECT_TRUE(WaitUntil([&] { return (close = FindMapped(kPanelClose)) != 0; }));
                const Geometry g = GeometryOf(close);
                ClickAt(g.x + g.width / 2, g.y + g.height / 2);
                return true;
            }
            case Ending::Switch:
                // "Select Glimmeron", then the second character.
                TrayMenu({"Down", "Down", "Down", "Down", "Down", "Right", "Down", "Return"});
                return false;
            case Ending::MinMaxAll:
                TrayMinMaxAll();
                return false;
            case Ending::Terminate:
                kill(game_->pid(), SIGTERM);
                return true;
            case Ending::HangUp:
                kill(game_->pid(), SIGHUP);
                return true;
            case Ending::XServerKilled:
                KillXServer();
                return true;
        }
        return false;
    }

    bool WorkOnDisk() {
        return ReadFileText(CharacterFolder() + "XML/Playlists.xml").find(playlist_) !=
                   std::string::npos &&
               ReadFileText(CharacterFolder() + "Categories.xml")
                       .find("name=\"" + folderName_ + "\"") != std::string::npos;
    }

    void ExpectWorkOnDisk() {
        const std::string playlists = ReadFileText(CharacterFolder() + "XML/Playlists.xml");
        EXPECT_NE(playlists.find(playlist_), std::string::npos) << playlists;
        const std::string categories = ReadFileText(CharacterFolder() + "Categories.xml");
        EXPECT_NE(categories.find("name=\"" + folderName_ + "\""), std::string::npos) << categories;
        const std::string settings = ReadFileText(CharacterFolder() + "Settings.xml");
        EXPECT_NE(settings.find(skin_), std::string::npos) << skin_ << "\n" << settings;
    }

    void ExpectNoCrashReport() {
        for (const auto& entry : fs::directory_iterator(folder_->path()))
            EXPECT_EQ(entry.path().filename().string().find("-crash-"), std::string::npos)
                << entry.path();
        const std::string log = folder_->DebugLog();
        for (const char* line : {"The engine thread did not end", "did not stop in time",
                                 "did not end in time", "switch is dropped"})
            EXPECT_EQ(log.find(line), std::string::npos) << line << "\n" << log;
    }

    std::unique_ptr<GameFolder> folder_;
    std::string character_ = "Pip";
    std::string playlist_, folderName_, skin_;
    ManagementWindowDriver manager_{*this};
};

GAME_THREADS_TEST_P(EndingsGame, EndsInTimeAndKeepsTheUsersWork) {
    const Session& session = GetParam();
    folder_ = std::make_unique<GameFolder>(std::string("endings-") + session.name);
    StartGameAndChoose(*folder_, 0);
    WaitForCharacter();
    for (std::size_t i = 0; i < session.rows.size(); ++i) {
        const Row& row = session.rows[i];
        SCOPED_TRACE("row " + std::to_string(i) + " of " + session.name);
        const Window frame = ManagementWindow();
        ASSERT_NE(frame, 0u);
        MakeWork(frame, int(i) + 1);
        Leave(row.left, frame);
        if (HasFatalFailure()) return;

        const bool endsTheGame = End(row.ending, frame);
        // From the input's end: the tray menu's keys take a second to type.
        const auto asked = Clock::now();
        if (endsTheGame) {
            const int expected = row.ending == Ending::XServerKilled ? 3 : 0;
            EXPECT_EQ(game_->Wait(30000), expected);
            const auto took =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked);
            std::cout << session.name << ": the game ended " << took.count() << " ms after "
                      << "it was asked\n";
            EXPECT_LE(took.count(), kEndBudgetMs) << "the game took that long to end";
            ExpectWorkOnDisk();
            ExpectNoCrashReport();
            if (row.ending == Ending::XServerKilled) {
                EXPECT_NE(folder_->DebugLog().find("The connection to the X server was lost"),
                          std::string::npos);
            }
            return;
        }
        // The run's end writes the files.
        EXPECT_TRUE(WaitUntil([&] { return WorkOnDisk(); }));
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked);
        std::cout << session.name << " row " << i << ": the run's files were written "
                  << took.count() << " ms after it was asked to end\n";
        EXPECT_LE(took.count(), kEndBudgetMs) << "the run took that long to end";
        ExpectWorkOnDisk();
        if (row.ending == Ending::MinMaxAll) {
            EXPECT_TRUE(WaitUntil([&] { return FindMapped(kCharacterWindow) == 0; }));
            TrayMinMaxAll();
        } else {
            character_ = "Bramble";
            // Bramble's render area is 560 pixels square.
            EXPECT_TRUE(WaitUntil([&] {
                const Window window = FindMapped(kCharacterWindow);
                return window != 0 && GeometryOf(window).width == 560;
            }));
        }
        WaitForCharacter();
        // No box, menu or dialog of the run that ended comes back.
        EXPECT_EQ(FindMapped("GlimMessageBox"), 0u);
        EXPECT_EQ(FindMapped("GlimPopupMenu"), 0u);
        EXPECT_EQ(manager_.ToolkitWindows(), 0u) << "a dialog or menu of the ended run showed";
    }
    FAIL() << "the session's last row must end the game";
}

// Right-clicks on the tray icon while a character switch runs: never more than one tray menu
// shows, and "Exit" from the tray afterwards ends the game.
class TrayDuringSwitchGame : public GameSessionTest {
  protected:
    int MappedMenus() {
        int mapped = 0;
        for (Window window : FindAll("GlimPopupMenu"))
            if (IsMapped(window)) ++mapped;
        return mapped;
    }
};

GAME_THREADS_TEST_F(TrayDuringSwitchGame, OneTrayMenuAtATimeAndItsExitEndsTheGame) {
    GameFolder folder("endings-tray-switch");
    StartGameAndChoose(folder, 0);
    WaitForCharacter();
    // "Select Glimmeron", then the second character.
    TrayMenu({"Down", "Down", "Down", "Down", "Down", "Right", "Down", "Return"});
    ASSERT_TRUE(WaitUntil([&] { return MappedMenus() == 0; }));
    const std::string icon = std::to_string(TrayIcon());
    int most = 0;
    for (int click = 0; click < 5; ++click) {
        Xdotool({"mousemove", "--window", icon, "6", "6", "click", "3"});
        const auto until = Clock::now() + std::chrono::milliseconds(300);
        while (Clock::now() < until) most = std::max(most, MappedMenus());
    }
    // Bramble's render area is 560 pixels square.
    EXPECT_TRUE(WaitUntil([&] {
        most = std::max(most, MappedMenus());
        const Window window = FindMapped(kCharacterWindow);
        return window != 0 && GeometryOf(window).width == 560;
    }));
    EXPECT_LE(most, 1) << "tray menus opened inside each other";
    if (MappedMenus() != 0) Xdotool({"key", "Escape"});
    ASSERT_TRUE(WaitUntil([&] { return MappedMenus() == 0; }));
    ExitFromTray();
    EXPECT_EQ(folder.DebugLog().find("switch is dropped"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Sessions, EndingsGame, ::testing::ValuesIn(kSessions),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
