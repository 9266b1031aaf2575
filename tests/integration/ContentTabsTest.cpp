// The emo page of the management window: its popup menus by row kind, play, default, sound
// flags, adding to playlists and sorting from the menu.
#include <gtest/gtest.h>
#include <wx/menu.h>
#include <wx/toplevel.h>

#include <string>
#include <vector>

#include "characters/AnimationPlaylist.h"
#include "characters/AnimationSegment.h"
#include "characters/SegBehavior.h"
#include "engine/DesktopEngine.h"
#include "engine/ToolkitHost.h"
#include "manager/ExtListControl.h"
#include "manager/HelperWindow.h"
#include "tests/support/CharacterFixture.h"
#include "tests/support/ManagerTestSupport.h"

namespace {

using namespace std::chrono_literals;
using manager_test::HandleSentEvents;
using manager_test::PumpUntil;
using manager_test::ScreenX;
using manager_test::ScreenY;

class ContentTabsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(manager_test::StartToolkitOnce());
        const std::string folder = WriteQuadCharacter();
        fixture = std::make_unique<CharacterFixture>(folder + "Model/Quad.x",
                                                     folder + "XML/Animation.xml");
        ASSERT_TRUE(fixture->ready);
        // The engine owns the character for the test; the fixture takes it back at its end.
        engine.character = std::move(fixture->character);
        window.reset(new HelperWindow);
        window->ShowPage(HelperWindow::kEmosPage);
        window->Show();
        ASSERT_TRUE(PumpUntil([&] { return window->IsShownOnScreen(); }, 5s));
        // The emos as the catalogue lists them: segment index as value, "run" in a folder.
        emos = window->PageList(HelperWindow::kEmosPage);
        emos->Reset();
        emos->AddFolder(4, L"Moves");
        emos->InsertFolderItem(-1, 0, L"idle", 0, true);
        emos->InsertFolderItem(4, 1, L"run", 0, false);
        emos->SortItems(1);
        ASSERT_TRUE(HandleSentEvents());
    }
    void TearDown() override {
        // Ended as the game ends its windows: at once, nothing left for the toolkit's idle time.
        window.reset();
        EXPECT_EQ(wxTopLevelWindows.GetCount(), 0u);
        EXPECT_TRUE(HandleSentEvents());
        fixture->character = std::move(engine.character);
    }
    SegBehavior& behavior() { return *engine.character->behavior; }
    void Select(int row) {
        emos->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        ASSERT_TRUE(HandleSentEvents());
    }
    void Command(int id) {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(window.get());
        window->GetEventHandler()->ProcessEvent(event);
    }
    // Right click on the row (or below the rows for -1); the menu that opened, closed again.
    wxMenu* RightClick(int row) {
        wxRect rect;
        emos->GetItemRect(row < 0 ? emos->GetItemCount() - 1 : row, rect);
        const int y = row < 0 ? rect.y + rect.height * 3 : rect.y + rect.height / 2;
        return manager_test::OpenAndCloseMenu(
            window.get(),
            {"mousemove", ScreenX(emos, rect.x + 30), ScreenY(emos, y), "click", "3"});
    }

    std::unique_ptr<CharacterFixture> fixture;
    DesktopEngine engine{nullptr};
    ToolkitHost::TopLevelWindowPtr<HelperWindow> window;
    ExtListControl* emos = nullptr;
};

TEST_F(ContentTabsTest, RightClickOpensTheMenuOfTheRowKind) {
    // Rows: Default folder, idle, Moves folder, run.
    EXPECT_EQ(RightClick(1), window->ItemMenu(HelperWindow::kEmosPage));
    EXPECT_TRUE(window->ItemMenu(HelperWindow::kEmosPage)->IsChecked(HelperWindow::kEmoSoundItem))
        << "idle's sound";
    EXPECT_EQ(RightClick(2), window->FolderMenu(HelperWindow::kEmosPage));
}

TEST_F(ContentTabsTest, EmoCommandsPlaySetDefaultFlipSoundAndFillPlaylists) {
    Select(3);  // "run"
    Command(HelperWindow::kPlayEmoItem);
    EXPECT_EQ(behavior().pending.segment, behavior().segments[1].get());

    Command(HelperWindow::kSetDefaultEmoItem);
    EXPECT_EQ(behavior().IndexOfDefault(), 1);
    EXPECT_EQ(emos->HighlightedValue(), 1);

    const bool sound = behavior().segments[1]->defaultPlaySound;
    Command(HelperWindow::kEmoSoundItem);
    EXPECT_NE(behavior().segments[1]->defaultPlaySound, sound);
    EXPECT_EQ(emos->GetCellText(3, 2), sound ? "Off" : "On");

    engine.character->AddPlaylist(L"Mix");
    window->RefreshPlaylists();
    Command(HelperWindow::kFirstAddToPlaylistItem + 0);
    Command(HelperWindow::kFirstAddToPlaylistItem + 5);  // no such playlist
    const auto& elements = engine.character->playlists[0]->elements;
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_EQ(elements[0].name, L"run");
    EXPECT_EQ(elements[0].repeatTimes, 1);

    // Sorting from the menu: by name the folders order, "Default" first.
    Command(HelperWindow::kSortEmosByNameItem);
    EXPECT_EQ(emos->IndicatedColumn(), 0);
    EXPECT_EQ(emos->GetCellText(0, 0), "Default");
}

TEST_F(ContentTabsTest, DraggingAnEmoOntoAFolderSetsItsCategory) {
    wxRect from, to;
    emos->GetItemRect(1, from);  // "idle" in "Default"
    emos->GetItemRect(2, to);    // the folder "Moves" (id 4)
    const std::string x = ScreenX(emos, from.x + 30);
    ASSERT_TRUE(manager_test::DragWithPointer(x, ScreenY(emos, from.y + from.height / 2), x,
                                              ScreenY(emos, to.y + to.height / 2)));
    EXPECT_EQ(behavior().segments[0]->category, 4);
    EXPECT_EQ(emos->FolderItems(4).size(), 2u);
}

}  // namespace
