// The management window's playlists: the list, the items page with its missing entries and
// dragging, the toolbar's play and stop states, creating and deleting playlists.
#include <gtest/gtest.h>
#include <wx/menu.h>
#include <wx/toolbar.h>
#include <wx/toplevel.h>

#include <string>
#include <vector>

#include "characters/AnimationPlaylist.h"
#include "characters/SegBehavior.h"
#include "engine/DesktopEngine.h"
#include "engine/ToolkitHost.h"
#include "manager/ExtListControl.h"
#include "manager/HelperWindow.h"
#include "tests/support/CharacterFixture.h"
#include "tests/support/ManagerTestSupport.h"
#include "tests/support/XvfbSession.h"

namespace {

using namespace std::chrono_literals;
using manager_test::HandleSentEvents;
using manager_test::PumpUntil;
using manager_test::RunXdotool;
using manager_test::ScreenX;
using manager_test::ScreenY;

// Reads one column from the top row down, so comparing the result with a literal list checks the
// row order as well as the text.
std::vector<std::string> Texts(ExtListControl* list, int column) {
    std::vector<std::string> texts;
    for (int row = 0; row < list->GetItemCount(); ++row)
        texts.push_back(std::string(list->GetCellText(row, column).utf8_str()));
    return texts;
}

// Runs a real HelperWindow over an engine that holds a character built from files. Pointer actions
// go through xdotool at screen positions, while tool and menu commands are handed straight to the
// event handlers. Tests start with no playlists unless they call AddPlaylists.
class PlaylistsTabTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(manager_test::StartToolkitOnce());
        folder = WriteQuadCharacter();
        fixture = std::make_unique<CharacterFixture>(folder + "Model/Quad.x",
                                                     folder + "XML/Animation.xml");
        ASSERT_TRUE(fixture->ready);
        // The engine owns the character for the test; the fixture takes it back at its end.
        engine.character = std::move(fixture->character);
        window.reset(new HelperWindow);
        window->Show();
        // Row clicks need real screen positions, so the window must be on screen before a test
        // body starts. The wait gives up after 30 seconds and fails the setup.
        ASSERT_TRUE(PumpUntil([&] { return window->IsShownOnScreen(); }, 30s));
        ASSERT_TRUE(HandleSentEvents());
    }
    void TearDown() override {
        // Ended as the game ends its windows: at once, nothing left for the toolkit's idle time.
        window.reset();
        // A window left over here would still be around for the next test, so the count must be
        // zero as soon as the pointer is reset.
        EXPECT_EQ(wxTopLevelWindows.GetCount(), 0u);
        EXPECT_TRUE(HandleSentEvents());
        // Handed back last, after the window is gone and its pending events are handled, so the
        // engine still has its character while the window is torn down.
        fixture->character = std::move(engine.character);
    }
    Character& character() { return *engine.character; }
    // "Mix": idle, a missing emo, run.  "Calm": idle.
    void AddPlaylists() {
        // "Mix" is added before "Calm" on purpose useful for order checks: the list shows them the
        // other way round.
        AnimationPlaylist* mix = character().AddPlaylist(L"Mix");
        mix->AddElement(PlaylistElement(L"idle", L"", 1, true, false, false));
        mix->AddElement(PlaylistElement(L"wave", L"Gone Pack", 2, false, false, true));
        mix->AddElement(PlaylistElement(L"run", L"", 3, true, false, false));
        character().AddPlaylist(L"Calm")->AddElement(
            PlaylistElement(L"idle", L"", 1, true, false, false));
        // The playlists were added directly to the character, so the window has to be told to
        // rebuild its list.
        window->RefreshPlaylists();
        ASSERT_TRUE(HandleSentEvents());
    }
    // Gives the screen position of a point in the row as strings for xdotool: 30 pixels in from
    // the left edge and halfway down. A row at y 40 with height 20 is hit at y 50, before
    // conversion to screen coordinates.
    std::vector<std::string> At(ExtListControl* list, int row) {
        wxRect rect;
        list->GetItemRect(row, rect);
        return {ScreenX(list, rect.x + 30), ScreenY(list, rect.y + rect.height / 2)};
    }
    bool ClickRow(ExtListControl* list, int row) {
        auto at = At(list, row);
        return RunXdotool({"mousemove", at[0], at[1], "click", "1"});
    }
    // A tool press as the toolbar delivers it: a check tool flips, then its command goes out.
    // (The toolkit cannot tell where a tool sits on this platform, so no pointer click.)
    bool ClickTool(int id) {
        wxToolBar* toolBar = window->GetToolBar();
        const wxToolBarToolBase* tool = toolBar->FindById(id);
        // A missing or disabled tool gives false, so ASSERT_TRUE(ClickTool(...)) also proves that
        // the tool was enabled.
        if (tool == nullptr || !tool->IsEnabled()) return false;
        // ToggleTool changes the state without sending an event, so the command is sent by hand
        // below. The flip must come first, because the event carries the new state.
        if (tool->CanBeToggled()) toolBar->ToggleTool(id, !tool->IsToggled());
        wxCommandEvent event(wxEVT_TOOL, id);
        event.SetEventObject(toolBar);
        event.SetInt(tool->IsToggled());
        toolBar->GetEventHandler()->ProcessEvent(event);
        return HandleSentEvents();
    }
    // ProcessEvent runs the handler before it returns, so callers can check the outcome on the
    // next line without pumping events.
    void Command(int id) {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(window.get());
        window->GetEventHandler()->ProcessEvent(event);
    }
    // Ids identify the elements themselves, so a reorder can be checked in the playlist
    // independently of the texts on screen.
    std::vector<int> ElementIds(int playlist) {
        std::vector<int> ids;
        for (const PlaylistElement& element : character().playlists[playlist]->elements)
            ids.push_back(element.id);
        return ids;
    }

    std::string folder;
    std::unique_ptr<CharacterFixture> fixture;
    // Declared before the window, so the engine is destroyed after it even if the window is still
    // set at that point.
    DesktopEngine engine{nullptr};
    ToolkitHost::TopLevelWindowPtr<HelperWindow> window;
};

TEST_F(PlaylistsTabTest, ListAndSubmenuFollowTheCharactersPlaylists) {
    window->RefreshPlaylists();
    EXPECT_FALSE(window->GetToolBar()->GetToolEnabled(HelperWindow::kPlayPlaylistTool));
    AddPlaylists();
    ExtListControl* list = window->PlaylistsList();
    EXPECT_EQ(Texts(list, 0), (std::vector<std::string>{"Calm", "Mix"}));
    EXPECT_TRUE(window->GetToolBar()->GetToolEnabled(HelperWindow::kPlayPlaylistTool));
    wxMenu* submenu = nullptr;
    window->ItemMenu(HelperWindow::kEmosPage)
        ->FindItem(HelperWindow::kNewPlaylistFromEmoItem, &submenu);
    ASSERT_NE(submenu, nullptr);
    ASSERT_EQ(submenu->GetMenuItemCount(), 4u);
    // Offset 1 is "Mix", the same place it has in the sorted list, although it was added first.
    EXPECT_EQ(submenu->FindItem(HelperWindow::kFirstAddToPlaylistItem + 1)->GetItemLabel(), "Mix");
}

TEST_F(PlaylistsTabTest, ClickingAPlaylistShowsItsItemsWithMissingOnesGrey) {
    AddPlaylists();
    // The position in the character's vector is looked up, not assumed. It may differ from the
    // list row, which is why RowOfValue translates it for the click.
    const int mixIndex = character().playlists[0]->name == L"Mix" ? 0 : 1;
    ExtListControl* list = window->PlaylistsList();
    ASSERT_TRUE(ClickRow(list, list->RowOfValue(mixIndex)));
    EXPECT_EQ(window->CurrentPage(), HelperWindow::kPlaylistItemsPage);
    EXPECT_EQ(window->ShownPlaylist(), mixIndex);
    ExtListControl* items = window->PageList(HelperWindow::kPlaylistItemsPage);
    EXPECT_TRUE(items->IsShown());
    EXPECT_EQ(Texts(items, 0), (std::vector<std::string>{"idle", "wave", "run"}));
    EXPECT_EQ(Texts(items, 1), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(Texts(items, 2), (std::vector<std::string>{"On", "Off", "On"}));
    const wxColour grey(155, 155, 155);
    // Row 1 is "wave", whose pack "Gone Pack" is missing. Row 2 is checked as well, to show that
    // the grey is not applied to every row.
    EXPECT_EQ(items->GetItemBackgroundColour(1), grey);
    EXPECT_NE(items->GetItemBackgroundColour(2), grey);

    // Dragging the first element onto the third moves it in the playlist too.
    const std::vector<int> before = ElementIds(mixIndex);
    auto from = At(items, 0), to = At(items, 2);
    ASSERT_TRUE(manager_test::DragWithPointer(from[0], from[1], to[0], to[1]));
    EXPECT_EQ(ElementIds(mixIndex), (std::vector<int>{before[1], before[2], before[0]}));
    EXPECT_EQ(Texts(items, 0), (std::vector<std::string>{"wave", "run", "idle"}));

    // "Sound" flips the selected element and its column.
    items->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    // The selection has to reach the window before the command, which acts on the selected
    // element.
    ASSERT_TRUE(HandleSentEvents());
    Command(HelperWindow::kElementSoundItem);
    // After the drag, row 1 is "run", which started with sound on, so one flip turns it off in
    // both the playlist and the column.
    EXPECT_FALSE(character().playlists[mixIndex]->elements[1].playSound);
    EXPECT_EQ(items->GetCellText(1, 2), "Off");
}

TEST_F(PlaylistsTabTest, PlayAndStopToolsFollowTheSelection) {
    AddPlaylists();
    wxToolBar* toolBar = window->GetToolBar();
    ASSERT_TRUE(ClickTool(HelperWindow::kPlayPlaylistTool));
    // ClickTool has already flipped the tool on. With no playlist selected nothing can play, so
    // the handler must have set it back.
    EXPECT_FALSE(toolBar->GetToolState(HelperWindow::kPlayPlaylistTool));
    EXPECT_EQ(character().GetCurrentPlaylistIndex(), -1);

    ExtListControl* list = window->PlaylistsList();
    ASSERT_TRUE(ClickRow(list, 0));
    // The selected value is the playlist's index in the character, not its row, so it can be
    // compared with GetCurrentPlaylistIndex.
    const int selected = list->SelectedValue();
    ASSERT_GE(selected, 0);
    ASSERT_TRUE(ClickTool(HelperWindow::kPlayPlaylistTool));
    EXPECT_EQ(character().GetCurrentPlaylistIndex(), selected);
    // Play and stop behave as a pair: starting a playlist presses one and releases the other, and
    // stopping reverses both.
    EXPECT_TRUE(toolBar->GetToolState(HelperWindow::kPlayPlaylistTool));
    EXPECT_FALSE(toolBar->GetToolState(HelperWindow::kStopPlaylistTool));
    EXPECT_EQ(list->HighlightedValue(), selected);

    ASSERT_TRUE(ClickTool(HelperWindow::kStopPlaylistTool));
    EXPECT_EQ(character().GetCurrentPlaylistIndex(), -1);
    EXPECT_TRUE(toolBar->GetToolState(HelperWindow::kStopPlaylistTool));
    EXPECT_FALSE(toolBar->GetToolState(HelperWindow::kPlayPlaylistTool));
    EXPECT_EQ(list->HighlightedValue(), -1);
}

TEST_F(PlaylistsTabTest, CreatePlaylistToolAddsOneAndDeletingTheLastShowsEmos) {
    window->RefreshPlaylists();
    wxToolBar* toolBar = window->GetToolBar();
    // The dialog opens with "Default"; Return accepts it.
    ChildProcess keys(manager_test::PressInDialogCommand("Create playlist", "Return"), {});
    ASSERT_TRUE(ClickTool(HelperWindow::kCreatePlaylistTool));
    EXPECT_EQ(keys.Wait(10000), 0);
    ASSERT_EQ(character().playlists.size(), 1u);
    EXPECT_EQ(character().playlists[0]->name, L"Default");
    EXPECT_EQ(Texts(window->PlaylistsList(), 0), (std::vector<std::string>{"Default"}));

    // Opens the items page first, so the delete below removes the playlist that is being shown.
    ASSERT_TRUE(ClickRow(window->PlaylistsList(), 0));
    EXPECT_EQ(window->CurrentPage(), HelperWindow::kPlaylistItemsPage);
    Command(HelperWindow::kDeletePlaylistItem);
    EXPECT_TRUE(character().playlists.empty());
    // With no playlist left, the shown index falls back to -1, the page returns to the emos and
    // the play tool is disabled again.
    EXPECT_EQ(window->ShownPlaylist(), -1);
    EXPECT_EQ(window->CurrentPage(), HelperWindow::kEmosPage);
    EXPECT_FALSE(toolBar->GetToolEnabled(HelperWindow::kPlayPlaylistTool));
}

}  // namespace
