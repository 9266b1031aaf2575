/*
 * Builds small encrypted gear packs in a scratch folder and hands them to InstallPackFile, then
 * judges the result by what is on disk and by the PackInstallProblem filled in. A pack reaches the
 * right character through its "info" entry, so the tests vary that text from plain to padded,
 * empty, absent and path-like. The folders passed in all lie inside the scratch folder, which lets
 * the tests check for stray files as well as the expected one. The last test runs the same path
 * over the packs that lie beside the test program.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

#include "engine/BuildSettings.h"
#include "engine/StringHelpers.h"
#include "interface/PackInstall.h"
#include "interface/ZipArchive.h"
#include "tests/support/ZipTestSupport.h"

namespace {

using namespace ziptest;

// Gives each test its own scratch tree, so no pack or marker carries over from one test to the
// next. Only Pip has a Clusters folder at the start; a test that needs another character must
// create that folder before installing.
class PackInstall : public ::testing::Test {
  protected:
    PackInstall() {
        std::filesystem::create_directories(scratch.path() + "data/Pip/Clusters");
        std::filesystem::create_directories(scratch.path() + "cache");
        std::filesystem::create_directories(scratch.path() + "exe");
        folders.dataFolder = NarrowToWide(scratch.path() + "data/");
        folders.cacheFolder = NarrowToWide(scratch.path() + "cache/");
        folders.markerFolder = NarrowToWide(scratch.path() + "exe/");
    }

    // A pack in the downloads folder whose "info" holds info (no "info" when null).
    std::wstring Pack(const std::string& name, const char* info, const std::string& skin = "s") {
        // The source folder and the archive path both derive from name, so a second call with the
        // same name replaces the first pack. Tests that need several packs at once must give them
        // different names.
        const std::string source = scratch.path() + "src-" + name + "/";
        std::vector<std::string> names = {"Skins/a.dds"};
        WriteBytes(source + "Skins/a.dds", skin);
        if (info != nullptr) {
            // An empty info still adds an entry to the archive, unlike null. The refusal test
            // relies on this difference: null must give kNotAPack, "" must give kDamaged.
            WriteBytes(source + "info", info);
            names.push_back("info");
        }
        const std::string path = scratch.path() + "downloads/" + name;
        std::filesystem::create_directories(scratch.path() + "downloads");
        // EXPECT_TRUE is used because the ASSERT macros return without a value and cannot stand in
        // a function that returns a string.
        EXPECT_TRUE(
            CreateZipFromFiles(NarrowToWide(path), names, source, BuildSettings::kArchivePassword));
        return NarrowToWide(path);
    }

    std::string Installed(const std::string& name) const {
        return scratch.path() + "data/Pip/Clusters/" + name;
    }
    bool Marker() const { return std::filesystem::exists(scratch.path() + "exe/settings"); }

    ScratchFolder scratch;
    PackInstallFolders folders;
};

TEST_F(PackInstall, CopiesThePackIntoTheNamedCharactersClusters) {
    ASSERT_TRUE(InstallPackFile(Pack("Suits.zcp", "Pip", "old"), folders, true));
    EXPECT_FALSE(Marker());  // a running game rebuilds at once
    const std::wstring newer = Pack("Suits.zcp", "Pip", "new");
    // The third argument is false here, for a game that is not running: the install must leave the
    // marker file so that the rebuild happens later. The pack has the same name as the one
    // installed above, so it must also replace an existing file.
    ASSERT_TRUE(InstallPackFile(newer, folders, false));
    EXPECT_EQ(ReadBytes(Installed("Suits.zcp")), ReadBytes(WideToNarrow(newer)));
    EXPECT_TRUE(Marker());
    // The name is read by way of the cache folder, and no "info" may stay behind there. The
    // listing below likewise rules out temporary or renamed copies next to the pack.
    EXPECT_FALSE(std::filesystem::exists(scratch.path() + "cache/info"));
    EXPECT_EQ(ListTree(scratch.path() + "data/Pip/Clusters/"),
              (std::vector<std::string>{"Suits.zcp"}));
}

// The name in "info" is the character folder without the white space around it: the default
// packs end theirs with a line break.
TEST_F(PackInstall, TrimsTheCharacterName) {
    for (const char* info : {"Pip\n", "Pip\r\n", " \tPip \n"}) {
        SCOPED_TRACE(info);
        // Without this removal the file from the previous round would satisfy the existence check
        // even if this install copied nothing.
        std::filesystem::remove(Installed("Suits.zcp"));
        PackInstallProblem problem;
        ASSERT_TRUE(InstallPackFile(Pack("Suits.zcp", info), folders, true, &problem));
        EXPECT_EQ(problem.character, "Pip");
        EXPECT_TRUE(std::filesystem::exists(Installed("Suits.zcp")));
    }
}

// Every refusal says why, and the sentence names the reason.
TEST_F(PackInstall, RefusesPacksWithoutAUsableCharacterName) {
    WriteBytes(scratch.path() + "downloads/NotAPack.zcp", "plain text");
    const std::wstring whole = Pack("whole.zcp", "Pip");
    std::string bytes = ReadBytes(WideToNarrow(whole));
    // Half of a real pack still starts like an archive but has lost the directory that a zip keeps
    // at its end. It must count as damaged, while plain text must count as no pack.
    WriteBytes(scratch.path() + "downloads/Cut.zcp", bytes.substr(0, bytes.size() / 2));
    // Nova gets a real folder so that the emptiness check at the end can catch a pack landing with
    // the wrong character.
    std::filesystem::create_directories(scratch.path() + "data/Nova/Clusters");
    using F = PackInstallFailure;
    // Building the table also writes the packs, each under its own name. White space alone (" \n")
    // trims to nothing and is an unknown character, whereas an entry of no bytes is damage.
    // "Pip/Clusters" exists on disk, yet must be refused, because the name has to be a single
    // character folder.
    const std::vector<std::tuple<const char*, std::wstring, F, const wchar_t*>> cases = {
        {"no info", Pack("a.zcp", nullptr), F::kNotAPack, L"not a gear pack"},
        {"empty info", Pack("b.zcp", ""), F::kDamaged, L"damaged"},
        {"not an archive", NarrowToWide(scratch.path() + "downloads/NotAPack.zcp"), F::kNotAPack,
         L"not a gear pack"},
        {"cut short", NarrowToWide(scratch.path() + "downloads/Cut.zcp"), F::kDamaged, L"damaged"},
        {"climbs out", Pack("c.zcp", "../../exe"), F::kUnknownCharacter, L"does not have"},
        {"absolute", Pack("d.zcp", "/tmp"), F::kUnknownCharacter, L"does not have"},
        {"nested", Pack("e.zcp", "Pip/Clusters"), F::kUnknownCharacter, L"does not have"},
        {"parent", Pack("f.zcp", ".."), F::kUnknownCharacter, L"does not have"},
        {"blank", Pack("g.zcp", " \n"), F::kUnknownCharacter, L"does not have"},
        {"unknown character", Pack("h.zcp", "Nobody"), F::kUnknownCharacter, L"does not have"},
    };
    for (const auto& [label, path, failure, words] : cases) {
        SCOPED_TRACE(label);
        PackInstallProblem problem;
        // Passing false means that an install wrongly accepted would also leave a marker, which
        // the check after the loop would catch.
        EXPECT_FALSE(InstallPackFile(path, folders, false, &problem));
        EXPECT_EQ(problem.failure, failure);
        EXPECT_NE(PackInstallProblemText(problem).find(words), std::wstring::npos)
            << WideToNarrow(PackInstallProblemText(problem));
    }
    EXPECT_TRUE(ListTree(scratch.path() + "data/Nova/Clusters/").empty());
    EXPECT_FALSE(Marker());
    EXPECT_TRUE(ListTree(scratch.path() + "data/Pip/Clusters/").empty());
    EXPECT_EQ(ListTree(scratch.path() + "exe/"), std::vector<std::string>{});
}

// A copy of every default pack, from a folder of the user's, goes into its character's
// folder, and only there.
TEST_F(PackInstall, InstallsACopyOfEachDefaultPack) {
    const std::string shipped = GetExeDirectoryA() + "Glimmerons/";
    for (const char* character : {"Pip", "Bramble", "Nova"}) {
        std::filesystem::create_directories(scratch.path() + "data/" + character + "/Clusters");
        for (const auto& entry :
             std::filesystem::directory_iterator(shipped + character + "/Clusters")) {
            const std::string name = entry.path().filename().string();
            SCOPED_TRACE(std::string(character) + "/" + name);
            const std::string copy = scratch.path() + "downloads/" + name;
            std::filesystem::create_directories(scratch.path() + "downloads");
            // Overwriting lets two characters have packs of the same file name without the second
            // copy failing.
            std::filesystem::copy_file(entry.path(), copy,
                                       std::filesystem::copy_options::overwrite_existing);
            PackInstallProblem problem;
            EXPECT_TRUE(InstallPackFile(NarrowToWide(copy), folders, true, &problem))
                << WideToNarrow(PackInstallProblemText(problem));
            EXPECT_EQ(ReadBytes(scratch.path() + "data/" + character + "/Clusters/" + name),
                      ReadBytes(entry.path().string()));
        }
    }
}

}  // namespace
