// The management window as the user meets it: hidden when made, the gear page first, page
// buttons switching the lists, closing that only hides, and its toolbar and menus.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/toplevel.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/ToolkitHost.h"
#include "manager/ExtListControl.h"
#include "manager/HelperWindow.h"
#include "tests/support/ManagerTestSupport.h"

namespace {

using namespace std::chrono_literals;
using manager_test::HandleSentEvents;
using manager_test::PumpUntil;
using manager_test::RunXdotool;
using manager_test::ScreenX;
using manager_test::ScreenY;

// Drives a real HelperWindow on the X display. Each test gets a new window from SetUp, still
// hidden, and TearDown destroys it, so no page choice carries over from one test to the next.
// Tests that need the pointer call ShowAndWait first, then click through xdotool at screen
// positions and read the result back from the window. The page number ties the checks together: it
// indexes the buttons, the lists and the vectors that ShownLists and EnabledButtons return.
class HelperWindowTest : public ::testing::Test {
  protected:
    // A fatal failure here makes gtest skip the test body, though TearDown still runs. The toolkit
    // has to be running before the window is made.
    void SetUp() override {
        ASSERT_TRUE(manager_test::StartToolkitOnce());
        window.reset(new HelperWindow);
        ASSERT_TRUE(HandleSentEvents());
    }
    void TearDown() override {
        // Ended as the game ends its windows: at once, nothing left for the toolkit's idle time.
        window.reset();
        // wxWidgets keeps its top-level windows in this list, so a window merely queued for later
        // deletion would still be counted here.
        EXPECT_EQ(wxTopLevelWindows.GetCount(), 0u);
        EXPECT_TRUE(HandleSentEvents());
    }
    void ShowAndWait() {
        window->Show();
        ASSERT_TRUE(PumpUntil([&] { return window->IsShownOnScreen(); }, 30s));
        // Mapped by the server and laid out: clicks land where the buttons are.
        ASSERT_TRUE(HandleSentEvents());
    }
    // Aims at the middle of the button, so the window must already be on screen. The tests read
    // the page straight after a true result, with no event handling of their own in between.
    bool ClickButton(int page) {
        wxButton* button = window->PageButton(page);
        const wxSize size = button->GetClientSize();
        return RunXdotool(
            {"mousemove", ScreenX(button, size.x / 2), ScreenY(button, size.y / 2), "click", "1"});
    }
    // Position in the result is the page number: 0 colliders, 1 gear, 2 emos, 3 playlist items.
    // IsShown reads the list's own flag, so the answer doesn't depend on the frame being visible.
    std::vector<bool> ShownLists() {
        std::vector<bool> shown;
        for (int page = 0; page < HelperWindow::kPageCount; ++page)
            shown.push_back(window->PageList(page)->IsShown());
        return shown;
    }
    std::vector<bool> EnabledButtons() {
        std::vector<bool> enabled;
        for (int page = 0; page < HelperWindow::kPageCount; ++page)
            enabled.push_back(window->PageButton(page)->IsEnabled());
        return enabled;
    }

    ToolkitHost::TopLevelWindowPtr<HelperWindow> window;
};

TEST_F(HelperWindowTest, StartsHiddenCentredOnTheGearPage) {
    EXPECT_FALSE(window->IsShown());
    EXPECT_EQ(window->GetTitle(), "Micro-Amalgamizer");
    ShowAndWait();
    EXPECT_EQ(window->GetSize(), wxSize(700, 600));
    const wxRect screen = wxDisplay(0u).GetGeometry();
    const wxRect frame = window->GetRect();
    // Compares centres rather than corners, with slack for where the frame ends up: 20 pixels
    // across, 40 down.
    EXPECT_NEAR(frame.x + frame.width / 2, screen.width / 2, 20);
    EXPECT_NEAR(frame.y + frame.height / 2, screen.height / 2, 40);
    EXPECT_EQ(window->CurrentPage(), HelperWindow::kGearPage);
    EXPECT_EQ(ShownLists(), (std::vector<bool>{false, true, false, false}));
    // The one false entry sits at the same index as the one true entry above: the shown page's
    // button is disabled.
    EXPECT_EQ(EnabledButtons(), (std::vector<bool>{true, false, true, true}));
    EXPECT_GE(window->PlaylistsList()->GetSize().x, 140);

    // Asks for less than the smallest allowed size; the window must come back to at least 300 by
    // 300, which may take some event handling.
    window->SetSize(100, 100);
    EXPECT_TRUE(
        PumpUntil([&] { return window->GetSize().x >= 300 && window->GetSize().y >= 300; }, 30s))
        << window->GetSize().x << "x" << window->GetSize().y;
}

TEST_F(HelperWindowTest, PageButtonsSwitchListsAndDisableTheShownPagesButton) {
    ShowAndWait();
    struct Step {
        int button;
        std::vector<bool> shown, enabled;
    };
    // Order matters: a disabled button takes no click, so each step goes to a page whose button
    // the step before left enabled. Ending on gear proves that its button, disabled at the start,
    // works again.
    const std::vector<Step> steps = {
        {HelperWindow::kCollidersPage, {true, false, false, false}, {false, true, true, true}},
        {HelperWindow::kEmosPage, {false, false, true, false}, {true, true, false, true}},
        {HelperWindow::kGearPage, {false, true, false, false}, {true, false, true, true}},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(ClickButton(step.button));
        EXPECT_EQ(window->CurrentPage(), step.button);
        EXPECT_EQ(ShownLists(), step.shown) << "button " << step.button;
        EXPECT_EQ(EnabledButtons(), step.enabled) << "button " << step.button;
    }
    // The playlist items page leaves all three content buttons enabled.
    window->ShowPage(HelperWindow::kPlaylistItemsPage);
    EXPECT_EQ(EnabledButtons(), (std::vector<bool>{true, true, true, true}));
    // Leaves the playlist items page by a click, so list 3 must be hidden as list 0 appears.
    ASSERT_TRUE(ClickButton(HelperWindow::kCollidersPage));
    EXPECT_EQ(ShownLists(), (std::vector<bool>{true, false, false, false}));
}

TEST_F(HelperWindowTest, ClosingOnlyHidesAndKeepsThePage) {
    ShowAndWait();
    // Emos is not the starting page, so a window that fell back to gear on reopening would be
    // caught below.
    ASSERT_TRUE(ClickButton(HelperWindow::kEmosPage));
    window->Close();
    ASSERT_TRUE(HandleSentEvents());
    EXPECT_FALSE(window->IsShown());
    ShowAndWait();
    EXPECT_EQ(window->CurrentPage(), HelperWindow::kEmosPage);
    EXPECT_TRUE(window->PageList(HelperWindow::kEmosPage)->IsShown());
}

TEST_F(HelperWindowTest, PlaylistsButtonPopsUpItsMenuWithoutChangingThePage) {
    ShowAndWait();
    wxButton* button = window->PageButton(HelperWindow::kPlaylistItemsPage);
    const wxSize size = button->GetClientSize();
    // Compares menu pointers: the button must open the very menu object that PlaylistsAreaMenu
    // returns, not one with equal entries.
    EXPECT_EQ(
        manager_test::OpenAndCloseMenu(window.get(), {"mousemove", ScreenX(button, size.x / 2),
                                                      ScreenY(button, size.y / 2), "click", "1"}),
        window->PlaylistsAreaMenu());
    EXPECT_EQ(window->CurrentPage(), HelperWindow::kGearPage);
}

TEST_F(HelperWindowTest, ToolbarStatusLineAndMenusCarryTheirCommands) {
    wxToolBar* toolBar = window->GetToolBar();
    ASSERT_NE(toolBar, nullptr);
    const std::vector<std::pair<int, wxItemKind>> tools = {{55, wxITEM_NORMAL}, {59, wxITEM_NORMAL},
                                                           {60, wxITEM_NORMAL}, {69, wxITEM_CHECK},
                                                           {67, wxITEM_CHECK},  {68, wxITEM_CHECK}};
    // The assertion on the tool stops the test before a missing one is dereferenced; the streamed
    // id tells which entry failed.
    for (const auto& [id, kind] : tools) {
        const wxToolBarToolBase* tool = toolBar->FindById(id);
        ASSERT_NE(tool, nullptr) << id;
        EXPECT_EQ(tool->GetKind(), kind) << id;
        EXPECT_TRUE(tool->GetNormalBitmap().IsOk()) << id;
    }
    EXPECT_EQ(toolBar->FindById(67)->GetShortHelp(), "Play");
    EXPECT_EQ(window->GetStatusBar()->GetFieldsCount(), 3);

    // Flattens a menu into id and label pairs in display order. Separators are given id 0, and
    // labels keep the "&" that marks the keyboard mnemonic.
    auto labels = [](wxMenu* menu) {
        std::vector<std::pair<int, std::string>> entries;
        for (wxMenuItem* item : menu->GetMenuItems())
            entries.emplace_back(item->IsSeparator() ? 0 : item->GetId(),
                                 std::string(item->GetItemLabel().utf8_str()));
        return entries;
    };
    using Entries = std::vector<std::pair<int, std::string>>;
    EXPECT_EQ(
        labels(window->FolderMenu(0)),
        (Entries{{28, "New &Folder"}, {29, "&Rename Folder"}, {0, ""}, {30, "&Delete Folder"}}));
    EXPECT_EQ(labels(window->AreaMenu(1)), (Entries{{36, "New &Folder"}}));
    EXPECT_EQ(window->AreaMenu(3), nullptr);
    EXPECT_EQ(window->FolderMenu(3), nullptr);
    // Ids 55 and 59 are also the first two toolbar tools, so menu and toolbar send the same
    // commands.
    EXPECT_EQ(labels(window->PlaylistsAreaMenu()),
              (Entries{{55, "&New Playlist"}, {59, "&Import Playlist"}}));
    wxMenu* emos = window->ItemMenu(2);
    EXPECT_TRUE(emos->FindItem(HelperWindow::kEmoSoundItem)->IsCheckable());
    EXPECT_EQ(emos->FindItem(HelperWindow::kEmoSoundItem)->GetHelp(),
              "Enable/disable sound for animation");
    // FindItem searches submenus too and stores the menu that holds the item, which gives the test
    // the submenu to list.
    wxMenu* submenu = nullptr;
    ASSERT_NE(emos->FindItem(HelperWindow::kNewPlaylistFromEmoItem, &submenu), nullptr);
    EXPECT_EQ(labels(submenu), (Entries{{43, "&New Playlist"}}));
    // Separators count as items, and a submenu counts as one whatever it holds.
    EXPECT_EQ(window->ItemMenu(3)->GetMenuItemCount(), 9u);
    EXPECT_EQ(window->PlaylistMenu()->GetMenuItemCount(), 11u);
}

}  // namespace
