#include <gtest/gtest.h>

#include "interface/CollisionFade.h"
#include "interface/ListModel.h"
#include "interface/SliderMath.h"

namespace {

TEST(CollisionFade, TransitionRules) {
    struct Case {
        int from, requested, expected;
    };
    const Case cases[] = {
        {0, 1, 0}, {0, 2, 2},  {0, 3, 3}, {0, 0, 0},  // from off: anything but fading out
        {3, 2, 3}, {3, 1, 1},  {3, 0, 0},             // from on: anything but fading in
        {1, 2, 1}, {1, 0, 1},  {2, 1, 2}, {2, 3, 2},  // a fade ignores every request
        {0, 7, 0}, {3, -1, 3},                        // not a mode
    };
    for (const auto& c : cases) {
        CollisionFade fade;
        fade.Force(c.from);
        fade.Request(c.requested);
        EXPECT_EQ(fade.Mode(), c.expected) << c.from << " <- " << c.requested;
    }
}

TEST(CollisionFade, ShowsCollidersOneByOneThenEnds) {
    CollisionFade fade;
    fade.Request(2);
    std::vector<int> shown;
    for (int tick = 0; tick < 40 && fade.Mode() == 2; ++tick) {
        const auto step = fade.Advance(0.03f, 3);
        if (step.index >= 0) {
            shown.push_back(step.index);
            EXPECT_EQ(step.alpha, 255);
        }
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(fade.Mode(), 3);
    fade.Request(1);
    const auto hide = fade.Advance(0.2f, 3);
    EXPECT_EQ(hide.index, 0);  // the next fade starts from the first collider
    EXPECT_EQ(hide.alpha, 0);
}

TEST(CollisionFade, EndsWithoutCollidersAndWhenTheListShrinks) {
    CollisionFade fade;
    fade.Request(2);
    EXPECT_EQ(fade.Advance(0.01f, 0).index, -1);
    EXPECT_EQ(fade.Mode(), 3);
    fade.Request(1);
    EXPECT_EQ(fade.Advance(0.01f, 0).index, -1);
    EXPECT_EQ(fade.Mode(), 0);

    // Two of five shown, then the list is rebuilt with one collider: the fade must end.
    fade.Request(2);
    EXPECT_EQ(fade.Advance(0.2f, 5).index, 0);
    EXPECT_EQ(fade.Advance(0.2f, 5).index, 1);
    EXPECT_EQ(fade.Advance(0.01f, 1).index, -1);
    EXPECT_EQ(fade.Mode(), 3);
    // A rebuilt list restarts the fade at its first collider.
    fade.Request(1);
    EXPECT_EQ(fade.Advance(0.2f, 5).index, 0);
    fade.Restart();
    EXPECT_EQ(fade.Advance(0.2f, 5).index, 0);
}

TEST(SliderMath, Volume) {
    EXPECT_EQ(VolumeFromSliderValue(1.0f), 1);
    EXPECT_EQ(VolumeFromSliderValue(0.5f), -1382);
    EXPECT_EQ(VolumeFromSliderValue(0.0f), -13815);
}

TEST(SliderMath, GravityDeadZone) {
    const std::pair<float, float> cases[] = {
        {0.0f, -9.0f}, {1.0f, 9.0f},  {0.4f, -1.8f},  // 0.4 itself has gravity
        {0.41f, 0.0f}, {0.45f, 0.0f}, {0.5f, 0.0f},
        {0.59f, 0.0f}, {0.6f, 1.8f},  // 0.6f lies just above 0.6
        {0.75f, 4.5f},
    };
    for (const auto& [value, factor] : cases)
        EXPECT_NEAR(GravityFactorFromSliderValue(value), factor, 1e-5) << value;
    EXPECT_NEAR(SliderValueFromGravityFactor(9.0f), 1.0f, 1e-6);
    EXPECT_NEAR(SliderValueFromGravityFactor(0.0f), 0.5f, 1e-6);
}

TEST(SliderMath, KnobDrag) {
    struct Case {
        int cursor, centre, dragPoint, offset;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {110, 100, 100, 50, 60},  // moves with the cursor
        {90, 100, 100, 50, 40},
        {100, 100, 100, 50, std::nullopt},  // no movement
        {95, 100, 90, 50, std::nullopt},    // moving right, still left of the centre: waits
        {105, 100, 110, 50, std::nullopt},  // moving left, still right of the centre: waits
        {300, 100, 100, 50, 120},           // stops at the track end
        {-300, 100, 100, 50, 20},           // and at its start
    };
    for (const auto& c : cases)
        EXPECT_EQ(KnobDragOffset(c.cursor, c.centre, c.dragPoint, c.offset, 20, 120), c.expected)
            << c.cursor;
    EXPECT_FLOAT_EQ(SliderValueAt(120, 20, 100), 1.0f);
    EXPECT_FLOAT_EQ(SliderValueAt(20, 20, 0), 0.0f);  // empty track
}

ListView Rows(int n) {
    ListView view;
    for (int i = 0; i < n; ++i) view.rows.push_back({"row" + std::to_string(i), true, false, i, 0});
    return view;
}

TEST(ListModel, ScrollingKeepsTheSelectionVisible) {
    ListView view = Rows(10);
    view.SelectRow(9, 4);
    EXPECT_EQ(view.firstVisible, 6);
    view.SelectRow(0, 4);
    EXPECT_EQ(view.firstVisible, 0);
    view.SelectRow(5, 4);
    EXPECT_EQ(view.firstVisible, 2);
    view.SelectRow(99, 4);  // clamped to the last row
    EXPECT_EQ(view.selected, 9);
    EXPECT_EQ(view.firstVisible, 6);
    EXPECT_FALSE(view.SelectRow(9, 4));

    ListView few = Rows(3);
    few.firstVisible = 2;
    few.EnsureVisible(0, 4);
    EXPECT_EQ(few.firstVisible, 0);
    ListView none;
    none.firstVisible = 3;
    EXPECT_TRUE(none.SelectRow(2, 4) == false || none.selected == -1);
    EXPECT_EQ(none.selected, -1);
}

TEST(ListModel, DisabledRowsAreNotChosenButShown) {
    ListView view = Rows(10);
    view.SelectRow(1, 4);
    view.rows[8].enabled = false;
    view.SelectRow(8, 4);
    EXPECT_EQ(view.selected, 1);
    EXPECT_EQ(view.firstVisible, 5);
    // Following the slider onto a disabled row reports a change once, then nothing.
    ListView other = Rows(10);
    other.rows[8].enabled = false;
    EXPECT_TRUE(other.FollowRow(8, 4));
    EXPECT_EQ(other.firstVisible, 5);
    EXPECT_FALSE(other.FollowRow(8, 4));
    EXPECT_EQ(other.selected, -1);
}

TEST(ListModel, WheelAndOffsets) {
    EXPECT_EQ(RowAfterWheel(5, 240), 3);
    EXPECT_EQ(RowAfterWheel(5, 60), 5);
    EXPECT_EQ(RowAfterWheel(5, -120), 6);
    EXPECT_EQ(RowAfterWheel(-1, -120), 0);
    EXPECT_EQ(RowAtOffset(3, 33, 16), 5);
    // Six rows, five shown: a notch down shows the sixth, no further; partial notches nothing.
    ListView view = Rows(6);
    EXPECT_FALSE(view.ScrollByWheel(60, 5));
    EXPECT_FALSE(view.ScrollByWheel(120, 5));
    EXPECT_TRUE(view.ScrollByWheel(-120, 5));
    EXPECT_EQ(view.firstVisible, 1);
    EXPECT_FALSE(view.ScrollByWheel(-360, 5));
    EXPECT_TRUE(view.ScrollByWheel(240, 5));
    EXPECT_EQ(view.firstVisible, 0);
    ListView few = Rows(3);
    EXPECT_FALSE(few.ScrollByWheel(-120, 5));
}

TEST(ListModel, SortingAndRenumbering) {
    ListView view;
    view.rows = {{"b", true, false, 0, 5},
                 {"B", true, false, 1, 7},
                 {"\xc3\xa9", true, false, 2, 1},
                 {"ba", true, false, 3, 0x100000000ull}};
    view.SortByName();
    EXPECT_EQ(view.rows[0].text, "B");
    EXPECT_EQ(view.rows[1].text, "b");
    EXPECT_EQ(view.rows[2].text, "ba");
    EXPECT_EQ(view.rows[3].text, "\xc3\xa9");  // bytes compare unsigned
    view.SortByDate();
    EXPECT_EQ(view.rows[0].text, "ba");
    EXPECT_EQ(view.rows[3].text, "\xc3\xa9");

    ListView byId = Rows(5);
    byId.rows[3].id = 1;  // rows keep catalogue positions in any order
    byId.rows[1].id = 3;
    byId.selected = 3;
    byId.EraseRecord(2);  // catalogue record 2 is gone
    std::vector<int> ids;
    for (const auto& row : byId.rows) ids.push_back(row.id);
    EXPECT_EQ(ids, (std::vector<int>{0, 2, 1, 3}));
    EXPECT_EQ(byId.selected, 2) << "the selection stays on its row";
    byId.EraseRecord(1);
    EXPECT_EQ(byId.selected, -1) << "the selected row went";
}

}  // namespace
