// The installer that puts the built game into the user's data folder: the program and the
// default data of a new build go in, and whatever the user made or changed there stays.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "engine/StringHelpers.h"
#include "tests/support/NotificationDaemon.h"
#include "tests/support/ZipTestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace ziptest;

class InstallGame : public ::testing::Test {
  protected:
    // A build's bin folder with these files (path relative to it, content).
    void Build(const std::map<std::string, std::string>& files) {
        fs::remove_all(bin());
        for (const auto& [path, content] : files) WriteBytes(bin() + path, content);
    }
    int Install() {
        int status = -1;
        RunAndCapture({"bash", GetExeDirectoryA() + "install-game.sh", bin(), home()}, {}, &status);
        return status;
    }
    std::string bin() const { return scratch.path() + "build/bin/"; }
    std::string home() const { return scratch.path() + "share/glimmerons/"; }
    std::string At(const std::string& path) const {
        return fs::exists(home() + path) ? ReadBytes(home() + path) : "<none>";
    }

    ScratchFolder scratch;
};

TEST_F(InstallGame, ANewBuildReplacesTheGameAndKeepsWhatTheUserMade) {
    Build({{"glimmerons", "program 1"},
           {"libVnSDK.so", "library 1"},
           {"glimmerons-model-check", "checker 1"},
           {"unit_tests", "not the game's"},
           {"Glimmerons/Pip/XML/Playlists.xml", "default playlists 1"},
           {"Glimmerons/Pip/XML/Ragdoll.xml", "ragdoll 1"},
           {"Glimmerons/Pip/Clusters/Pip Skins.zcp", "skins 1"},
           {"Glimmerons/Pip/Clusters/Cozy Shelf.zcp", "shelf 1"},
           {"Sound/hit.wav", "hit 1"},
           {"Resources/EffectParam.fx", "effect 1"}});
    ASSERT_EQ(Install(), 0);
    EXPECT_EQ(At("glimmerons"), "program 1");
    EXPECT_EQ(At("glimmerons-model-check"), "checker 1");
    EXPECT_EQ(At("unit_tests"), "<none>");
    EXPECT_EQ(At("Glimmerons/Pip/Clusters/Pip Skins.zcp"), "skins 1");
    EXPECT_EQ(At("Resources/EffectParam.fx"), "effect 1");

    // The user plays: a playlist made, a skin renamed inside its pack, a pack deleted, a pack
    // installed, settings written.
    WriteBytes(home() + "Glimmerons/Pip/XML/Playlists.xml", "my playlists");
    WriteBytes(home() + "Glimmerons/Pip/Clusters/Cozy Shelf.zcp", "shelf renamed by me");
    fs::remove(home() + "Glimmerons/Pip/Clusters/Pip Skins.zcp");
    WriteBytes(home() + "Glimmerons/Pip/Clusters/Downloaded.zcp", "my pack");
    WriteBytes(home() + "Glimmerons/Pip/Settings.xml", "my settings");

    // The build folder is removed and the game built anew, with changes of its own.
    const std::map<std::string, std::string> second = {
        {"glimmerons", "program 2"},
        {"libVnSDK.so", "library 2"},
        {"Glimmerons/Pip/XML/Playlists.xml", "default playlists 2"},
        {"Glimmerons/Pip/XML/Ragdoll.xml", "ragdoll 2"},
        {"Glimmerons/Pip/Clusters/Pip Skins.zcp", "skins 2"},
        {"Glimmerons/Pip/Clusters/Cozy Shelf.zcp", "shelf 2"},
        {"Sound/hit.wav", "hit 1"},
        {"Sound/new.wav", "new 2"},
        {"Resources/EffectParam.fx", "effect 1"}};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Build(second);
        ASSERT_EQ(Install(), 0);
        EXPECT_EQ(At("glimmerons"), "program 2");
        EXPECT_EQ(At("libVnSDK.so"), "library 2");
        EXPECT_EQ(At("Glimmerons/Pip/XML/Ragdoll.xml"), "ragdoll 2");
        EXPECT_EQ(At("Sound/new.wav"), "new 2");
        EXPECT_EQ(At("Glimmerons/Pip/XML/Playlists.xml"), "my playlists");
        EXPECT_EQ(At("Glimmerons/Pip/Clusters/Cozy Shelf.zcp"), "shelf renamed by me");
        EXPECT_EQ(At("Glimmerons/Pip/Clusters/Pip Skins.zcp"), "<none>");
        EXPECT_EQ(At("Glimmerons/Pip/Clusters/Downloaded.zcp"), "my pack");
        EXPECT_EQ(At("Glimmerons/Pip/Settings.xml"), "my settings");
    }
    // Nothing half-written is left behind.
    for (const std::string& file : ListTree(home()))
        EXPECT_EQ(file.find(".install-"), std::string::npos) << file;
}

}  // namespace
