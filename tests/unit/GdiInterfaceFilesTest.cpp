/*
 * Checks the readers of the interface's XML files, along with the keyword table and the window
 * placement rule they go with. The file tests write a small XML text to a temporary folder, read
 * it back through the real reader and compare the resulting structures. Much of the input is
 * deliberately wrong, to pin down what is skipped, clamped or refused as a whole.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "interface/CollisionFile.h"
#include "interface/GdiAction.h"
#include "interface/InterfaceFile.h"
#include "interface/WindowPlacement.h"

namespace {

// The process id in the folder name keeps test runs that go on at the same time apart. Writing the
// same name again replaces the old text.
std::string WriteTemp(const std::string& name, const std::string& text) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("gdi_files_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto path = (dir / name).string();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a reader opens the path.
    std::ofstream(path) << text;
    return path;
}

TEST(GdiAction, KeywordTable) {
    const std::pair<const char*, int> cases[] = {
        {"close", 20000},
        {"minimizeUi", 20001},
        {"maximizeAll", 20002},
        {"minimizeAll", 20003},
        {"collisionObjectsOn", 20004},
        {"collisionObjectsOff", 20005},
        {"collisionObjectsToggle", 20006},
        {"gotoWeb", 20007},
        {"getMoreClusters", 20008},
        {"antigravity", 20009},
        {"gravity", 20010},
        {"sound", 20011},
        {"toggleGravity", 20012},
        {"toggleMute", 20013},
        {"clusters", 20014},
        {"colliders", 20015},
        {"installClusterPack", 20016},
        {"characterlist", 20017},
        {"character", 20018},
        {"resetCharacter", 20019},
        {"showAmalgamizer", 20020},
        // Exact and case-sensitive; the two window codes are not keywords.
        {"Close", -1},
        {"close ", -1},
        {"", -1},
        {"intro", -1},
    };
    for (const auto& [keyword, code] : cases)
        EXPECT_EQ(GdiActionFromKeyword(keyword), code) << keyword;
    EXPECT_EQ(GdiActionFromKeyword(nullptr), -1);
}

TEST(GdiAction, EveryNoneIsDistinctAndConsecutive) {
    // Every "none" gets a code of its own, so the first one is only bounded from below; earlier
    // calls in the same process may have used some up.
    const int first = GdiActionFromKeyword("none");
    EXPECT_GE(first, 20023);
    EXPECT_EQ(GdiActionFromKeyword("none"), first + 1);
    EXPECT_EQ(GdiActionFromKeyword("None"), -1);
    // Still first + 2, which shows that the refused "None" in between used up no code.
    EXPECT_EQ(GdiActionFromKeyword("none"), first + 2);
}

TEST(WindowPlacement, Rules) {
    struct Case {
        std::optional<int> offset;
        const char* align;
        int screen, size, expected;
    };
    // Centring is (screen - size) / 2, so (1024 - 200) / 2 = 412, and an offset with "center" is
    // added to that: 422. From the far edge the offset alone is subtracted, 1024 - 10 = 1014,
    // without the window's size. For 1301 the difference is -277, and its half is cut toward zero
    // to -138.
    const Case horizontal[] = {
        {std::nullopt, "", 1024, 200, 412},       // absent: centred
        {std::nullopt, "right", 1024, 200, 412},  // absent centres whatever the alignment
        {10, "right", 1024, 200, 1014},           // 10 from the right screen edge
        {10, "center", 1024, 200, 422},
        {10, "", 1024, 200, 10},
        {10, "Right", 1024, 200, 10},          // unknown alignment counts from the left
        {std::nullopt, "", 1024, 1300, -138},  // wider than the screen: half the excess left
        {std::nullopt, "", 1024, 1301, -138},  // integer halving
    };
    for (const auto& c : horizontal)
        EXPECT_EQ(PlaceOnAxis(c.offset, c.align, "right", c.screen, c.size), c.expected)
            << c.align << " " << c.size;
    // The third argument is the word that means the far edge on this axis: 768 - 40 = 728.
    EXPECT_EQ(PlaceOnAxis(40, "bottom", "bottom", 768, 100), 728);
    EXPECT_EQ(PlaceOnAxis(40, "right", "bottom", 768, 100), 40);  // "right" is not vertical
    EXPECT_EQ(PlaceOnAxis(std::nullopt, "", "bottom", 768, 900), -66);
}

// Lists one level only and doesn't go down into nested elements; the test passes those in
// separately.
std::vector<int> ActionsOf(const std::vector<ElementSpec>& specs) {
    std::vector<int> actions;
    for (const auto& spec : specs) actions.push_back(spec.action);
    return actions;
}

TEST(InterfaceFile, ElementTreeAndOrder) {
    const auto path = WriteTemp("Order.xml", R"(<?xml version="1.0"?>
<window image="w.png" x="10" alignx="right" aligny="bottom">
  <other type="button" action="close"/>
  <element type="button" action="minimizeUi" x="5" y="6">
    <element type="button" action="gotoWeb" x="1"/>
    <element type="slider" action="sound" length="80" value="0.5"/>
  </element>
  <element type="unknown" action="toggleMute">
    <element type="button" action="resetCharacter"/>
  </element>
  <element action="toggleGravity"/>
  <anything type="checkbox" action="character" value="false" labelx="3"/>
</window>)");
    const auto spec = ReadInterfaceFile(path);
    ASSERT_TRUE(spec);
    EXPECT_EQ(spec->image, "w.png");
    EXPECT_EQ(spec->x, 10);
    // The window has no y attribute, and that must stay distinct from 0, because an absent offset
    // centres the window.
    EXPECT_FALSE(spec->y);
    EXPECT_EQ(spec->alignX, "right");
    // Reading starts at the first "element"; later siblings count whatever their name;
    // unknown or missing types skip the element with its nested ones.
    EXPECT_EQ(ActionsOf(spec->elements), (std::vector<int>{20001, 20018}));
    // The reference leads into spec, which must outlive it.
    const auto& first = spec->elements[0];
    EXPECT_EQ(first.x, 5);
    // Nested elements keep their file order and belong to their parent, so they don't show up in
    // the window's own list.
    EXPECT_EQ(ActionsOf(first.nested), (std::vector<int>{20007, 20011}));
    EXPECT_EQ(first.nested[1].type, ElementType::Slider);
    ASSERT_TRUE(first.nested[1].value);
    EXPECT_FLOAT_EQ(*first.nested[1].value, 0.5f);
    // The button has no value attribute, so the optional stays empty and doesn't turn into 0.
    EXPECT_FALSE(first.nested[0].value);
    EXPECT_EQ(spec->elements[1].valueText, "false");
    EXPECT_EQ(spec->elements[1].labelX, 3);
}

TEST(InterfaceFile, TabbedListsAndBounds) {
    // The second list has three images and three actions but only two groups of tabs, so it can't
    // be paired up. The sizes 999999, -5 and 100000000 lie outside the allowed range on purpose.
    const auto path = WriteTemp("Tabs.xml", R"(<window>
  <element type="tabbedlist" images="a.png|b.png" tabs="1,2,30,40,99|5,6,7" action="clusters|colliders"
           listx="3" listy="20" listwidth="999999" listheight="-5"/>
  <element type="tabbedlist" images="a.png|b.png|c.png" tabs="1,2,3,4|5,6,7,8" action="x|y|z"/>
  <element type="listbox" width="100000000" height="64" action="characterlist"/>
</window>)");
    const auto spec = ReadInterfaceFile(path);
    ASSERT_TRUE(spec);
    ASSERT_EQ(spec->elements.size(), 2u);  // mismatched "|" counts make no element
    const auto& tabbed = spec->elements[0];
    ASSERT_EQ(tabbed.tabs.size(), 2u);
    EXPECT_EQ(tabbed.tabs[0].image, "a.png");
    EXPECT_EQ(tabbed.tabs[0].key, "clusters");
    // The numbers of a tab are x, y, width and height, so "1,2,30,40,99" gives 30 here.
    EXPECT_EQ(tabbed.tabs[0].width, 30);
    EXPECT_EQ(tabbed.tabs[0].height, 40);  // text after a fourth "," ignored
    EXPECT_EQ(tabbed.tabs[1].key, "colliders");
    EXPECT_EQ(tabbed.tabs[1].height, 0);  // missing number
    EXPECT_EQ(tabbed.action, -1);         // tab keys are not action keywords
    // Extents are clamped at both ends: too large becomes kMaxContentExtent, and the negative
    // height becomes 0.
    EXPECT_EQ(tabbed.listWidth, kMaxContentExtent);
    EXPECT_EQ(tabbed.listHeight, 0);
    EXPECT_EQ(spec->elements[1].width, kMaxContentExtent);
    EXPECT_EQ(spec->elements[1].action, 20017);
}

TEST(InterfaceFile, UnreadableFiles) {
    // A missing file, a wrong root element and malformed XML all end the same way, with no result.
    EXPECT_FALSE(ReadInterfaceFile("/nonexistent/Main.xml"));
    EXPECT_FALSE(ReadInterfaceFile(WriteTemp("NoWindow.xml", "<screen/>")));
    EXPECT_FALSE(ReadInterfaceFile(WriteTemp("Broken.xml", "<window><element")));
}

TEST(CollisionFile, Regions) {
    const auto path = WriteTemp("MainCollision.xml", R"(<collision>
  <region type="box" x="-10" y="4" width="100.5" height="20" rotation="90"/>
  <region type="Box" width="5"/>
  <other type="cylinder" x="7" diameter="30" height="99" rotation="45"/>
  <region width="5"/>
</collision>)");
    const auto regions = ReadCollisionFile(path);
    // Types are matched exactly, so "Box" is dropped, and so is the region without a type. The
    // element's own name doesn't matter: "other" still gives a region.
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_EQ(regions[0].kind, kRegionBox);
    EXPECT_EQ(regions[0].x, -10);
    EXPECT_EQ(regions[0].y, 4);
    EXPECT_FLOAT_EQ(regions[0].width, 100.5f);
    // The file holds degrees and the region radians: 90 becomes pi / 2.
    EXPECT_NEAR(regions[0].rotation, 1.5707963f, 1e-6);
    EXPECT_EQ(regions[1].kind, kRegionCylinder);
    EXPECT_EQ(regions[1].x, 7);
    // A cylinder's width comes from its diameter. The height and rotation written in the file are
    // ignored and stay 0.
    EXPECT_FLOAT_EQ(regions[1].width, 30.0f);
    EXPECT_EQ(regions[1].height, 0.0f);
    EXPECT_EQ(regions[1].rotation, 0.0f);
    // The wrong root gives an empty list here, whereas the interface reader returns no value.
    EXPECT_TRUE(ReadCollisionFile(WriteTemp("NoCollision.xml", "<window/>")).empty());
}

}  // namespace
