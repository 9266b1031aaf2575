// Saves and re-packs on a disk with no room left: the file that was there stays whole, the
// failure is reported and logged, and nothing half-written is left beside it. Each case runs
// on a small tmpfs of its own; where the test may not mount one it is skipped and says why.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "characters/AnimationPlaylist.h"
#include "characters/PlaylistsXml.h"
#include "engine/BuildSettings.h"
#include "engine/DebugLog.h"
#include "engine/StringHelpers.h"
#include "interface/CatalogueFiles.h"
#include "interface/GdiCatalogue.h"
#include "interface/ZipArchive.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/ZipTestSupport.h"

namespace {

namespace fs = std::filesystem;
using ziptest::ReadBytes;
using ziptest::WriteBytes;

// The names in the folder other than the disk's filler.
std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename() != "filler") names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class FullDisk : public ::testing::Test {
  protected:
    void SetUp() override {
        disk = std::make_unique<SmallDisk>(48u << 20);
        if (!disk->ok()) GTEST_SKIP() << disk->why();
    }
    void TearDown() override { CloseDebugLog(); }

    std::string LogPath() const { return scratch.path() + "debugLog.txt"; }

    ziptest::ScratchFolder scratch;
    std::unique_ptr<SmallDisk> disk;
};

TEST_F(FullDisk, AFailedSaveKeepsTheOldFileAndSaysSo) {
    std::vector<std::unique_ptr<AnimationPlaylist>> owned;
    std::vector<const AnimationPlaylist*> playlists;
    for (int i = 0; i < 100; ++i) {
        owned.push_back(std::make_unique<AnimationPlaylist>(L"List " + std::to_wstring(i)));
        owned.back()->elements.emplace_back(L"Wave.x", L"Dance.zcp", 2, true, false, false);
        playlists.push_back(owned.back().get());
    }
    GdiCatalogue catalogue(NarrowToWide(scratch.path()));
    catalogue.currentSkin.archive = L"Suits.zcp";
    catalogue.currentSkin.nameInArchive = L"Skins/Red.dds";
    const struct {
        const char* file;
        std::function<bool(const std::string&)> save;
    } cases[] = {
        {"Settings.xml",
         [&catalogue](const std::string& path) {
             return SaveSettingsXml(catalogue, nullptr, path);
         }},
        {"Categories.xml",
         [&catalogue](const std::string& path) {
             return SaveCategoriesXml(catalogue, nullptr, path);
         }},
        {"Playlists.xml",
         [&playlists](const std::string& path) { return WritePlaylistsXml(playlists, path); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = disk->path() + c.file;
        WriteBytes(path, "<old/>");
        disk->Fill();
        OpenDebugLogAt(LogPath());
        EXPECT_FALSE(c.save(path));
        CloseDebugLog();
        EXPECT_EQ(ReadBytes(path), "<old/>");
        EXPECT_EQ(FolderNames(disk->path()), std::vector<std::string>{c.file});
        EXPECT_NE(ReadBytes(LogPath()).find("XML file not saved, the old one is kept: " + path),
                  std::string::npos)
            << ReadBytes(LogPath());

        // With room again the same save goes through.
        disk->Empty();
        EXPECT_TRUE(c.save(path));
        EXPECT_NE(ReadBytes(path), "<old/>");
        fs::remove(path);
    }
}

// Removing one skin of twelve with room for none of them: the pack is not rewritten at all
// (rather than rewritten with only what could be extracted).
TEST_F(FullDisk, ARepackWithoutRoomLeavesThePackAsItWas) {
    const std::string character = disk->path() + "Pip/";
    const std::string source = scratch.path() + "source/";
    std::vector<std::string> names = {"info"};
    WriteBytes(source + "info", "Pip");
    std::uint32_t noise = 12345;
    for (int i = 0; i < 12; ++i) {
        // Bytes that do not compress: each skin takes its size on the disk.
        std::string skin(1u << 20, '\0');
        for (char& byte : skin) byte = char((noise = noise * 1103515245u + 12345u) >> 24);
        names.push_back("Skins/Skin" + std::to_string(i) + ".dds");
        WriteBytes(source + names.back(), skin);
    }
    const std::string pack = character + "Clusters/Twelve.zcp";
    fs::create_directories(character + "Clusters");
    ASSERT_TRUE(
        CreateZipFromFiles(NarrowToWide(pack), names, source, BuildSettings::kArchivePassword));
    const std::string before = ReadBytes(pack);
    GdiCatalogue catalogue(NarrowToWide(disk->path() + "cache/"));
    catalogue.ScanPacks(NarrowToWide(character));
    ASSERT_EQ(catalogue.gearRecords.size(), 12u);

    disk->Fill(512u << 10);
    OpenDebugLogAt(LogPath());
    EXPECT_FALSE(catalogue.RemoveGear(0, true));
    CloseDebugLog();
    // Compared whole, printed as what they hold.
    EXPECT_TRUE(ReadBytes(pack) == before) << ListZipEntries(pack, "").size() << " entries left";
    EXPECT_EQ(catalogue.gearRecords.size(), 12u);
    EXPECT_EQ(FolderNames(character + "Clusters/"), std::vector<std::string>{"Twelve.zcp"});
    EXPECT_NE(ReadBytes(LogPath()).find("Pack not rewritten"), std::string::npos)
        << ReadBytes(LogPath());

    // With room again the skin goes and the other eleven stay.
    disk->Empty();
    EXPECT_TRUE(catalogue.RemoveGear(0, true));
    EXPECT_EQ(ListZipEntries(pack, "Skins/").size(), 11u);
}

}  // namespace
