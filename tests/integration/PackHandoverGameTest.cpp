// A pack handed to the running game is copied and read, and its models checked, while the
// game goes on: the tray menu opens and the character keeps moving while a model check of the
// pack waits, and once the checks are done the pack's emos are in the game. The same holds
// for the packs a run reads at its start.
// gtest first: the X headers define macros (None, Bool) that its own headers use as names.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/BuildSettings.h"
#include "engine/StringHelpers.h"
#include "interface/ZipArchive.h"
#include "platform/model/ModelCheck.h"
#include "tests/support/GameSession.h"
#include "tests/support/GameThreadsTest.h"
#include "tests/support/NotificationDaemon.h"
#include "tests/support/TestFiles.h"

namespace {

namespace fs = std::filesystem;

constexpr int kEmos = 20;
constexpr int kModels = 4;

// Stands in for the model checker of the game's folder: while "hold" exists in the gate
// folder, each check waits (at most 8 s, within the game's 10-s bound on a check) until "open"
// appears; it marks that it waits and, when it stops waiting, that it did. Then it checks.
std::string GateScript(const std::string& gate, const std::string& checker) {
    return "#!/bin/sh\n"
           "gate='" +
           gate +
           "'\n"
           "if [ -e \"$gate/hold\" ]; then\n"
           "  : > \"$gate/waiting\"\n"
           "  n=0\n"
           "  while [ ! -e \"$gate/open\" ] && [ $n -lt 80 ]; do sleep 0.1; n=$((n + 1)); done\n"
           "  : > \"$gate/released\"\n"
           "fi\n"
           "exec '" +
           checker + "' \"$@\"\n";
}

class PackHandoverGameTest : public GameSessionTest {
  protected:
    // True once the window's picture has changed three times from what it showed.
    bool KeepsMoving(Window window) {
        std::vector<unsigned long> last = WindowPixels(window);
        int changes = 0;
        return WaitUntil([&] {
            std::vector<unsigned long> now = WindowPixels(window);
            if (!now.empty() && now != last) ++changes;
            last = std::move(now);
            return changes >= 3;
        });
    }

    // A pack of kEmos emos on kModels models never checked before in this game (copies of
    // the character's own, each unlike the others), written to pack.
    void WriteEmoPack(const GameFolder& folder, const std::string& pack) {
        const std::string source = folder.path() + "emo-pack/";
        fs::create_directories(source);
        WriteFileBytes(source + "info", "Pip");
        const std::string model = ReadFileText(Pip(folder) + "Model/Pip.x");
        std::vector<std::string> entries = {"info", "Animation.xml"};
        for (int m = 0; m < kModels; ++m) {
            entries.push_back("Dance" + std::to_string(m) + ".x");
            WriteFileBytes(source + entries.back(),
                           model + "\n// copy " + std::to_string(m) + "\n");
        }
        std::string xml = "<animations>";
        for (int e = 0; e < kEmos; ++e) {
            xml += "<animation name=\"Dance " + std::to_string(e) + "\" model=\"Dance" +
                   std::to_string(e % kModels) + ".x\" duration=\"2\"/>";
        }
        WriteFileBytes(source + "Animation.xml", xml + "</animations>");
        ASSERT_TRUE(CreateZipFromFiles(NarrowToWide(pack), entries, source,
                                       BuildSettings::kArchivePassword));
    }

    // Puts the gate (GateScript) before the game's model checker; returns the gate folder.
    std::string GateTheModelChecker(const GameFolder& folder) {
        const std::string gate = folder.path() + "gate";
        fs::create_directories(gate);
        const std::string checker = folder.path() + platform::kModelCheckProgram;
        const std::string realChecker = fs::read_symlink(checker).string();
        fs::remove(checker);
        WriteFileBytes(checker, GateScript(gate, realChecker));
        fs::permissions(checker, fs::perms::owner_all);
        return gate;
    }

    // How many emos of the pack the catalogue saved at the game's end lists.
    static int ListedEmos(const GameFolder& folder) {
        const std::string categories = ReadFileText(Pip(folder) + "Categories.xml");
        int listed = 0;
        for (auto at = categories.find("cluster=\"Dances.zcp\""); at != std::string::npos;
             at = categories.find("cluster=\"Dances.zcp\"", at + 1))
            ++listed;
        return listed;
    }

    static std::string Pip(const GameFolder& folder) { return folder.path() + "Glimmerons/Pip/"; }
};

GAME_THREADS_TEST_F(PackHandoverGameTest,
                    WhileAPackOfTwentyEmosIsCheckedTheTrayAnswersAndTheCharacterMoves) {
    GameFolder folder("handover-emos"), second("handover-emos-second");
    const std::string pack = folder.path() + "Dances.zcp";
    ASSERT_NO_FATAL_FAILURE(WriteEmoPack(folder, pack));
    const std::string gate = GateTheModelChecker(folder);

    NotificationDaemon daemon(xvfb_->display());
    ASSERT_TRUE(daemon.ok());
    StartGameAndChoose(folder, 0, {"DBUS_SESSION_BUS_ADDRESS=" + daemon.busAddress()});
    const Window character = WaitForCharacter();
    ASSERT_NE(character, 0u);

    WriteFileBytes(gate + "/hold", "");
    auto sender = Start({second.path() + kGameProgram, pack});
    EXPECT_EQ(sender->Wait(30000), 0);
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(gate + "/waiting"); })) << folder.DebugLog();

    TrayMenu({"Escape"});
    ASSERT_TRUE(WaitUntil([&] { return FindMapped("GlimPopupMenu") == 0; }));
    EXPECT_FALSE(fs::exists(gate + "/released")) << "the tray menu waited for the model check";
    EXPECT_TRUE(KeepsMoving(character)) << "the character stood still";
    EXPECT_FALSE(fs::exists(gate + "/released")) << "the character waited for the model check";

    WriteFileBytes(gate + "/open", "");
    ASSERT_TRUE(WaitUntil([&] { return !daemon.Received().empty(); }, 60000)) << folder.DebugLog();
    EXPECT_EQ(daemon.Received()[0].body, "New Gear have been installed");
    ExitFromTray();

    const std::string log = folder.DebugLog();
    EXPECT_EQ(log.find("left out"), std::string::npos) << log;
    EXPECT_EQ(ListedEmos(folder), kEmos);
}

// A run that starts with such a pack in the character's folder checks its models with the
// engine lock free: the tray menu opens while a check waits, and the run then starts with
// every emo of the pack.
GAME_THREADS_TEST_F(PackHandoverGameTest, WhileARunStartChecksAPackOfTwentyEmosTheTrayAnswers) {
    GameFolder folder("run-start-emos");
    ASSERT_NO_FATAL_FAILURE(WriteEmoPack(folder, Pip(folder) + "Clusters/Dances.zcp"));
    const std::string gate = GateTheModelChecker(folder);
    WriteFileBytes(gate + "/hold", "");

    StartGameAndChoose(folder, 0);
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(gate + "/waiting"); })) << folder.DebugLog();
    TrayMenu({"Escape"});
    ASSERT_TRUE(WaitUntil([&] { return FindMapped("GlimPopupMenu") == 0; }));
    EXPECT_FALSE(fs::exists(gate + "/released")) << "the tray menu waited for the model check";

    WriteFileBytes(gate + "/open", "");
    ASSERT_NE(WaitForCharacter(), 0u) << folder.DebugLog();
    ExitFromTray();
    const std::string log = folder.DebugLog();
    EXPECT_EQ(log.find("left out"), std::string::npos) << log;
    EXPECT_EQ(ListedEmos(folder), kEmos);
}

}  // namespace
