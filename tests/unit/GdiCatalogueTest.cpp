/*
 * Checks how a catalogue reads the packs of a character's folder and how it changes those packs on
 * disk. Most tests build real encrypted archives in a scratch folder, scan them into lists of gear
 * and collider sets, then act on a record by its index. They compare both the lists and the
 * entries left in the archive, since a removal has to keep the two in step. Packs must be written
 * before the scan, and an index or record pointer holds only until the lists next change.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <utility>

#include "characters/SegBehavior.h"
#include "engine/BuildSettings.h"
#include "engine/StringHelpers.h"
#include "interface/GdiCatalogue.h"
#include "interface/ZipArchive.h"
#include "tests/support/ZipTestSupport.h"

namespace {

using namespace ziptest;
using Entries = std::vector<std::pair<std::string, std::string>>;

// A character folder with its "Clusters/" and a cache folder, in a scratch folder.
class CatalogueFixture : public ::testing::Test {
  protected:
    // The catalogue gets the cache path before the folder exists; the body then creates it. Making
    // Clusters() also creates its parent, the character folder.
    CatalogueFixture() : catalogue(NarrowToWide(scratch.path() + "cache/")) {
        std::filesystem::create_directories(Clusters());
        std::filesystem::create_directories(scratch.path() + "cache/");
    }

    // Both paths end in a slash because callers append file names directly.
    std::string Character() const { return scratch.path() + "Pip/"; }
    std::string Clusters() const { return Character() + "Clusters/"; }

    // Packs are made the way the shipped ones are: encrypted with the content password.
    void MakePack(const std::string& name, const Entries& entries) {
        // Each pack name has its own source folder, so entries that packs share, such as "info",
        // don't overwrite each other on disk.
        const std::string source = scratch.path() + "source-" + name + "/";
        std::vector<std::string> names;
        // The names keep the order of entries. Tests that compare an archive's listing with a
        // fixed vector rely on that order.
        for (const auto& [entry, bytes] : entries) {
            WriteBytes(source + entry, bytes);
            names.push_back(entry);
        }
        // A failed ASSERT returns from this helper but not from the test that called it; the test
        // is marked failed and runs on.
        ASSERT_TRUE(CreateZipFromFiles(NarrowToWide(Clusters() + name), names, source,
                                       BuildSettings::kArchivePassword));
    }

    // Takes the character folder, not "Clusters/" itself, because ShippedPacks.txt lies one level
    // above the packs.
    void Scan() { catalogue.ScanPacks(NarrowToWide(Character())); }

    // Returns the first match in any pack, or null. The pointer leads into gearRecords, so a new
    // scan or an erased record makes it stale.
    const GdiGearRecord* Gear(const std::wstring& nameInArchive) const {
        for (const auto& gear : catalogue.gearRecords)
            if (gear.nameInArchive == nameInArchive) return &gear;
        return nullptr;
    }

    // Must stay declared before catalogue: members are built in declaration order, and the
    // catalogue's constructor argument reads scratch.path().
    ScratchFolder scratch;
    GdiCatalogue catalogue;
};

// Six files lie in the folder, but just two may add records: any skin taken from the other four
// would push the gear count above three.
TEST_F(CatalogueFixture, ScanFindsGearAndColliderSetsOfPacksWithInfo) {
    // Red.dds is named twice, the second time by an element not called "skin". Blue.dds isn't
    // named at all and falls back to its file name. Gone.dds has no entry in the pack, so it must
    // not become gear.
    MakePack("Suits.zcp",
             {{"info", "Pip"},
              {"Skins/Red.dds", "red"},
              {"Skins/Blue.dds", "blue"},
              {"Skins/Plain", "plain"},
              {"Skin.xml",
               "<skins><skin fileName=\"Red.dds\" name=\"Old\"/>"
               "<other fileName=\"Red.dds\" name=\"Crimson Suit.old\"/>"
               "<skin fileName=\"Gone.dds\" name=\"Ghost\"/><skin name=\"x\"/></skins>"}});
    // The name has two dots, and only the last extension may go: "Forest.Night.zcp" becomes
    // "Forest.Night". With no entry under "Skins/", this pack adds a collider set and no gear.
    MakePack("Forest.Night.zcp", {{"info", "Pip"},
                                  {"Cluster.xml", "<cluster/>"},
                                  {"Images/tree.png", "png"},
                                  {"defaults.txt", "d"}});
    MakePack("NoInfo.zcp", {{"Skins/Lost.dds", "x"}});
    MakePack("EmptyInfo.zcp", {{"info", ""}, {"Skins/Lost.dds", "x"}});
    // The scan has to pass over a file it can't open as an archive and still read the packs after
    // it.
    WriteBytes(Clusters() + "Broken.zcp", "not an archive");
    // Shipped: a listed pack with a "default" entry; Suits.zcp has none.
    WriteBytes(Character() + "ShippedPacks.txt", "Forest.Night.zcp\nSuits.zcp\n");
    // Has everything a valid pack needs except the extension, so it shows that the extension alone
    // keeps a file out.
    MakePack("Other.zip", {{"info", "Pip"}, {"Skins/Lost.dds", "x"}});
    Scan();

    ASSERT_EQ(catalogue.gearRecords.size(), 3u);
    const GdiGearRecord* red = Gear(L"Skins/Red.dds");
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->name, L"Crimson Suit");  // later Skin.xml item wins, text after "." dropped
    EXPECT_EQ(red->archive, L"Suits.zcp");
    // Suits.zcp is listed in ShippedPacks.txt, yet the flag stays false: being listed isn't
    // enough.
    EXPECT_FALSE(red->fromDefaultPack);
    EXPECT_EQ(red->category, -1);
    EXPECT_NE(red->packDate, 0u);
    ASSERT_NE(Gear(L"Skins/Blue.dds"), nullptr);
    EXPECT_EQ(Gear(L"Skins/Blue.dds")->name, L"Blue");
    EXPECT_EQ(Gear(L"Skins/Plain")->name, L"Plain");

    // Only Forest.Night.zcp holds a Cluster.xml, so the skins of Suits.zcp make no collider set.
    ASSERT_EQ(catalogue.colliderSets.size(), 1u);
    EXPECT_EQ(catalogue.colliderSets[0].archive, L"Forest.Night.zcp");
    EXPECT_EQ(catalogue.colliderSets[0].name, L"Forest.Night");
    EXPECT_TRUE(catalogue.colliderSets[0].fromDefaultPack);
    // "info" is checked through the cache and not left there.
    EXPECT_EQ(ReadBytes(scratch.path() + "cache/info"), "<missing>");
}

// The packs are read in name order, whatever order the folder lists them in: the first
// collider set is the one shown at start.
TEST_F(CatalogueFixture, PacksAreReadInNameOrder) {
    // Deliberately out of order, so reading the packs in the order they were made would give
    // Moss.zcp first instead of Amber.zcp.
    const std::vector<std::string> names{"Moss.zcp",  "Cloud.zcp", "ZZ Top.zcp", "Amber.zcp",
                                         "Delta.zcp", "Bay.zcp",   "Kite.zcp",   "Echo.zcp"};
    for (const std::string& name : names)
        MakePack(name, {{"info", "Pip"}, {"Cluster.xml", "<cluster/>"}});
    Scan();
    std::vector<std::wstring> read, sorted;
    for (const GdiColliderSetRecord& set : catalogue.colliderSets) read.push_back(set.archive);
    for (const std::string& name : names) sorted.push_back(NarrowToWide(name));
    std::sort(sorted.begin(), sorted.end());
    // Comparing the whole vectors also catches a pack that was skipped or read twice.
    EXPECT_EQ(read, sorted);
}

TEST_F(CatalogueFixture, MissingClustersFolderGivesEmptyLists) {
    // A leftover record from before the scan: it shows that the lists are cleared even when there
    // is no folder to read.
    catalogue.gearRecords.push_back({L"a.zcp", L"Skins/a", L"a", 0, false, -1});
    catalogue.ScanPacks(NarrowToWide(scratch.path() + "Nobody/"));
    EXPECT_TRUE(catalogue.gearRecords.empty());
    EXPECT_TRUE(catalogue.colliderSets.empty());
}

TEST_F(CatalogueFixture, SelectingGearExtractsItsTextureIntoAFreshCacheFolder) {
    MakePack("Suits.zcp", {{"info", "Pip"}, {"Skins/Red.dds", "red texels"}});
    Scan();
    std::wstring texture;
    // One record exists, so 1 is the first index past the end. Both bad indices come before the
    // valid call.
    EXPECT_FALSE(catalogue.SelectGear(1, &texture));
    EXPECT_FALSE(catalogue.SelectGear(-1, &texture));
    ASSERT_TRUE(catalogue.SelectGear(0, &texture));
    // The path is the cache folder, then "skin/", then the entry's full name in the archive,
    // including its own "Skins/" folder.
    EXPECT_EQ(WideToNarrow(texture), scratch.path() + "cache/skin/Skins/Red.dds");
    EXPECT_EQ(ReadBytes(WideToNarrow(texture)), "red texels");
    EXPECT_EQ(catalogue.currentSkin.archive, L"Suits.zcp");
    EXPECT_EQ(catalogue.currentSkin.nameInArchive, L"Skins/Red.dds");
}

TEST_F(CatalogueFixture, CategoriesTakeAndAdvanceTheCounter) {
    catalogue.AddCategory(-1, L"a", kCategoryGear);
    catalogue.AddCategory(-1, L"b", kCategoryGear);
    // Only the difference is checked, because the test doesn't set the counter's starting value.
    EXPECT_EQ(catalogue.categories[1].id, catalogue.categories[0].id + 1);
    // An explicit id above the counter moves it on. If the counter stood at 10, "c" takes 60, "d"
    // gets 61, the low id 0 changes nothing, and "e" gets 62.
    const int high = CategoryIdCounter() + 50;
    catalogue.AddCategory(high, L"c", kCategoryEmo);
    catalogue.AddCategory(-1, L"d", kCategoryEmo);
    EXPECT_EQ(catalogue.categories[3].id, high + 1);
    catalogue.AddCategory(0, L"low", kCategoryEmo);  // a low id keeps the counter
    catalogue.AddCategory(-1, L"e", kCategoryEmo);
    EXPECT_EQ(catalogue.categories.back().id, high + 2);

    EXPECT_FALSE(catalogue.RemoveCategory(high + 1000));
    EXPECT_EQ(catalogue.categories.size(), 6u);
    // Removal goes by id, not position. Taking out "c" at index 2 moves "d" down from index 3,
    // which the next checks rely on.
    EXPECT_TRUE(catalogue.RemoveCategory(high));
    EXPECT_EQ(catalogue.categories[2].name, L"d");
    catalogue.RenameCategory(high + 1, L"renamed");
    EXPECT_EQ(catalogue.categories[2].name, L"renamed");
}

std::vector<std::string> PackEntries(const std::string& path) { return ListZipEntries(path, ""); }

TEST_F(CatalogueFixture, RemovingGearRewritesOrDeletesItsPack) {
    struct Case {
        const char* label;
        Entries entries;
        std::wstring removed;
        std::vector<std::string> left;  // empty: the pack is deleted
    };
    // What remains decides the outcome: two entries are worth rewriting, while a lone "info" means
    // the pack file goes. The third case makes two gear records, which is why the record is looked
    // up by name below.
    const std::vector<Case> cases = {
        {"keeps info and Skin.xml",
         {{"info", "Pip"}, {"Skin.xml", "<skins/>"}, {"Skins/a.dds", "a"}},
         L"Skins/a.dds",
         {"info", "Skin.xml"}},
        {"one entry left deletes", {{"info", "Pip"}, {"Skins/a.dds", "a"}}, L"Skins/a.dds", {}},
        {"a longer name starting with the gear's stays",
         {{"info", "Pip"}, {"Skins/a.dds.bak", "b"}, {"Skins/a.dds", "a"}},
         L"Skins/a.dds",
         {"info", "Skins/a.dds.bak"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Every case reuses the name P.zcp, so the folder is emptied first to keep an earlier pack
        // out of the scan.
        std::filesystem::remove_all(Clusters());
        std::filesystem::create_directories(Clusters());
        MakePack("P.zcp", c.entries);
        Scan();
        const GdiGearRecord* gear = Gear(c.removed);
        ASSERT_NE(gear, nullptr);
        // Pointer subtraction gives the index, which works because the record lies in the vector's
        // contiguous storage and nothing has changed it since Scan().
        const int index = static_cast<int>(gear - catalogue.gearRecords.data());
        ASSERT_TRUE(catalogue.RemoveGear(index, true));
        if (c.left.empty()) {
            EXPECT_FALSE(std::filesystem::exists(Clusters() + "P.zcp"));
        } else {
            EXPECT_EQ(PackEntries(Clusters() + "P.zcp"), c.left);
        }
        // Looks the record up again, since the erase has made the gear pointer stale.
        EXPECT_EQ(Gear(c.removed), nullptr);
    }
}

TEST_F(CatalogueFixture, RewrittenPackKeepsItsOwnBytesNotCacheLeftovers) {
    MakePack("P.zcp", {{"info", "Pip"}, {"Skin.xml", "mine"}, {"Skins/a.dds", "a"}});
    // Planted under the same name as a pack entry. A rewrite that trusted files already in the
    // cache would put this text into the pack.
    WriteBytes(scratch.path() + "cache/Skin.xml", "someone else's");
    Scan();
    ASSERT_TRUE(catalogue.RemoveGear(0, false));
    // Extracts to a separate folder, so the bytes compared come from the rewritten pack and not
    // from the cache.
    ASSERT_TRUE(ExtractZipEntry(NarrowToWide(Clusters() + "P.zcp"),
                                NarrowToWide(scratch.path() + "out/"), L"Skin.xml",
                                BuildSettings::kArchivePassword));
    EXPECT_EQ(ReadBytes(scratch.path() + "out/Skin.xml"), "mine");
    EXPECT_EQ(catalogue.gearRecords.size(), 1u);  // not erased
}

TEST_F(CatalogueFixture, RemovingAColliderSetKeepsTheSkins) {
    MakePack("Mixed.zcp", {{"info", "Pip"},
                           {"Cluster.xml", "<c/>"},
                           {"Images/a.png", "i"},
                           {"Sounds/a.wav", "s"},
                           {"Skins/a.dds", "a"}});
    Scan();
    // Cluster.xml, "Images/" and "Sounds/" go together. The two entries left are enough to keep
    // the pack.
    ASSERT_TRUE(catalogue.RemoveColliderSet(0, true));
    EXPECT_TRUE(catalogue.colliderSets.empty());
    EXPECT_EQ(PackEntries(Clusters() + "Mixed.zcp"),
              (std::vector<std::string>{"info", "Skins/a.dds"}));
}

TEST_F(CatalogueFixture, DefaultPacksAndBadIndicesAreRefused) {
    const Entries defaultPack = {
        {"info", "Pip"}, {"default", "1"}, {"Cluster.xml", "<c/>"}, {"Skins/a.dds", "a"}};
    MakePack("Default.zcp", defaultPack);
    WriteBytes(Character() + "ShippedPacks.txt", "Default.zcp\n");
    Scan();
    // Index 0 is valid in both lists here, so these two refusals come from the default pack; the
    // next two come from the index.
    EXPECT_FALSE(catalogue.RemoveGear(0, true));
    EXPECT_FALSE(catalogue.RemoveColliderSet(0, true));
    EXPECT_FALSE(catalogue.RemoveGear(1, true));
    EXPECT_FALSE(catalogue.RemoveColliderSet(-1, true));
    EXPECT_EQ(catalogue.gearRecords.size(), 1u);
    // The entry count shows that the refused calls left the archive's contents in place.
    EXPECT_EQ(PackEntries(Clusters() + "Default.zcp").size(), defaultPack.size());
}

TEST_F(CatalogueFixture, ListRemovalErasesHighestFirstAndReportsRefusals) {
    for (const char* name : {"A.zcp", "B.zcp", "C.zcp", "D.zcp"})
        MakePack(name, {{"info", "Pip"}, {"Skin.xml", "x"}, {std::string("Skins/") + name, "t"}});
    Scan();
    std::vector<std::wstring> names;
    // Names are copied before any removal, so the expected survivors don't depend on records that
    // shift or vanish.
    for (const auto& gear : catalogue.gearRecords) names.push_back(gear.archive);
    // Erasing 1 first would move record 3 down to 2 and leave index 3 past the end. Going from the
    // highest down keeps both indices right, and records 0 and 2 remain.
    EXPECT_TRUE(catalogue.RemoveGears({1, 3}));
    ASSERT_EQ(catalogue.gearRecords.size(), 2u);
    EXPECT_EQ(catalogue.gearRecords[0].archive, names[0]);
    EXPECT_EQ(catalogue.gearRecords[1].archive, names[2]);
    // Index 7 makes the result false, but index 0 is still removed: one refusal doesn't stop the
    // rest.
    EXPECT_FALSE(catalogue.RemoveGears({0, 7}));
    EXPECT_EQ(catalogue.gearRecords.size(), 1u);
    EXPECT_EQ(catalogue.gearRecords[0].archive, names[2]);
}

TEST_F(CatalogueFixture, RemovingAnEmoTakesOnlyItsModelOutOfThePack) {
    // "Spin.x.old" stands before "Spin.x", so a match on the beginning of the name would take the
    // wrong entry.
    MakePack("Dance.zcp", {{"info", "Pip"},
                           {"Animation.xml", "<animations/>"},
                           {"Spin.x.old", "old"},
                           {"Spin.x", "model"},
                           {"spin.wav", "sound"}});
    SegBehavior behavior(nullptr);
    auto add = [&](const wchar_t* model, const wchar_t* pack, int set, bool fromDefault) {
        auto segment = std::make_unique<AnimationSegment>();
        segment->segmentName = segment->modelFile = model;
        segment->clusterName = pack;
        segment->animationSet = set;
        segment->fromDefaultPack = fromDefault;
        behavior.segments.push_back(std::move(segment));
    };
    add(L"Idle", L"", 0, false);             // the character's own
    add(L"Spin.x", L"Dance.zcp", 1, false);  // an emo
    add(L"Bow.x", L"Default.zcp", 2, true);  // built in
    add(L"Spin.x", L"Dance.zcp", 3, false);  // a second emo of the same pack
    // No Scan() runs in this test, so the folder that holds the packs is set by hand.
    catalogue.clustersFolder = NarrowToWide(Clusters());

    // Only index 1 can go: 0 has no pack, 2 is built in and 9 is past the end. Four segments
    // become three, and Bow.x moves from index 2 to 1.
    EXPECT_FALSE(catalogue.RemoveAnimations(behavior, {0, 1, 2, 9}));
    ASSERT_EQ(behavior.segments.size(), 3u);  // the emo went, the refused ones stay
    EXPECT_EQ(behavior.segments[1]->modelFile, L"Bow.x");
    EXPECT_EQ(PackEntries(Clusters() + "Dance.zcp"),
              (std::vector<std::string>{"info", "Animation.xml", "Spin.x.old", "spin.wav"}));
}

}  // namespace
