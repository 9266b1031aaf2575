// The management window's event table: which control or command reaches which handler.
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/toolbar.h>

#include "manager/HelperWindow.h"

// clang-format off
wxBEGIN_EVENT_TABLE(HelperWindow, wxFrame)
    EVT_CLOSE(HelperWindow::OnClose)
    wx__DECLARE_EVT1(wxEventType(HelperWindow::kTransparencyEventType), wxID_ANY,
                     wxCommandEventHandler(HelperWindow::OnUserEvent))
    EVT_BUTTON(HelperWindow::kAuthoringToolButton, HelperWindow::OnLaunchAuthoringTool)
    EVT_BUTTON(HelperWindow::kCollidersButton, HelperWindow::OnShowColliders)
    EVT_BUTTON(HelperWindow::kGearButton, HelperWindow::OnShowGear)
    EVT_BUTTON(HelperWindow::kEmosButton, HelperWindow::OnShowAnimations)
    EVT_BUTTON(HelperWindow::kPlaylistsButton, HelperWindow::OnPlaylistsButton)
    wx__DECLARE_EVT1(wxEVT_CONTEXT_MENU, HelperWindow::kCollidersPage, wxContextMenuEventHandler(HelperWindow::OnCollidersContextMenu))
    wx__DECLARE_EVT1(wxEVT_CONTEXT_MENU, HelperWindow::kGearPage, wxContextMenuEventHandler(HelperWindow::OnGearContextMenu))
    wx__DECLARE_EVT1(wxEVT_CONTEXT_MENU, HelperWindow::kEmosPage, wxContextMenuEventHandler(HelperWindow::OnAnimationsContextMenu))
    wx__DECLARE_EVT1(wxEVT_CONTEXT_MENU, HelperWindow::kPlaylistItemsPage, wxContextMenuEventHandler(HelperWindow::OnItemsContextMenu))
    wx__DECLARE_EVT1(wxEVT_CONTEXT_MENU, HelperWindow::kPlaylistsList, wxContextMenuEventHandler(HelperWindow::OnPlaylistsContextMenu))
    EVT_MENU(31, HelperWindow::OnSortCollidersByDate)
    EVT_MENU(32, HelperWindow::OnSortCollidersByName)
    EVT_MENU(39, HelperWindow::OnSortGearByDate)
    EVT_MENU(40, HelperWindow::OnSortGearByName)
    EVT_MENU(41, HelperWindow::OnPlayAnimation)
    EVT_MENU(42, HelperWindow::OnSetDefault)
    EVT_MENU(43, HelperWindow::OnNewPlaylistFromAnimation)
    EVT_MENU_RANGE(1000, 2000, HelperWindow::OnAddToPlaylist)
    EVT_MENU(44, HelperWindow::OnToggleSound)
    EVT_MENU(45, HelperWindow::OnToggleLoopSound)
    EVT_MENU(52, HelperWindow::OnSortAnimationsByDate)
    EVT_MENU(53, HelperWindow::OnSortAnimationsByName)
    EVT_MENU(54, HelperWindow::OnPlayPlaylist)
    EVT_MENU(HelperWindow::kCreatePlaylistTool, HelperWindow::OnNewPlaylist)
    EVT_MENU(56, HelperWindow::OnClonePlaylist)
    EVT_MENU(57, HelperWindow::OnRenamePlaylist)
    EVT_MENU(58, HelperWindow::OnDeletePlaylist)
    EVT_MENU(HelperWindow::kOpenPlaylistTool, HelperWindow::OnImportPlaylist)
    EVT_MENU(HelperWindow::kSavePlaylistTool, HelperWindow::OnExportPlaylist)
    EVT_MENU(61, HelperWindow::OnPlayItem)
    EVT_MENU(62, HelperWindow::OnToggleItemSound)
    EVT_MENU(63, HelperWindow::OnToggleItemLoopSound)
    EVT_MENU(64, HelperWindow::OnSetLoopCount)
    EVT_MENU(65, HelperWindow::OnCloneItem)
    EVT_MENU(66, HelperWindow::OnDeleteItem)
    EVT_TOOL(HelperWindow::kShufflePlayTool, HelperWindow::OnShuffle)
    EVT_TOOL(HelperWindow::kPlayPlaylistTool, HelperWindow::OnPlayTool)
    EVT_TOOL(HelperWindow::kStopPlaylistTool, HelperWindow::OnStopPlaylist)
    EVT_LIST_ITEM_SELECTED(HelperWindow::kPlaylistsList, HelperWindow::OnPlaylistSelected)
wxEND_EVENT_TABLE()
    // clang-format on
