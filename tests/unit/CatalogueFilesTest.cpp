/*
 * Checks the two XML files that keep a user's changes to the catalogue: names, categories and
 * sounds in one, the current skin in the other. The tests start from a catalogue as a scan leaves
 * it, load a file over it and look at what changed, so a file only adjusts items that are already
 * there and never brings in gear, colliders or animations. Hand-written files cover lenient
 * reading, values that are left out with a log line, and failures of reading and writing.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "characters/SegBehavior.h"
#include "engine/DebugLog.h"
#include "engine/StringHelpers.h"
#include "interface/CatalogueFiles.h"
#include "interface/GdiCatalogue.h"
#include "tests/support/ZipTestSupport.h"

namespace {

using namespace ziptest;

// Two gear of one pack and a collider set, as a scan would leave them (names from the packs).
GdiCatalogue Scanned(const std::string& cache) {
    // The records carry category -1, which stands for none, and their plain names, so a test can
    // tell a value read from a file from one that was there before.
    GdiCatalogue catalogue(NarrowToWide(cache));
    catalogue.gearRecords = {{L"Suits.zcp", L"Skins/Red.dds", L"Red", 1, false, -1},
                             {L"Suits.zcp", L"Skins/Blue.dds", L"Blue", 1, false, -1}};
    catalogue.colliderSets = {{L"Forest.zcp", L"Forest", 1, false, -1}};
    return catalogue;
}

TEST(CatalogueFiles, NamesCategoriesAndSkinSurviveARoundTrip) {
    ScratchFolder scratch;
    GdiCatalogue before = Scanned(scratch.path());
    before.AddCategory(-1, L"Suits", kCategoryGear);
    before.AddCategory(-1, L"Woods \u00e9t\u00e9", kCategoryCollider);
    before.AddCategory(-1, L"Dances", kCategoryEmo);
    // Characters with a meaning in XML have to be escaped on writing, and the accented category
    // name has to pass through UTF-8 and back.
    before.RenameGear(1, L"Deep <Blue> & \"Sea\"");
    // The ids are handed out when the categories are added, so the test asks for them instead of
    // assuming numbers.
    before.SetGearCategory(1, before.categories[0].id);
    before.RenameColliderSet(0, L"Night Forest");
    before.SetColliderSetCategory(0, before.categories[1].id);
    before.currentSkin = before.gearRecords[1];
    ASSERT_TRUE(SaveCategoriesXml(before, nullptr, scratch.path() + kCategoriesFileName));
    ASSERT_TRUE(SaveSettingsXml(before, nullptr, scratch.path() + kSettingsFileName));

    // A fresh scan has the original names again, so the changed ones can come only from the files.
    // The category added here must be gone after reading: the file's three replace the list, they
    // are not added to it.
    GdiCatalogue after = Scanned(scratch.path());
    after.AddCategory(-1, L"dropped on reading", kCategoryGear);
    LoadCategoriesXml(after, nullptr, scratch.path() + kCategoriesFileName);
    LoadSettingsXml(after, nullptr, scratch.path() + kSettingsFileName);
    ASSERT_EQ(after.categories.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(after.categories[i].id, before.categories[i].id);
        EXPECT_EQ(after.categories[i].name, before.categories[i].name);
        EXPECT_EQ(after.categories[i].type, before.categories[i].type);
    }
    EXPECT_EQ(after.gearRecords[0].name, L"Red");
    EXPECT_EQ(after.gearRecords[1].name, L"Deep <Blue> & \"Sea\"");
    EXPECT_EQ(after.gearRecords[1].category, before.categories[0].id);
    EXPECT_EQ(after.colliderSets[0].name, L"Night Forest");
    EXPECT_EQ(after.colliderSets[0].category, before.categories[1].id);
    EXPECT_EQ(after.currentSkin.archive, L"Suits.zcp");
    EXPECT_EQ(after.currentSkin.nameInArchive, L"Skins/Blue.dds");
    EXPECT_EQ(ListTree(scratch.path()),
              (std::vector<std::string>{"Categories.xml", "Settings.xml"}));  // no temp files
}

TEST(CatalogueFiles, ItemsAreReadLeniently) {
    ScratchFolder scratch;
    // The id counter is shared by the whole process, so a fixed number could already have been
    // passed by another test.
    const int high = CategoryIdCounter() + 100;
    const std::string id = std::to_string(high);
    WriteBytes(
        scratch.path() + "Categories.xml",
        "<?xml version=\"1.0\" ?>"
        "<categories><category id=\"" +
            id +
            "\" name=\"A\" type=\"folder\"/>"
            "<category name=\"no id\" type=\"gear\"/>"
            "<folder id=\"-1\" name=\"B\" type=\"collider\"/></categories>"
            "<skins><skin nameInArchive=\"Skins/Red.dds\" archive=\"Suits.zcp\" name=\"R\"/>"
            "<skin nameInArchive=\"Skins/Old.dds\" archive=\"Suits.zcp\" name=\"gone\"/></skins>"
            "<colliders><collider archive=\"Forest.zcp\" category=\"" +
            id + "\"/></colliders>");
    // What the file above leads to: the category without an id is skipped, the unknown type
    // "folder" becomes an emo category, and the skin no record matches is ignored. The several
    // top-level lists without a common root are accepted.
    GdiCatalogue catalogue = Scanned(scratch.path());
    LoadCategoriesXml(catalogue, nullptr, scratch.path() + "Categories.xml");
    ASSERT_EQ(catalogue.categories.size(), 2u);
    EXPECT_EQ(catalogue.categories[0].id, high);
    EXPECT_EQ(catalogue.categories[0].type, kCategoryEmo);
    // Reading the id `high` moved the counter to `high + 1`, which the next category then takes;
    // the order in the file matters.
    EXPECT_EQ(catalogue.categories[1].id, high + 1);  // a negative id takes the counter
    EXPECT_EQ(catalogue.categories[1].type, kCategoryCollider);
    EXPECT_EQ(catalogue.gearRecords[0].name, L"R");
    EXPECT_EQ(catalogue.gearRecords[0].category, -1);
    EXPECT_EQ(catalogue.colliderSets[0].name, L"Forest");  // item without "name" skipped
    // The skipped item's category is not taken either, although the file gives one.
    EXPECT_EQ(catalogue.colliderSets[0].category, -1);
}

// The character's own segment and one emo of a pack, with the names the files give them.
void AddSegments(SegBehavior* behavior) {
    // Both segments have the same segment name, so the cluster is what tells them apart; a match
    // on the name alone would change the wrong one.
    for (const wchar_t* cluster : {L"", L"Dance.zcp"}) {
        auto segment = std::make_unique<AnimationSegment>();
        segment->segmentName = L"Wave.x";
        segment->name = L"Wave";
        segment->clusterName = cluster;
        behavior->segments.push_back(std::move(segment));
    }
}

TEST(CatalogueFiles, AnimationNamesCategoriesAndSoundsSurviveAndStaleOnesGo) {
    ScratchFolder scratch;
    const std::string path = scratch.path() + "Categories.xml";
    SegBehavior before(nullptr);
    AddSegments(&before);
    before.segments[1]->name = L"Big Wave";
    before.segments[1]->category = 3;
    // Just the saved sound is set here; after loading, the same name is expected in `sound` as
    // well.
    before.segments[1]->savedSound = "wave.wav";
    GdiCatalogue catalogue(NarrowToWide(scratch.path()));
    catalogue.AddCategory(3, L"Mine", kCategoryEmo);
    ASSERT_TRUE(SaveCategoriesXml(catalogue, &before, path));
    // An emo of a pack that is no longer installed.
    std::string text = ReadBytes(path);
    // The entry goes inside the written list. This relies on a closing tag: with none found, the
    // insertion would throw.
    text.insert(text.find("</emos>"),
                "<emo segmentName=\"Spin.x\" cluster=\"Gone.zcp\" name=\"Spin\"/>");
    WriteBytes(path, text);

    SegBehavior after(nullptr);
    AddSegments(&after);
    LoadCategoriesXml(catalogue, &after, path);
    // The character's own segment was saved unchanged and must not pick up the name, category or
    // sound of its namesake in the pack.
    EXPECT_EQ(after.segments[0]->name, L"Wave");
    EXPECT_EQ(after.segments[0]->category, -1);
    EXPECT_EQ(after.segments[1]->name, L"Big Wave");
    EXPECT_EQ(after.segments[1]->category, 3);
    EXPECT_EQ(after.segments[1]->sound, "wave.wav");
    EXPECT_EQ(after.segments[1]->savedSound, "wave.wav");
    EXPECT_TRUE(after.segments[0]->savedSound.empty());

    // Saving writes the segments that exist now, so the entry of the missing pack, which matched
    // nothing on reading, disappears from the file.
    ASSERT_TRUE(SaveCategoriesXml(catalogue, &after, path));
    const std::string rewritten = ReadBytes(path);
    EXPECT_EQ(rewritten.find("Gone.zcp"), std::string::npos);
    EXPECT_EQ(rewritten.find("sound="), rewritten.rfind("sound="));  // only the emo has one
    // Each list is written even when it is empty, as skins and colliders are here. The tags are
    // searched without their closing bracket, so an empty element fits too.
    for (const char* list : {"<categories", "<skins", "<colliders", "<emos"})
        EXPECT_NE(rewritten.find(list), std::string::npos) << list;
}

// New ids count up from the highest read: one at the top of the range would overflow.
// Crafted items: a sound name leading out of the "Sounds/" folder is not taken, and a name
// that is not UTF-8 (a blank row) leaves the item's own name; each says so in the log.
TEST(CatalogueFiles, SoundsOutsideTheSoundsFolderAndNamesThatAreNotTextAreLeftOut) {
    // The byte E9 on its own is not valid UTF-8. The log shows it escaped, as the four characters
    // \xE9, so the expected lines have a doubled backslash.
    const struct {
        const char* what;
        std::string items;
        const char* logLine;
    } cases[] = {
        {"climbing sound",
         "<emos><emo segmentName=\"Wave.x\" cluster=\"Dance.zcp\" sound=\"../../x.wav\"/></emos>",
         "Catalogue sound left out, it names no file of the Sounds folder: ../../x.wav"},
        {"absolute sound",
         "<emos><emo segmentName=\"Wave.x\" cluster=\"Dance.zcp\" sound=\"/etc/x.wav\"/></emos>",
         "Catalogue sound left out, it names no file of the Sounds folder: /etc/x.wav"},
        {"sound that is not UTF-8",
         "<emos><emo segmentName=\"Wave.x\" cluster=\"Dance.zcp\" sound=\"caf\xe9.wav\"/></emos>",
         "Catalogue sound left out, it names no file of the Sounds folder: caf\\xE9.wav"},
        {"emo name",
         "<emos><emo segmentName=\"Wave.x\" cluster=\"Dance.zcp\" name=\"caf\xe9\"/></emos>",
         "Catalogue name left out, it is not UTF-8: caf\\xE9"},
        {"skin name",
         "<skins><skin nameInArchive=\"Skins/Red.dds\" archive=\"Suits.zcp\" "
         "name=\"caf\xe9\"/></skins>",
         "Catalogue name left out, it is not UTF-8: caf\\xE9"},
        {"collider set name",
         "<colliders><collider archive=\"Forest.zcp\" name=\"caf\xe9\"/></colliders>",
         "Catalogue name left out, it is not UTF-8: caf\\xE9"},
        {"folder name",
         "<categories><category id=\"4\" name=\"caf\xe9\" type=\"gear\"/></categories>",
         "Catalogue name left out, it is not UTF-8: caf\\xE9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder scratch;
        WriteBytes(scratch.path() + "Categories.xml", c.items);
        GdiCatalogue catalogue = Scanned(scratch.path());
        SegBehavior behavior(nullptr);
        AddSegments(&behavior);
        OpenDebugLogAt(scratch.path() + "debugLog.txt");
        LoadCategoriesXml(catalogue, &behavior, scratch.path() + "Categories.xml");
        CloseDebugLog();
        EXPECT_NE(ReadBytes(scratch.path() + "debugLog.txt").find(c.logLine), std::string::npos)
            << ReadBytes(scratch.path() + "debugLog.txt");
        // The same checks run for each case, so a bad entry must leave the other items alone as
        // well. A folder has no earlier name to fall back on, so it is left out altogether.
        EXPECT_TRUE(catalogue.categories.empty());
        EXPECT_EQ(catalogue.gearRecords[0].name, L"Red");
        EXPECT_EQ(catalogue.colliderSets[0].name, L"Forest");
        EXPECT_EQ(behavior.segments[1]->name, L"Wave");
        EXPECT_TRUE(behavior.segments[1]->sound.empty());
        EXPECT_TRUE(behavior.segments[1]->savedSound.empty());
    }
}

// 2147483647 is the largest int, and counting on from it would overflow. The id 1000001 is refused
// as well, so both categories get new ids and the counter ends two higher.
TEST(CatalogueFiles, CategoryIdsOutOfRangeGetNewOnes) {
    ScratchFolder scratch;
    WriteBytes(scratch.path() + "Categories.xml",
               "<categories><category id='2147483647' name='Top' type='gear'/>"
               "<category id='1000001' name='Over' type='gear'/></categories>");
    GdiCatalogue catalogue = Scanned(scratch.path());
    // Read just before loading, because the expected ids are relative to it.
    const int counter = CategoryIdCounter();
    LoadCategoriesXml(catalogue, nullptr, scratch.path() + "Categories.xml");
    ASSERT_EQ(catalogue.categories.size(), 2u);
    EXPECT_EQ(catalogue.categories[0].id, counter);
    EXPECT_EQ(catalogue.categories[1].id, counter + 1);
    EXPECT_EQ(CategoryIdCounter(), counter + 2);
}

// The content is empty, cut off or not XML at all. Scanned names and the current skin stay as they
// were, but the categories in memory are dropped even when the file can't be read.
TEST(CatalogueFiles, BrokenOrMissingFilesChangeNothing) {
    ScratchFolder scratch;
    for (const char* content : {"", "<categories><category id=\"1\"", "\x01\xff garbage"}) {
        SCOPED_TRACE(content);
        WriteBytes(scratch.path() + "Categories.xml", content);
        WriteBytes(scratch.path() + "Settings.xml", content);
        GdiCatalogue catalogue = Scanned(scratch.path());
        catalogue.AddCategory(-1, L"kept in memory", kCategoryGear);
        catalogue.currentSkin.archive = L"Suits.zcp";
        LoadCategoriesXml(catalogue, nullptr, scratch.path() + "Categories.xml");
        LoadSettingsXml(catalogue, nullptr, scratch.path() + "Settings.xml");
        LoadSettingsXml(catalogue, nullptr, scratch.path() + "missing.xml");
        EXPECT_TRUE(catalogue.categories.empty());
        EXPECT_EQ(catalogue.gearRecords[1].name, L"Blue");
        EXPECT_EQ(catalogue.currentSkin.archive, L"Suits.zcp");
    }
}

TEST(CatalogueFiles, AFailedWriteKeepsTheOldFile) {
    ScratchFolder scratch;
    const std::string path = scratch.path() + "Categories.xml";
    WriteBytes(path, "old");
    GdiCatalogue catalogue = Scanned(scratch.path());
    // The folder doesn't exist, so no file can be created there and saving reports failure.
    EXPECT_FALSE(
        SaveCategoriesXml(catalogue, nullptr, scratch.path() + "no/such/folder/Categories.xml"));
    // The name has to be the one the saver uses for its temporary file, the path with ".new" and
    // the process id. A folder of that name can't be opened for writing, so the save fails before
    // it touches the old file.
    std::filesystem::create_directory(path + ".new" + std::to_string(getpid()));  // blocks the temp
    EXPECT_FALSE(SaveCategoriesXml(catalogue, nullptr, path));
    EXPECT_EQ(ReadBytes(path), "old");
}

}  // namespace
