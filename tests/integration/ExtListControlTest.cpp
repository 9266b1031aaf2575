// The management window's list: folder rows, sorting with header pictures, highlight and
// marker, and real double clicks and drags with the pointer.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/toplevel.h>

#include <utility>
#include <vector>

#include "engine/StringHelpers.h"
#include "engine/ToolkitHost.h"
#include "manager/ExtListControl.h"
#include "tests/support/ManagerTestSupport.h"

namespace {

using namespace std::chrono_literals;
using manager_test::HandleSentEvents;
using manager_test::PumpUntil;
using manager_test::RunXdotool;
using manager_test::ScreenX;
using manager_test::ScreenY;

// Records every callback it receives.
struct Recorder {
    int activations = 0;
    int leftDowns = 0;
    std::vector<std::pair<int, int>> pairs;
    void Activated() { ++activations; }
    void LeftDown() { ++leftDowns; }
    // Serves two kinds of handler: the folder drag test stores (item value, folder id) in the
    // pair, the reorder test stores (old row, new row).
    void Pair(int first, int second) { pairs.emplace_back(first, second); }
};

// Each test gets a new frame with an empty list in it; columns, model and rows are left to the
// test. The pointer tests work on real screen positions, so the frame has to be on screen and laid
// out before the first one is computed.
class ExtListControlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A failed ASSERT in SetUp makes gtest skip the test body, so no test goes on to use a
        // null list.
        ASSERT_TRUE(manager_test::StartToolkitOnce());
        frame.reset(new wxFrame(nullptr, wxID_ANY, "list", wxPoint(0, 0), wxSize(600, 500)));
        // The frame is the list's parent and deletes it with its other children; the raw pointer
        // must not be deleted here, nor used after the frame is gone.
        list = new ExtListControl(frame.get(), 1);
        frame->Show();
        ASSERT_TRUE(PumpUntil([&] { return frame->IsShownOnScreen(); }, 30s));
        ASSERT_TRUE(HandleSentEvents());
    }
    void TearDown() override {
        // Ended as the game ends its windows: at once, nothing left for the toolkit's idle time.
        frame.reset();
        EXPECT_EQ(wxTopLevelWindows.GetCount(), 0u);
        EXPECT_TRUE(HandleSentEvents());
    }

    // Folders "Zeta" (id 0) and "Alpha" (id 3) plus the built-in "Default", sorted by date.
    void FillFolders(int modelKind) {
        // The two columns give the tests their indexes: 0 is the name, 1 the date. The ASSERT at
        // the end leaves only this helper, not the calling test, which goes on after such a
        // failure.
        list->AppendColumn("Name", wxLIST_FORMAT_LEFT, 200);
        list->AppendColumn("Date", wxLIST_FORMAT_LEFT, 150);
        if (modelKind == ExtListControl::kFolderModelWithSound)
            list->AppendColumn("Sound", wxLIST_FORMAT_LEFT, 75);
        list->SetModelKind(modelKind);
        list->SetDragMode(ExtListControl::kMoveToFolder);
        // Sets the header picture only; the rows get their date order from SortItems(1) once all
        // of them have been added.
        list->SetSortIndicator(1);
        list->Reset();
        list->AddFolder(0, L"Zeta");
        list->AddFolder(3, L"Alpha");
        // The first argument is the folder id, -1 being the built-in "Default". The last one is
        // the sound flag, shown as "On" or "Off" by the model with a sound column.
        list->InsertFolderItem(-1, 10, L"wave", UnixTimeToFileTime(3000000), true);
        list->InsertFolderItem(-1, 11, L"bow", UnixTimeToFileTime(1000000), false);
        list->InsertFolderItem(0, 12, L"spin", UnixTimeToFileTime(2000000), false);
        list->InsertFolderItem(3, 13, L"Hop", UnixTimeToFileTime(5000000), true);
        list->SortItems(1);
        ASSERT_TRUE(HandleSentEvents());
    }

    // The item data of all rows from top to bottom, which shows order and folding in one
    // comparison. Items carry their own value, folder rows 1000000 + id + 1: "Default" (-1) gives
    // 1000000, "Zeta" (0) gives 1000001 and "Alpha" (3) gives 1000004.
    std::vector<int> RowValues() {
        std::vector<int> values;
        for (int row = 0; row < list->GetItemCount(); ++row)
            values.push_back(int(list->GetItemData(row)));
        return values;
    }
    // The mask limits the query to the picture. A header without one gives -1, which the sorting
    // test relies on.
    int ColumnImage(int column) {
        wxListItem item;
        item.SetMask(wxLIST_MASK_IMAGE);
        list->GetColumn(column, item);
        return item.GetImage();
    }
    int RowImage(int row) {
        wxListItem item;
        // GetItem takes the row from the id in the item, so it must be set before the call.
        item.SetId(row);
        item.SetMask(wxLIST_MASK_IMAGE);
        list->GetItem(item);
        return item.GetImage();
    }
    // Centre of a row's first cell, in list client coordinates.
    wxPoint RowPoint(int row) {
        wxRect rect;
        list->GetItemRect(row, rect);
        // The x is a fixed 40 pixels into the row. The name column is 200 wide, so the point stays
        // inside it, even for the test that clicks 20 pixels further right.
        return wxPoint(rect.x + 40, rect.y + rect.height / 2);
    }
    std::vector<std::string> At(int row) {
        wxPoint p = RowPoint(row);
        return {ScreenX(list, p.x), ScreenY(list, p.y)};
    }
    bool Drag(int fromRow, int toRow) {
        // Both ends are computed before the pointer moves, so the target is the row's place as it
        // was before the drag changed anything.
        auto from = At(fromRow), to = At(toRow);
        return manager_test::DragWithPointer(from[0], from[1], to[0], to[1]);
    }

    ToolkitHost::TopLevelWindowPtr<wxFrame> frame;
    ExtListControl* list = nullptr;
    Recorder recorder;
};

TEST_F(ExtListControlTest, FolderModelRowsCarryValuesPicturesAndCellTexts) {
    FillFolders(ExtListControl::kFolderModelWithSound);
    // Folders keep their order under a date sort; items are sorted inside each folder.
    EXPECT_EQ(RowValues(), (std::vector<int>{1000000, 11, 10, 1000001, 12, 1000004, 13}));
    EXPECT_EQ(RowImage(0), ExtListControl::kImageFolderOpen);
    EXPECT_EQ(list->GetCellText(1, 0), "bow");
    // The expected text comes from the same formatting helper, so the check holds whatever date
    // format that helper uses.
    EXPECT_EQ(list->GetCellText(1, 1), wxString(FormatFileDate(UnixTimeToFileTime(1000000))));
    EXPECT_EQ(list->GetCellText(1, 2), "Off");
    EXPECT_EQ(list->GetCellText(2, 2), "On");
    EXPECT_EQ(ColumnImage(1), ExtListControl::kImageAscending);
    // Striped rows: odd rows in the light blue.
    EXPECT_EQ(list->GetItemBackgroundColour(1), wxColour(225, 241, 255));
}

TEST_F(ExtListControlTest, ColumnClicksAlternateDirectionAndKeepDefaultFolderFirst) {
    FillFolders(ExtListControl::kFolderModel);
    // Sends the header click straight to the list's handler. ProcessEvent returns after the
    // handlers have run, so rows and header can be checked at once.
    auto clickColumn = [&](int column) {
        wxListEvent event(wxEVT_LIST_COL_CLICK, list->GetId());
        event.m_col = column;
        event.SetEventObject(list);
        list->GetEventHandler()->ProcessEvent(event);
    };
    struct Step {
        int column;
        int headerImage;
        std::vector<int> rows;
    };
    // The steps build on each other and on the ascending date sort from FillFolders. A click on
    // another column starts ascending, a repeated click turns the direction. Name sorts also order
    // the folders, with "Default" kept on top; date sorts leave them as the last name sort had
    // them, so steps 4 and 5 still show "Alpha" before "Zeta". In step 5 "wave" (3000000) comes
    // before "bow" (1000000).
    const std::vector<Step> steps = {
        {0, ExtListControl::kImageAscending, {1000000, 11, 10, 1000004, 13, 1000001, 12}},
        {0, ExtListControl::kImageDescending, {1000000, 10, 11, 1000001, 12, 1000004, 13}},
        {0, ExtListControl::kImageAscending, {1000000, 11, 10, 1000004, 13, 1000001, 12}},
        {1, ExtListControl::kImageAscending, {1000000, 11, 10, 1000004, 13, 1000001, 12}},
        {1, ExtListControl::kImageDescending, {1000000, 10, 11, 1000004, 13, 1000001, 12}},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        clickColumn(steps[i].column);
        EXPECT_EQ(ColumnImage(steps[i].column), steps[i].headerImage) << "click " << i;
        // This model has just columns 0 and 1, so 1 - column is the other one; it must have lost
        // its arrow.
        EXPECT_EQ(ColumnImage(1 - steps[i].column), -1) << "click " << i;
        EXPECT_EQ(RowValues(), steps[i].rows) << "click " << i;
    }
    // With sorting off a click changes neither rows nor header.
    list->SetSortingEnabled(false);
    clickColumn(0);
    EXPECT_EQ(RowValues(), steps.back().rows);
    EXPECT_EQ(ColumnImage(1), ExtListControl::kImageDescending);
}

TEST_F(ExtListControlTest, SortWithoutModelOrdersRowsAndLeavesEqualTextsInPlace) {
    // No model kind is set and the rows are inserted directly, so the list has to sort by the cell
    // texts it holds.
    list->AppendColumn("My Playlist", wxLIST_FORMAT_LEFT, 200);
    const std::vector<std::string> names = {"walk", "Idle", "dance", "Idle", "bow", "Idle"};
    for (size_t i = 0; i < names.size(); ++i) {
        list->InsertItem(long(i), names[i]);
        list->SetItemData(long(i), long(i));
    }
    list->SetSortIndicator(0);
    list->SortItems(0);
    std::vector<std::string> sorted;
    for (int row = 0; row < list->GetItemCount(); ++row)
        sorted.push_back(std::string(list->GetCellText(row, 0).utf8_str()));
    // Upper case sorts before lower case, so "Idle" comes ahead of "bow". The three equal texts
    // cannot be told apart here; the second half checks their order through the row values.
    EXPECT_EQ(sorted, (std::vector<std::string>{"Idle", "Idle", "Idle", "bow", "dance", "walk"}));

    list->DeleteAllItems();
    for (int i = 0; i < 5; ++i) {
        list->InsertItem(i, "same");
        list->SetItemData(i, i);
    }
    list->SortItems(0);
    // Any swap among the five equal rows would show as a value out of sequence.
    EXPECT_EQ(RowValues(), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(ExtListControlTest, HighlightSurvivesRebuildAndMarkerNamesOneRow) {
    FillFolders(ExtListControl::kFolderModel);
    list->HighlightItem(12, true);
    list->MarkItem(10, false);
    const wxColour grey(155, 155, 155);
    EXPECT_EQ(list->GetItemBackgroundColour(list->RowOfValue(12)), grey);
    EXPECT_EQ(RowImage(list->RowOfValue(10)), ExtListControl::kImageMarker);

    list->SortItems(0);
    EXPECT_EQ(list->GetItemBackgroundColour(list->RowOfValue(12)), grey);
    EXPECT_EQ(RowImage(list->RowOfValue(10)), -1) << "a rebuild drops the marker";
    // The rebuild takes away the picture but not the remembered value, which is what lets the
    // marker be put back later.
    EXPECT_EQ(list->MarkedValue(), 10);

    list->MarkItem(13, false);
    // With true as second argument the marker is taken from item 13 and no item value is
    // remembered. The 0 is the id of "Zeta"; no item has that value.
    list->MarkItem(0, true);
    EXPECT_EQ(RowImage(list->RowOfValue(13)), -1);
    EXPECT_EQ(list->MarkedValue(), -1);
    // "spin" (12) starts in "Zeta" (0), so the first move to "Alpha" (3) succeeds and the same
    // call again has nothing to change.
    EXPECT_TRUE(list->MoveItemToFolder(12, 3));
    EXPECT_FALSE(list->MoveItemToFolder(12, 3)) << "already in that folder";
    EXPECT_FALSE(list->MoveItemToFolder(99, 0)) << "no such item";
}

TEST_F(ExtListControlTest, DoubleClicksFoldFoldersRestoreMarkerAndActivateItems) {
    FillFolders(ExtListControl::kFolderModel);
    list->SetActivateHandler([this] { recorder.Activated(); });
    list->SetLeftDownHandler([this] { recorder.LeftDown(); });
    list->MarkItem(13, false);
    auto doubleClick = [&](int row) {
        auto at = At(row);
        return RunXdotool(
            {"mousemove", at[0], at[1], "click", "--repeat", "2", "--delay", "80", "1"});
    };
    // Row 3 is the folder "Zeta" holding "spin".
    ASSERT_TRUE(doubleClick(3));
    EXPECT_EQ(list->SelectedValue(), 1000001);
    // Folding hides "spin", so "Alpha" moves up to row 4 and the marked "Hop" from row 6 to row 5.
    // Unlike the rebuild by SortItems, folding puts the marker picture back.
    EXPECT_EQ(RowValues(), (std::vector<int>{1000000, 11, 10, 1000001, 1000004, 13}));
    EXPECT_EQ(RowImage(3), ExtListControl::kImageFolderClosed);
    EXPECT_EQ(RowImage(5), ExtListControl::kImageMarker);
    // A double click on a folder row only folds it; the activate handler is kept for items, as the
    // click on "bow" below shows.
    EXPECT_EQ(recorder.activations, 0);
    EXPECT_GE(recorder.leftDowns, 1);

    ASSERT_TRUE(doubleClick(1));
    EXPECT_EQ(list->SelectedValue(), 11);
    EXPECT_EQ(recorder.activations, 1);
}

TEST_F(ExtListControlTest, DraggingAnItemOntoAFolderMovesItOnce) {
    FillFolders(ExtListControl::kFolderModel);
    list->SetMovedToFolderHandler([this](int value, int folder) { recorder.Pair(value, folder); });
    // "bow" (row 1) onto the folder "Alpha" (row 5).
    ASSERT_TRUE(Drag(1, 5));
    EXPECT_EQ(recorder.pairs, (std::vector<std::pair<int, int>>{{11, 3}}));
    // The moved item goes to the end of its new folder: "bow" stands after "Hop" although its date
    // is earlier, so a move does not sort again.
    EXPECT_EQ(RowValues(), (std::vector<int>{1000000, 10, 1000001, 12, 1000004, 13, 11}));
    // Onto its own folder, onto an item row: nothing.
    ASSERT_TRUE(Drag(6, 4));
    ASSERT_TRUE(Drag(1, 3));
    EXPECT_EQ(recorder.pairs.size(), 1u);
    EXPECT_EQ(RowValues(), (std::vector<int>{1000000, 10, 1000001, 12, 1000004, 13, 11}));
}

TEST_F(ExtListControlTest, DraggingRowsReordersAndReportsOldAndNewRow) {
    list->AppendColumn("Name", wxLIST_FORMAT_LEFT, 200);
    list->SetDragMode(ExtListControl::kReorderRows);
    list->SetRowsReorderedHandler([this](int from, int to) { recorder.Pair(from, to); });
    for (int i = 0; i < 5; ++i) {
        list->InsertItem(i, wxString::Format("row%d", i));
        // Values start at 100 so that they cannot be mistaken for the row numbers the handler
        // reports.
        list->SetItemData(i, 100 + i);
    }
    ASSERT_TRUE(HandleSentEvents());
    ASSERT_TRUE(Drag(1, 3));
    // The new row is counted with the dragged row already taken out: 101 leaves row 1, 102 and 103
    // move up, and it lands on row 3. The selection follows it.
    EXPECT_EQ(RowValues(), (std::vector<int>{100, 102, 103, 101, 104}));
    EXPECT_EQ(list->GetCellText(3, 0), "row1");
    EXPECT_EQ(list->SelectedRow(), 3);
    ASSERT_TRUE(Drag(3, 1));
    EXPECT_EQ(RowValues(), (std::vector<int>{100, 101, 102, 103, 104}));
    // Dropped on its own row, nothing moves and the handler is not called, so the pairs below hold
    // just the two real moves.
    ASSERT_TRUE(Drag(2, 2));
    EXPECT_EQ(recorder.pairs, (std::vector<std::pair<int, int>>{{1, 3}, {3, 1}}));
    EXPECT_EQ(RowValues(), (std::vector<int>{100, 101, 102, 103, 104}));
}

}  // namespace

namespace {

// The toolkit drops the selection when the rows go, without telling the list: commands
// after a refill or a sort must not act on the row that was selected before.
TEST_F(ExtListControlTest, RefillAndSortForgetTheSelection) {
    FillFolders(ExtListControl::kFolderModel);
    auto at = At(1);
    ASSERT_TRUE(RunXdotool({"mousemove", at[0], at[1], "click", "1"}));
    EXPECT_EQ(list->SelectedValue(), 11);
    list->SortByColumn(0);
    EXPECT_EQ(list->SelectedValue(), -1);
    EXPECT_EQ(list->SelectedRow(), -1);

    ASSERT_TRUE(HandleSentEvents());  // the sorted rows are laid out again
    // A little to the right, so that the two clicks do not make a double click.
    ASSERT_TRUE(
        RunXdotool({"mousemove", std::to_string(std::stoi(at[0]) + 20), at[1], "click", "1"}));
    // Only some selected row is needed here, so that the refill has a selection to forget; -1
    // would mean none.
    EXPECT_GE(list->SelectedValue(), 0);
    list->Reset();
    list->Rebuild();
    EXPECT_EQ(list->SelectedValue(), -1);
    EXPECT_EQ(list->SelectedRow(), -1);
}

}  // namespace
