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
#include "engine/DebugLog.h"
#include "engine/StringHelpers.h"
#include "interface/CatalogueFiles.h"
#include "interface/GdiCatalogue.h"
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
        disk = std::make_unique<SmallDisk>(16u << 20);
        if (!disk->ok()) GTEST_SKIP() << disk->why();
    }
    void TearDown() override { CloseDebugLog(); }

    std::string LogPath() const { return scratch.path() + "debugLog.txt"; }

    ziptest::ScratchFolder scratch;
    std::unique_ptr<SmallDisk> disk;
};

TEST_F(FullDisk, AFailedSaveKeepsTheOldFileAndSaysSo) {
    std::vector<std::unique_ptr<AnimationPlaylist>> owned;
    std::vector<AnimationPlaylist*> playlists;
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

}  // namespace
