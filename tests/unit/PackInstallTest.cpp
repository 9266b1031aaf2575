#include <gtest/gtest.h>

#include <filesystem>

#include "engine/BuildSettings.h"
#include "engine/StringHelpers.h"
#include "interface/PackInstall.h"
#include "interface/ZipArchive.h"
#include "tests/support/ZipTestSupport.h"

namespace {

using namespace ziptest;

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
        const std::string source = scratch.path() + "src-" + name + "/";
        std::vector<std::string> names = {"Skins/a.dds"};
        WriteBytes(source + "Skins/a.dds", skin);
        if (info != nullptr) {
            WriteBytes(source + "info", info);
            names.push_back("info");
        }
        const std::string path = scratch.path() + "downloads/" + name;
        std::filesystem::create_directories(scratch.path() + "downloads");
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
    ASSERT_TRUE(InstallPackFile(newer, folders, false));
    EXPECT_EQ(ReadBytes(Installed("Suits.zcp")), ReadBytes(WideToNarrow(newer)));
    EXPECT_TRUE(Marker());
    EXPECT_FALSE(std::filesystem::exists(scratch.path() + "cache/info"));
    EXPECT_EQ(ListTree(scratch.path() + "data/Pip/Clusters/"),
              (std::vector<std::string>{"Suits.zcp"}));
}

TEST_F(PackInstall, RefusesPacksWithoutAUsableCharacterName) {
    WriteBytes(scratch.path() + "downloads/NotAPack.zcp", "plain text");
    const std::vector<std::pair<const char*, std::wstring>> cases = {
        {"no info", Pack("a.zcp", nullptr)},
        {"empty info", Pack("b.zcp", "")},
        {"not an archive", NarrowToWide(scratch.path() + "downloads/NotAPack.zcp")},
        {"climbs out", Pack("c.zcp", "../../exe")},
        {"absolute", Pack("d.zcp", "/tmp")},
        {"nested", Pack("e.zcp", "Pip/Clusters")},
        {"parent", Pack("f.zcp", "..")},
        {"line break", Pack("g.zcp", "Pip\n")},
        {"unknown character", Pack("h.zcp", "Nobody")},
    };
    for (const auto& [label, path] : cases) {
        SCOPED_TRACE(label);
        EXPECT_FALSE(InstallPackFile(path, folders, false));
    }
    EXPECT_FALSE(Marker());
    EXPECT_TRUE(ListTree(scratch.path() + "data/Pip/Clusters/").empty());
    EXPECT_EQ(ListTree(scratch.path() + "exe/"), std::vector<std::string>{});
}

}  // namespace
