// The management window's event table: which control or command reaches which handler.
#include <wx/button.h>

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
wxEND_EVENT_TABLE()
    // clang-format on
