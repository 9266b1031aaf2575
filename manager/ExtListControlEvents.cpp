// Mouse, selection, column and drag-and-drop handling of the management window's lists.
#include <wx/utils.h>

#include <cstdint>

#include "manager/ExtListControl.h"

// clang-format off
wxBEGIN_EVENT_TABLE(ExtListControl, wxListCtrl)
    EVT_LIST_BEGIN_DRAG(wxID_ANY, ExtListControl::OnBeginDrag)
    EVT_LIST_ITEM_SELECTED(wxID_ANY, ExtListControl::OnItemSelected)
    EVT_LIST_ITEM_DESELECTED(wxID_ANY, ExtListControl::OnItemDeselected)
    EVT_LIST_COL_CLICK(wxID_ANY, ExtListControl::OnColumnClick)
wxEND_EVENT_TABLE()
    // clang-format on

    wxWindow* ExtListControl::RowsWindow() {
    return GetTargetWindow() != nullptr ? GetTargetWindow() : this;
}

void ExtListControl::BindMouse() {
    // The rows live in the list's inner window, which gets the mouse events and does not
    // pass them up; their positions are in that window, as the hit test expects.
    wxWindow* rows = RowsWindow();
    rows->Bind(wxEVT_LEFT_DCLICK, &ExtListControl::OnLeftDClick, this);
    rows->Bind(wxEVT_LEFT_DOWN, &ExtListControl::OnLeftDown, this);
    rows->Bind(wxEVT_LEFT_UP, &ExtListControl::OnLeftUp, this);
    rows->Bind(wxEVT_MOTION, &ExtListControl::OnMotion, this);
    rows->Bind(wxEVT_LEAVE_WINDOW, &ExtListControl::OnLeaveWindow, this);
    rows->Bind(wxEVT_RIGHT_DOWN, &ExtListControl::OnRightDown, this);
    Bind(wxEVT_CONTEXT_MENU, &ExtListControl::OnContextMenu, this);
}

void ExtListControl::OnRightDown(wxMouseEvent& event) {
    rightPressUnanswered_ = true;
    event.Skip();
}

void ExtListControl::OnContextMenu(wxContextMenuEvent& event) {
    // One right press in the rows brings two requests: the list's own, sent as it handles the
    // press, and the toolkit's, sent once that handling has returned, which is after the menu
    // and any dialog chosen from it have closed. Only the first is passed on; a request from
    // the keyboard carries no position and always is.
    if (event.GetPosition() != wxDefaultPosition) {
        if (!rightPressUnanswered_) return;
        rightPressUnanswered_ = false;
    }
    event.Skip();
}

int ExtListControl::RowAt(const wxPoint& point) const {
    int flags = 0;
    return int(HitTest(point, flags));
}

void ExtListControl::OnBeginDrag(wxListEvent& event) {
    if (dragMode_ == kNoDrag) return;
    // The drag point is in the list's coordinates, the hit test works in the rows' window.
    dragRow_ = RowAt(RowsWindow()->ScreenToClient(ClientToScreen(event.GetPoint())));
    if (dragRow_ < 0) return;
    SetCursor(wxCursor(dragMode_ == kReorderRows ? wxCURSOR_HAND : wxCURSOR_NO_ENTRY));
}

void ExtListControl::OnItemSelected(wxListEvent& event) {
    selectedRow_ = int(event.GetIndex());
    selectedValue_ = int(GetItemData(selectedRow_));
    event.Skip();
}

void ExtListControl::OnItemDeselected(wxListEvent&) {
    selectedRow_ = -1;
    selectedValue_ = -1;
}

void ExtListControl::OnColumnClick(wxListEvent& event) {
    if (!sortingEnabled_) return;
    const int column = event.GetColumn();
    if (column < 0) return;
    if (indicatedColumn_ >= 0) SetColumnImage(indicatedColumn_, -1);
    indicatedColumn_ = column;
    sortCompareKind_ = CompareKindOf(column);
    sortColumn_ = column == sortColumn_ ? -1 : column;
    SetColumnImage(column, sortColumn_ >= 0 ? kImageAscending : kImageDescending);
    wxBusyCursor busy;
    SortItems(column);
    RecolourAll();
}

void ExtListControl::OnLeftDClick(wxMouseEvent& event) {
    if (selectedValue_ >= kFolderValueBase - 1) {
        const int folderId = selectedValue_ - kFolderValueBase;
        for (ExtListFolder& folder : folders_) {
            if (folder.id != folderId) continue;
            folder.collapsed = !folder.collapsed;
            const int folderValue = selectedValue_;
            Rebuild();
            RecolourAll();
            const int marked = RowOfValue(markedValue_);
            if (marked >= 0) SetItemImage(marked, kImageMarker);
            // The rebuild dropped the selection; the folder row stays the selected one.
            const int row = RowOfValue(folderValue);
            if (row >= 0) SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            break;
        }
        return;
    }
    if (activateHandler_)
        activateHandler_();
    else
        event.Skip();
}

void ExtListControl::OnLeftDown(wxMouseEvent& event) {
    if (leftDownHandler_) leftDownHandler_();
    event.Skip();
}

void ExtListControl::OnLeftUp(wxMouseEvent& event) {
    // The toolkit's own list handling needs the release as well.
    event.Skip();
    if (dragRow_ < 0) return;
    const int target = RowAt(event.GetPosition());
    if (dragMode_ == kReorderRows)
        FinishReorderDrop(target);
    else if (dragMode_ == kMoveToFolder)
        FinishFolderDrop(target);
    EndDrag();
}

void ExtListControl::FinishReorderDrop(int target) {
    if (target < 0 || target == dragRow_) return;
    const int fromRow = dragRow_;
    int newRow = target < dragRow_ ? target : target + 1;
    int oldRow = target < dragRow_ ? dragRow_ + 1 : dragRow_;
    InsertItem(newRow, wxString(), -1);
    SwapRows(oldRow, newRow);
    DeleteItem(oldRow);
    const int finalRow = target;
    if (!(GetItemState(finalRow, wxLIST_STATE_SELECTED) & wxLIST_STATE_SELECTED)) {
        SetFocus();
        SetItemState(finalRow, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                     wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    }
    RecolourAll();
    if (rowsReorderedHandler_) rowsReorderedHandler_(fromRow, target);
}

void ExtListControl::FinishFolderDrop(int target) {
    if (target < 0) return;
    const int targetValue = int(GetItemData(target));
    if (targetValue < kFolderValueBase - 1) return;
    const int dragValue = int(GetItemData(dragRow_));
    const int folderId = targetValue - kFolderValueBase;
    if (!MoveItemToFolder(dragValue, folderId)) return;
    if (movedToFolderHandler_) movedToFolderHandler_(dragValue, folderId);
    Rebuild();
}

void ExtListControl::EndDrag() {
    dragRow_ = -1;
    SetCursor(wxCursor(wxCURSOR_ARROW));
}

void ExtListControl::UpdateHover(int row) {
    if (row == hoverRow_) return;
    if (hoverRow_ >= 0 && hoverRow_ < GetItemCount() && !IsGrey(hoverRow_))
        ColourRow(hoverRow_, false);
    if (row >= 0 && !IsGrey(row) && GetItemBackgroundColour(row) != wxColour(202, 216, 229)) {
        SetFocus();
        ColourRow(row, true);
    }
    hoverRow_ = row;
}

void ExtListControl::UpdateDragCursor(int row) {
    if (dragRow_ < 0) return;
    bool allowed = row >= 0;
    if (dragMode_ == kMoveToFolder)
        allowed = allowed && int(GetItemData(row)) >= kFolderValueBase - 1;
    SetCursor(wxCursor(allowed ? wxCURSOR_HAND : wxCURSOR_NO_ENTRY));
}

void ExtListControl::OnMotion(wxMouseEvent& event) {
    // Passed on: the toolkit's list starts its drag from the motion it sees.
    event.Skip();
    const int row = RowAt(event.GetPosition());
    UpdateHover(row);
    UpdateDragCursor(row);
}

void ExtListControl::OnLeaveWindow(wxMouseEvent& event) {
    event.Skip();
    if (hoverRow_ >= 0 && hoverRow_ < GetItemCount() && !IsGrey(hoverRow_))
        ColourRow(hoverRow_, false);
    hoverRow_ = -1;
    UpdateDragCursor(-1);
}
