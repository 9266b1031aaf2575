// The mouse wheel over the panel's lists scrolls the list under the pointer.
// gtest first: the X headers define macros (None, Bool) that its own headers use as names.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <string>
#include <vector>

#include "engine/BuildSettings.h"
#include "engine/StringHelpers.h"
#include "interface/ZipArchive.h"
#include "tests/support/GameSession.h"
#include "tests/support/TestFiles.h"
#include "tests/support/ZipTestSupport.h"

namespace {

using PanelWheelTest = GameSessionTest;

// Pip's four skins and two of a further pack: six rows, of which the list shows five. One notch
// down over the list brings the sixth into view: a double click on the lowest row then puts on
// the sixth skin (the fifth without the scroll).
TEST_F(PanelWheelTest, TheWheelOverTheSkinsListShowsTheSixthRow) {
    GameFolder folder("wheel");
    ziptest::ScratchFolder source;
    ziptest::WriteBytes(source.path() + "info", "Pip");
    std::vector<std::string> names = {"info"};
    for (const char* skin : {"Zz1", "Zz2"}) {
        names.push_back(std::string("Skins/") + skin + ".dds");
        ziptest::WriteBytes(source.path() + names.back(), skin);
    }
    ASSERT_TRUE(
        CreateZipFromFiles(NarrowToWide(folder.path() + "Glimmerons/Pip/Clusters/Zz Skins.zcp"),
                           names, source.path(), BuildSettings::kArchivePassword));

    StartGameAndChoose(folder, 0);
    WaitForCharacter();
    ShowInGameTab(0);
    const std::vector<std::string> middle = InGameRowPoint(2);
    Xdotool({"mousemove", middle[0], middle[1]});
    Xdotool({"click", "5"});
    DoubleClickInGameRow(4);
    ExitFromTray();
    const std::string settings = ReadFileText(folder.path() + "Glimmerons/Pip/Settings.xml");
    EXPECT_NE(settings.find("Skins/Zz2.dds"), std::string::npos) << settings;
}

}  // namespace
