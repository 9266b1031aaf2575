/*
 * Keeps a list of folders with items in a model of its own and shows it as flat rows in a
 * wxListCtrl. Reset, AddFolder and InsertFolderItem change only the model; Rebuild, mostly reached
 * through Resort or SortByColumn, turns it into rows. Each row's data holds an item value or a
 * folder id raised by kFolderValueBase, and that value, not the row number, identifies it across
 * rebuilds. A list without a model is sorted in place by exchanging rows.
 */
#include "manager/ExtListControl.h"

#include <wx/utils.h>

#include <algorithm>
#include <string>

#include "engine/StringHelpers.h"
#include "manager/ExtListImages.h"

namespace {

// Shared by every list: the even-row colour is the background of the list that paints first.
wxColour evenRowColour;
const wxColour kOddRowColour(225, 241, 255);

// Names order by UTF-16 code unit, as the catalogue stores them.
std::u16string Utf16(const std::wstring& text) {
    std::u16string units;
    for (wchar_t c : text) {
        auto code = static_cast<std::uint32_t>(c);
        if (code > 0xFFFF) {
            // Splits a code above 0xFFFF into a surrogate pair: 0x1F600 leaves 0xF600, which gives
            // 0xD83D and 0xDE00. Such a character therefore sorts before 0xFF01, although its code
            // is higher.
            code -= 0x10000;
            units.push_back(char16_t(0xD800 + (code >> 10)));
            units.push_back(char16_t(0xDC00 + (code & 0x3FF)));
        } else {
            units.push_back(char16_t(code));
        }
    }
    return units;
}

// FolderItems returns a reference, so a folder without items needs an empty vector that outlives
// the call.
const std::vector<ExtListEntry> kNoEntries;

}  // namespace

ExtListControl::ExtListControl(wxWindow* parent, wxWindowID id)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize,
                 wxBORDER_STATIC | wxLC_SINGLE_SEL | wxLC_REPORT, wxDefaultValidator, "listCtrl") {
    // AssignImageList passes ownership of the images to the control, so they are not deleted here.
    AssignImageList(MakeExtListImages(), wxIMAGE_LIST_SMALL);
    Reset();
    BindMouse();
}

ExtListControl::~ExtListControl() = default;

void ExtListControl::SetActivateHandler(Handler handler) { activateHandler_ = std::move(handler); }
void ExtListControl::SetLeftDownHandler(Handler handler) { leftDownHandler_ = std::move(handler); }
void ExtListControl::SetRowsReorderedHandler(RowsReorderedHandler handler) {
    rowsReorderedHandler_ = std::move(handler);
}
void ExtListControl::SetMovedToFolderHandler(MovedToFolderHandler handler) {
    movedToFolderHandler_ = std::move(handler);
}

// The reference points into the model. Copy what is needed before a call that resets the list or
// moves items.
const std::vector<ExtListEntry>& ExtListControl::FolderItems(int folderId) const {
    auto found = items_.find(folderId);
    return found == items_.end() ? kNoEntries : found->second;
}

void ExtListControl::ClearRows() {
    DeleteAllItems();
    // These refer to rows that no longer exist. highlightedValue_ is left alone so that Rebuild
    // can find the highlighted item's new row.
    hoverRow_ = -1;
    selectedRow_ = -1;
    selectedValue_ = -1;
}

void ExtListControl::Reset() {
    ClearRows();
    folders_.clear();
    items_.clear();
    // The values may name other items once the model is filled again: the owner highlights
    // the current one anew.
    highlightedValue_ = -1;
    AddFolder(kDefaultFolderId, L"Default");
}

void ExtListControl::AddFolder(int folderId, const std::wstring& name) {
    folders_.push_back({folderId, name, false});
}

// Adds to the model alone; the row appears at the next Rebuild. An item whose folder was not added
// is kept but gets no row.
void ExtListControl::InsertFolderItem(int folderId, int value, const std::wstring& name,
                                      std::int64_t date, bool soundOn) {
    items_[folderId].push_back({folderId, value, name, date, soundOn});
}

// Recreates the rows from the model: a folder row, then its items unless it is collapsed. Row
// numbers taken before this call are no longer valid.
void ExtListControl::Rebuild() {
    if (modelKind_ == kNoModel) return;
    const bool wasShown = IsShown();
    Hide();
    ClearRows();
    for (const ExtListFolder& folder : folders_) {
        long row = InsertItem(GetItemCount(), folder.name,
                              folder.collapsed ? kImageFolderClosed : kImageFolderOpen);
        SetItemData(row, folder.id + kFolderValueBase);
        if (folder.collapsed) continue;
        for (const ExtListEntry& entry : FolderItems(folder.id)) {
            row = InsertItem(GetItemCount(), entry.name, -1);
            SetItemData(row, entry.value);
            SetItem(row, 1, FormatFileDate(static_cast<std::uint64_t>(entry.date)));
            if (modelKind_ == kFolderModelWithSound) SetItem(row, 2, entry.soundOn ? "On" : "Off");
        }
    }
    RecolourAll();
    const int highlighted = RowOfValue(highlightedValue_);
    if (highlightedValue_ >= 0 && highlighted >= 0)
        SetItemBackgroundColour(highlighted, highlightColour_);
    if (wasShown) Show();
}

int ExtListControl::RowOfValue(int value) {
    // The data is compared unsigned, so -1 would become a huge number. Items in a collapsed folder
    // have no row and also give -1.
    if (value < 0) return -1;
    return int(FindItem(-1, wxUIntPtr(value)));
}

wxColour ExtListControl::StripeColour(int row) const {
    if (!evenRowColour.IsOk()) evenRowColour = GetBackgroundColour();
    return row % 2 == 0 ? evenRowColour : kOddRowColour;
}

bool ExtListControl::IsGrey(int row) const {
    // The background colour itself records which row is highlighted, so a highlighted row must not
    // be repainted by a general recolouring.
    return GetItemBackgroundColour(row) == highlightColour_;
}

int ExtListControl::CompareKindOf(int column) const {
    return column >= 0 && column < int(columnCompareKinds_.size()) ? columnCompareKinds_[column]
                                                                   : 0;
}

void ExtListControl::SortItems(int column) {
    if (modelKind_ == kNoModel) {
        SortRange(column, 0, -1);
        return;
    }
    SortModel(column);
    Rebuild();
}

void ExtListControl::SortModel(int column) {
    const bool ascending = sortColumn_ >= 0;
    // Descending swaps the operands instead of negating the result: a negated comparison would
    // call equal items smaller than each other, which std::stable_sort does not allow.
    auto ordered = [ascending](const auto& a, const auto& b) { return ascending ? a < b : b < a; };
    auto byName = [&](const auto& a, const auto& b) {
        return ordered(Utf16(a.name), Utf16(b.name));
    };
    switch (column) {
        case 0:
            std::stable_sort(folders_.begin(), folders_.end(),
                             [&](const ExtListFolder& a, const ExtListFolder& b) {
                                 // Folders with a negative id, such as the default one, stay on
                                 // top in both directions. The rest go by name.
                                 if ((a.id < 0) != (b.id < 0)) return a.id < 0;
                                 return byName(a, b);
                             });
            for (auto& [id, entries] : items_)
                std::stable_sort(entries.begin(), entries.end(), byName);
            break;
        case 1:
            // Items are sorted within their folders, and the folders keep their order.
            for (auto& [id, entries] : items_)
                std::stable_sort(entries.begin(), entries.end(),
                                 [&](const ExtListEntry& a, const ExtListEntry& b) {
                                     return ordered(a.date, b.date);
                                 });
            break;
        case 2:
            for (auto& [id, entries] : items_)
                std::stable_sort(entries.begin(), entries.end(),
                                 [&](const ExtListEntry& a, const ExtListEntry& b) {
                                     return ordered(a.soundOn, b.soundOn);
                                 });
            break;
        default:
            break;
    }
}

void ExtListControl::SortByColumn(int column) {
    if (column == sortColumn_) return;
    // Has to come before the sort, which reads the direction and the compare kind that are set
    // here.
    SetSortIndicator(column);
    wxBusyCursor busy;
    SortItems(column);
    RecolourAll();
}

void ExtListControl::Resort() {
    // A column outside 0 to 2 leaves the model's order as it is, but Rebuild still runs, so newly
    // inserted items get their rows.
    SortItems(indicatedColumn_);
    RecolourAll();
}

void ExtListControl::SetSortIndicator(int column) {
    if (indicatedColumn_ >= 0) SetColumnImage(indicatedColumn_, -1);
    indicatedColumn_ = sortColumn_ = column;
    sortCompareKind_ = CompareKindOf(column);
    SetColumnImage(column, kImageAscending);
}

void ExtListControl::SetTextSortColumn(int column) {
    if (column < 0) return;
    if (int(columnCompareKinds_.size()) <= column) columnCompareKinds_.resize(column + 1, 0);
    columnCompareKinds_[column] = 0;
}

int ExtListControl::CompareColumn(int compareKind, const wxString& a, const wxString& b) {
    int result = 0;
    if (compareKind == 0) {
        result = a.Cmp(b);
    } else if (compareKind == 1) {
        double x = 0, y = 0;
        a.ToDouble(&x);
        b.ToDouble(&y);
        result = x < y ? -1 : (y < x ? 1 : 0);
    }
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

// A quicksort on the control's own rows; a negative last means up to the end. For c, a, b, d the
// pivot is a: rows 0 and 1 are swapped, giving a, c, b, d, and rows 1 to 3 are sorted next.
void ExtListControl::SortRange(int column, int first, int last) {
    if (last < 0) last = GetItemCount() - 1;
    if (first >= last) return;
    const int sign = sortColumn_ >= 0 ? 1 : -1;
    auto compare = [&](int row, const wxString& pivot) {
        return sign * CompareColumn(sortCompareKind_, GetCellText(row, column), pivot);
    };
    // Kept as text and not as a row number, because the pivot's row may itself be swapped.
    const wxString pivot = GetCellText((first + last) / 2, column);
    int i = first, j = last;
    while (i <= j) {
        while (compare(i, pivot) < 0) ++i;
        while (compare(j, pivot) > 0) --j;
        if (i <= j) {
            // Equal texts are not worth a swap, but both indexes still move on, or the loop would
            // not end.
            if (GetCellText(i, column) != GetCellText(j, column)) SwapRows(i, j);
            ++i;
            --j;
        }
    }
    // The test also keeps a j of -1 out of the recursion, where it would mean the whole list.
    if (first < j) SortRange(column, first, j);
    if (i < last) SortRange(column, i, last);
}

void ExtListControl::ColourRow(int row, bool hover) {
    SetItemBackgroundColour(row, hover ? hoverColour_ : StripeColour(row));
}

void ExtListControl::SetRowHighlight(int row, bool on) {
    if (row < 0 || row >= GetItemCount()) return;
    // The row stops counting as hovered, since its colour now comes from the highlight or the
    // stripe.
    if (row == hoverRow_) hoverRow_ = -1;
    SetItemBackgroundColour(row, on ? highlightColour_ : StripeColour(row));
    const int value = int(GetItemData(row));
    if (on)
        highlightedValue_ = value;
    else if (value == highlightedValue_)
        highlightedValue_ = -1;
}

void ExtListControl::HighlightItem(int value, bool on) {
    const int row = RowOfValue(value);
    if (row >= 0) SetRowHighlight(row, on);
    // A value without a row, for instance in a collapsed folder, is still remembered if no other
    // is, and Rebuild paints it once it has a row.
    if (on && highlightedValue_ < 0) highlightedValue_ = value;
}

void ExtListControl::ClearHighlight() {
    const int row = RowOfValue(highlightedValue_);
    if (row >= 0) ColourRow(row, false);
}

void ExtListControl::RecolourAll() {
    for (int row = 0; row < GetItemCount(); ++row)
        if (!IsGrey(row)) ColourRow(row, false);
}

void ExtListControl::MarkItem(int value, bool clearOnly) {
    const int marked = RowOfValue(markedValue_);
    if (marked >= 0) SetItemImage(marked, -1);
    markedValue_ = -1;
    if (clearOnly) return;
    const int row = RowOfValue(value);
    if (row >= 0) SetItemImage(row, kImageMarker);
    markedValue_ = value;
}

// Exchanges everything a row carries: texts, image, data and colours. Leaving out the data would
// make the row name the other item.
void ExtListControl::SwapRows(int a, int b) {
    if (a == b) return;
    auto background = [this](int row) {
        wxColour colour = GetItemBackgroundColour(row);
        return colour.IsOk() ? colour : GetBackgroundColour();
    };
    for (int column = 0; column < GetColumnCount(); ++column) {
        const wxString textA = GetCellText(a, column), textB = GetCellText(b, column);
        SetItem(a, column, textB);
        SetItem(b, column, textA);
    }
    wxListItem itemA, itemB;
    itemA.SetId(a);
    // GetItem fetches just what the mask asks for, so it is set beforehand.
    itemA.SetMask(wxLIST_MASK_IMAGE);
    itemB.SetId(b);
    itemB.SetMask(wxLIST_MASK_IMAGE);
    GetItem(itemA);
    GetItem(itemB);
    SetItemImage(a, itemB.GetImage());
    SetItemImage(b, itemA.GetImage());
    const wxUIntPtr dataA = GetItemData(a), dataB = GetItemData(b);
    SetItemPtrData(a, dataB);
    SetItemPtrData(b, dataA);
    const wxColour textColourA = GetItemTextColour(a), textColourB = GetItemTextColour(b);
    SetItemTextColour(a, textColourB);
    SetItemTextColour(b, textColourA);
    const wxColour backA = background(a), backB = background(b);
    SetItemBackgroundColour(a, backB);
    SetItemBackgroundColour(b, backA);
}

wxString ExtListControl::GetCellText(int row, int column) const { return GetItemText(row, column); }

void ExtListControl::SetColumnImage(int column, int image) {
    wxListItem item;
    // With this mask the column's title and width are left unchanged.
    item.SetMask(wxLIST_MASK_IMAGE);
    item.SetImage(image);
    SetColumn(column, item);
}

// Changes the model alone, so the caller has to rebuild the rows. Returns false when the value is
// unknown or already in that folder.
bool ExtListControl::MoveItemToFolder(int value, int folderId) {
    for (auto& [id, entries] : items_) {
        auto found = std::find_if(entries.begin(), entries.end(),
                                  [value](const ExtListEntry& e) { return e.value == value; });
        if (found == entries.end()) continue;
        if (id == folderId) return false;
        // Copied before the erase, which invalidates the iterator.
        ExtListEntry moved = *found;
        moved.folderId = folderId;
        entries.erase(found);
        items_[folderId].push_back(moved);
        return true;
    }
    return false;
}
