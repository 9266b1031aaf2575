/*
 * Builds the management window and switches it between four lists that share one sizer.
 * currentPage links the lists with their buttons: ShowPage changes it and UpdatePageButtons brings
 * the buttons and the layout into line. The lists report activation, clicks and drops through
 * handlers set while they are built. The character's behaviour reports started animations through
 * a listener that lasts from the constructor to the destructor. Closing and fading both hide the
 * frame, and hiddenByFade tells the two apart.
 */
#include "manager/HelperWindow.h"

#include <wx/button.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>

#include "characters/Character.h"
#include "characters/SegBehavior.h"
#include "engine/DesktopEngine.h"
#include "engine/EngineLock.h"
#include "interface/GdiComponents.h"
#include "interface/GdiWindow.h"
#include "manager/ExtListControl.h"

namespace {

struct ColumnSpec {
    const char* title;
    int width;
};

// Columns get the numbers 0, 1, 2 in the order given, which SetSortIndicator and the other column
// calls rely on.
void AddColumns(ExtListControl* list, std::initializer_list<ColumnSpec> columns) {
    int index = 0;
    for (const ColumnSpec& column : columns) {
        list->InsertColumn(index, column.title, wxLIST_FORMAT_LEFT, wxLIST_AUTOSIZE);
        list->SetColumnWidth(index, column.width);
        list->SetTextSortColumn(index);
        ++index;
    }
}

}  // namespace

// The order of the steps matters: BuildLists creates contentPanel, which the frame's sizer takes
// next, and UpdatePageButtons needs both the page buttons and that panel.
HelperWindow::HelperWindow()
    : wxFrame(nullptr, wxID_ANY, "Micro-Amalgamizer", wxPoint(50, 50), wxSize(700, 600),
              wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxSTAY_ON_TOP |
                  wxCLIP_CHILDREN | wxFRAME_NO_TASKBAR,
              "frame") {
    BuildToolBar();
    SetStatusBar(new wxStatusBar(this, wxID_ANY, wxSTB_DEFAULT_STYLE, "status_line"));
    GetStatusBar()->SetFieldsCount(3);
    BuildIcon();

    auto* frameSizer = new wxBoxSizer(wxHORIZONTAL);
    auto* leftSizer = new wxBoxSizer(wxVERTICAL);
    leftSizer->SetMinSize(150, 200);
    auto* leftPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                  wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
    leftPanel->SetSizer(leftSizer);

    struct ButtonSpec {
        int id;
        const char* label;
        int page;  // -1: not a page button
    };
    const ButtonSpec buttons[] = {{kAuthoringToolButton, "Assemblix", -1},
                                  {kGearButton, "My Gear", kGearPage},
                                  {kCollidersButton, "Colliders", kCollidersPage},
                                  {kEmosButton, "My EMOs", kEmosPage},
                                  {kPlaylistsButton, "Playlists", kPlaylistItemsPage}};
    for (const ButtonSpec& spec : buttons) {
        auto* button = new wxButton(leftPanel, spec.id, spec.label, wxDefaultPosition,
                                    wxDefaultSize, 0, wxDefaultValidator, "button");
        leftSizer->Add(button, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 5);
        // Assemblix has page -1 and gets no slot; storing it would write before the start of the
        // array.
        if (spec.page >= 0) pageButtons[spec.page] = button;
    }

    // Called after the buttons are added, so that the playlists list comes below them in the left
    // column and takes the height that remains.
    BuildLists(leftPanel, leftSizer);
    frameSizer->Add(leftPanel, 0, wxEXPAND, 0);
    frameSizer->Add(contentPanel, 1, wxEXPAND, 0);
    SetAutoLayout(true);
    SetMinSize(wxSize(300, 300));
    SetSizer(frameSizer);
    Layout();

    BuildMenus();
    InstallAnimationStartedCallback();
    UpdatePageButtons();
    Centre(wxBOTH);
}

HelperWindow::~HelperWindow() {
    // The character outlives this window: its behaviour must not call into it once it is gone.
    const DesktopEngine* engine = DesktopEngine::instance;
    if (engine != nullptr && engine->character != nullptr && engine->character->behavior)
        engine->character->behavior->StopListeningForAnimationStarts(animationStartListener);
    // Popup menus belong to no menu bar, so the window frees them itself. A slot that was never
    // filled is null, and deleting null does nothing.
    for (auto* menus : {&itemMenus, &areaMenus, &folderMenus})
        for (wxMenu* menu : *menus) delete menu;
    delete playlistsAreaMenu;
    delete playlistMenu;
}

// The listener captures this, so its id is kept for the destructor to take it back. Without a
// character or behaviour the id stays 0 and no starts are reported.
void HelperWindow::InstallAnimationStartedCallback() {
    const DesktopEngine* engine = DesktopEngine::instance;
    if (engine == nullptr || engine->character == nullptr || !engine->character->behavior) return;
    animationStartListener = engine->character->behavior->ListenForAnimationStarts(
        [this](const SegmentRequest& started) { OnAnimationStarted(&started); });
}

void HelperWindow::BuildIcon() {
    const DesktopEngine* engine = DesktopEngine::instance;
    if (engine == nullptr || engine->launcherResources == nullptr) return;
    const IconImage* icon = engine->launcherResources->IconForSize(32);
    if (icon == nullptr || icon->size <= 0) return;
    wxImage image(icon->size, icon->size);
    // The alpha channel has to exist before SetAlpha can write single pixels.
    image.InitAlpha();
    for (int y = 0; y < icon->size; ++y) {
        for (int x = 0; x < icon->size; ++x) {
            // A pixel holds alpha, red, green and blue from the top byte down: 0x80FF4000 gives
            // alpha 128, red 255, green 64 and blue 0. The cast makes the row offset a size_t
            // before the multiplication.
            const std::uint32_t argb = icon->pixels[std::size_t(y) * icon->size + x];
            image.SetRGB(x, y, (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
            image.SetAlpha(x, y, (argb >> 24) & 0xFF);
        }
    }
    // The icon found for 32 may have another size, so it is brought to 32 x 32 here.
    if (icon->size != 32) image.Rescale(32, 32, wxIMAGE_QUALITY_HIGH);
    wxIcon frameIcon;
    frameIcon.CopyFromBitmap(wxBitmap(image));
    SetIcon(frameIcon);
}

void HelperWindow::BuildLists(wxPanel* leftPanel, wxSizer* leftSizer) {
    playlistsList = new ExtListControl(leftPanel, kPlaylistsList);
    AddColumns(playlistsList, {{"My Playlist", 200}});
    playlistsList->SetSortIndicator(0);
    playlistsList->SetActivateHandler([this] { PlaylistActivated(); });
    playlistsList->SetLeftDownHandler([this] { PlaylistClicked(); });
    leftSizer->Add(playlistsList, 1, wxEXPAND | wxALL, 5);

    contentPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                               wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
    auto* contentSizer = new wxBoxSizer(wxHORIZONTAL);
    contentPanel->SetSizer(contentSizer);
    for (int page = 0; page < kPageCount; ++page) {
        // The page number doubles as the list's window id, so ids 0 to 3 are taken by the lists.
        auto* list = new ExtListControl(contentPanel, page);
        switch (page) {
            case kCollidersPage:
            case kGearPage:
                AddColumns(list, {{"Name", 200}, {"Date", 150}});
                break;
            case kEmosPage:
                AddColumns(list, {{"Name", 200}, {"Date", 150}, {"Sound", 75}});
                break;
            default:
                AddColumns(list, {{"Name", 200}, {"Loop", 150}, {"Sound", 75}});
                break;
        }
        if (page == kPlaylistItemsPage) {
            list->SetActivateHandler([this] { ItemActivated(); });
            list->SetRowsReorderedHandler(
                [this](int fromRow, int toRow) { OnItemDragged(fromRow, toRow); });
            // Row order has a meaning on this page and is set by dragging; a sort on a column
            // click would scramble it.
            list->SetSortingEnabled(false);
            list->SetDragMode(ExtListControl::kReorderRows);
        } else {
            list->SetSortIndicator(1);
            list->SetDragMode(ExtListControl::kMoveToFolder);
            // page is captured by value because the handler runs long after this loop has ended.
            list->SetActivateHandler([this, page] {
                if (page == kCollidersPage)
                    OnColliderActivated();
                else if (page == kGearPage)
                    GearActivated();
                else
                    AnimationActivated();
            });
            list->SetMovedToFolderHandler([this, page](int value, int folderId) {
                OnItemMovedToFolder(page, value, folderId);
            });
            list->SetModelKind(page == kEmosPage ? ExtListControl::kFolderModelWithSound
                                                 : ExtListControl::kFolderModel);
        }
        // A sizer gives hidden windows no room, so the four lists can share it and the shown one
        // fills the panel.
        if (page != currentPage) list->Hide();
        contentSizer->Add(list, 1, wxEXPAND | wxRIGHT | wxTOP | wxBOTTOM, 5);
        pageLists[page] = list;
    }
}

// A number outside 0 to 3 is ignored. The old list is hidden before the new one is shown, so
// asking for the current page leaves it visible; the other way round would hide it.
void HelperWindow::ShowPage(int page) {
    if (page < 0 || page >= kPageCount) return;
    pageLists[currentPage]->Hide();
    pageLists[page]->Show();
    currentPage = page;
    UpdatePageButtons();
}

void HelperWindow::UpdatePageButtons() {
    // Just the three catalogue pages are covered. The Playlists button opens a menu, so it stays
    // enabled, and with page 3 shown all three others are enabled too.
    for (int page = kCollidersPage; page <= kEmosPage; ++page) {
        const bool shown = page == currentPage;
        if (shown && pageButtons[page]->IsEnabled()) pageButtons[page]->Disable();
        if (!shown && !pageButtons[page]->IsEnabled()) pageButtons[page]->Enable();
    }
    // A list that was hidden has had no place in the layout, so it gets its size here.
    contentPanel->Layout();
}

void HelperWindow::OnShowColliders(wxCommandEvent&) { ShowPage(kCollidersPage); }
void HelperWindow::OnShowGear(wxCommandEvent&) { ShowPage(kGearPage); }
void HelperWindow::OnShowAnimations(wxCommandEvent&) { ShowPage(kEmosPage); }

void HelperWindow::OnPlaylistsButton(wxCommandEvent&) {
    wxButton* button = pageButtons[kPlaylistItemsPage];
    // The mouse position is in screen coordinates, while PopupMenu expects those of the button.
    button->PopupMenu(playlistsAreaMenu, button->ScreenToClient(wxGetMousePosition()));
}

void HelperWindow::OnClose(wxCloseEvent&) {
    // Closing only hides: the window lives as long as the engine run.
    Hide();
    // Taken after hiding and held until the function returns, so it covers both the lookup of the
    // interface and the showing of its main window.
    EngineLockGuard lock(EngineLock());
    GdiComponents* gdi = GdiComponents::instance;
    if (gdi != nullptr && gdi->MainWindow() != nullptr) gdi->MainWindow()->Show();
}

// hiddenByFade is set only if the window was on screen when alpha reached 0. A window the user had
// closed before the fade therefore stays closed when alpha rises again, while one hidden here
// returns at the first value above 0.
void HelperWindow::FollowFade(unsigned char alpha) {
    SetTransparent(alpha);
    if (alpha == 0 && IsShown()) {
        Hide();
        hiddenByFade = true;
    } else if (alpha > 0 && hiddenByFade) {
        hiddenByFade = false;
        Show(true);
    }
}

void HelperWindow::OnUserEvent(wxCommandEvent& event) {
    // Only the low byte counts, so 0x1FF gives 255, fully opaque. Unlike FollowFade, this neither
    // hides nor shows the window.
    SetTransparent(wxByte(event.GetInt() & 0xFF));
}
