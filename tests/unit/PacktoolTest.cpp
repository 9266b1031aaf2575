/*
 * Runs the packtool program as a child process and checks it against the game's own zip code. A
 * pack goes from source files through the tool's "create" to ExtractZipEntries, then back out
 * through the tool's "extract", so both sides must agree on format and password.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/BuildSettings.h"
#include "engine/StringHelpers.h"
#include "interface/ZipArchive.h"
#include "tests/support/XvfbSession.h"
#include "tests/support/ZipTestSupport.h"

namespace {

using namespace ziptest;

// Returns what Wait reports, which the tests compare with the tool's exit codes.
int RunPacktool(std::vector<std::string> args) {
    args.insert(args.begin(), GetExeDirectoryA() + "packtool");
    ChildProcess tool(args, {});
    return tool.Wait(60000);
}

// Packs made by the tool are the game's packs, and the tool extracts what the game packs.
TEST(Packtool, MakesAndExtractsGamePacks) {
    ASSERT_EQ(access((GetExeDirectoryA() + "packtool").c_str(), X_OK), 0) << "build packtool first";
    ScratchFolder root;
    const std::string pack = root.path() + "made.zcp";
    WriteBytes(root.path() + "src/Skins/red.dds", RandomBytes(9000, 13));
    WriteBytes(root.path() + "src/info", "default");
    ASSERT_EQ(RunPacktool({"create", pack, root.path() + "src", "Skins/red.dds", "info"}), 0);
    // The empty list asks for every entry; both files are read back below.
    ASSERT_TRUE(ExtractZipEntries(NarrowToWide(pack), BuildSettings::kArchivePassword,
                                  NarrowToWide(root.path() + "game/"), {}));
    EXPECT_EQ(ReadBytes(root.path() + "game/Skins/red.dds"),
              ReadBytes(root.path() + "src/Skins/red.dds"));
    EXPECT_EQ(ReadBytes(root.path() + "game/info"), "default");

    // Naming "info" must leave the other entry unextracted.
    ASSERT_EQ(RunPacktool({"extract", pack, root.path() + "one", "info"}), 0);
    EXPECT_EQ(ListTree(root.path() + "one/"), std::vector<std::string>{"info"});
    // A well-formed command that fails gives 1; a command with too few arguments gives 2.
    EXPECT_EQ(RunPacktool({"extract", root.path() + "missing.zcp", root.path() + "one"}), 1);
    EXPECT_EQ(RunPacktool({"create"}), 2);
}

}  // namespace
