#pragma once
// The management window's report list: a two-level model of folders and items, folder rows
// that open and close on double click, column sorting with a header indicator, row
// reordering or moving items into folders by drag and drop, striped and hover rows, a grey
// highlight for one item, a marker picture for one item, and handlers of its owner. The
// handlers are called only from the list's own input events; the owner that sets them is the window
// the list is a child of, so none is called once that window has gone.
#include <wx/listctrl.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct ExtListFolder {
    std::int32_t id;
    std::wstring name;
    bool collapsed;
};

struct ExtListEntry {
    std::int32_t folderId;
    std::int32_t value;
    std::wstring name;
    std::int64_t date;
    bool soundOn;
};

class ExtListControl : public wxListCtrl {
  public:
    // Row values: items 0..999999, folder rows folder id + kFolderValueBase ("Default" = -1).
    static constexpr int kFolderValueBase = 1000001;
    static constexpr int kDefaultFolderId = -1;
    enum Image {
        kImageDescending = 0,
        kImageAscending,
        kImageMarker,
        kImageFolderClosed,
        kImageFolderOpen
    };
    enum DragMode { kNoDrag = 0, kReorderRows = 1, kMoveToFolder = 2 };
    enum ModelKind { kNoModel = 0, kFolderModel = 1, kFolderModelWithSound = 2 };

    using Handler = std::function<void()>;
    using RowsReorderedHandler = std::function<void(int fromRow, int toRow)>;
    using MovedToFolderHandler = std::function<void(int value, int folderId)>;

    ExtListControl(wxWindow* parent, wxWindowID id);
    ~ExtListControl() override;

    void SetActivateHandler(Handler handler);
    void SetLeftDownHandler(Handler handler);
    void SetRowsReorderedHandler(RowsReorderedHandler handler);
    void SetMovedToFolderHandler(MovedToFolderHandler handler);
    void SetDragMode(int mode) { dragMode_ = mode; }
    void SetModelKind(int kind) { modelKind_ = kind; }
    void SetSortingEnabled(bool enabled) { sortingEnabled_ = enabled; }

    int SelectedValue() const { return selectedValue_; }
    int SelectedRow() const { return selectedRow_; }
    int HighlightedValue() const { return highlightedValue_; }
    int MarkedValue() const { return markedValue_; }
    int IndicatedColumn() const { return indicatedColumn_; }
    bool SortsAscending() const { return sortColumn_ >= 0; }
    const std::vector<ExtListFolder>& Folders() const { return folders_; }
    const std::vector<ExtListEntry>& FolderItems(int folderId) const;

    void Reset();
    // Deletes every row. The toolkit drops the selection without a deselect event, so the
    // remembered selection goes too.
    void ClearRows();
    void AddFolder(int folderId, const std::wstring& name);
    void InsertFolderItem(int folderId, int value, const std::wstring& name, std::int64_t date,
                          bool soundOn);
    void Rebuild();

    void SortItems(int column);
    void SortByColumn(int column);
    void Resort();
    void SetSortIndicator(int column);
    void SetTextSortColumn(int column);
    void SortRange(int column, int first, int last);
    static int CompareColumn(int compareKind, const wxString& a, const wxString& b);

    void ColourRow(int row, bool hover);
    void SetRowHighlight(int row, bool on);
    void HighlightItem(int value, bool on);
    void ClearHighlight();
    void RecolourAll();
    void MarkItem(int value, bool clearOnly);
    void SwapRows(int a, int b);
    wxString GetCellText(int row, int column) const;
    void SetColumnImage(int column, int image);
    bool MoveItemToFolder(int value, int folderId);

    // Row showing the value, or -1.
    int RowOfValue(int value);
    wxColour StripeColour(int row) const;

  private:
    void BindMouse();
    wxWindow* RowsWindow();
    void OnBeginDrag(wxListEvent& event);
    void OnItemSelected(wxListEvent& event);
    void OnItemDeselected(wxListEvent& event);
    void OnColumnClick(wxListEvent& event);
    void OnLeftDClick(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeaveWindow(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);

    int RowAt(const wxPoint& point) const;
    bool IsGrey(int row) const;
    void UpdateHover(int row);
    void UpdateDragCursor(int row);
    void FinishReorderDrop(int target);
    void FinishFolderDrop(int target);
    void EndDrag();
    void SortModel(int column);
    int CompareKindOf(int column) const;

    Handler activateHandler_, leftDownHandler_;
    RowsReorderedHandler rowsReorderedHandler_;
    MovedToFolderHandler movedToFolderHandler_;
    bool sortingEnabled_ = true;
    int dragMode_ = kNoDrag;
    int modelKind_ = kNoModel;
    wxColour hoverColour_{202, 216, 229};
    wxColour highlightColour_{155, 155, 155};
    int highlightedValue_ = -1, hoverRow_ = -1, dragRow_ = -1, selectedValue_ = -1,
        selectedRow_ = -1, sortColumn_ = -1, indicatedColumn_ = -1, markedValue_ = -1;
    int sortCompareKind_ = 0;
    bool rightPressUnanswered_ = false;  // a right press in the rows awaits its popup menu
    std::vector<int> columnCompareKinds_;
    std::vector<ExtListFolder> folders_;
    std::map<int, std::vector<ExtListEntry>> items_;

    wxDECLARE_EVENT_TABLE();
};
