/*
 * Keeps the scroll position and selection of a list consistent with its rows, without any
 * painting. Both are row numbers, with -1 for no selection, and the number of visible rows comes
 * from the caller. Selecting, following and scrolling return whether there is something to update.
 */
#include "interface/ListModel.h"

#include <algorithm>

// Scrolls no further than needed: with 5 visible rows starting at 0, asking for row 7 makes row 3
// the first. A row already in view changes nothing.
void ListView::EnsureVisible(int row, int visibleRows) {
    const int n = Count();
    if (n == 0) {
        firstVisible = 0;
        return;
    }
    if (row < firstVisible) {
        firstVisible = row;
    } else if (row >= firstVisible + visibleRows) {
        firstVisible = row - visibleRows + 1;
    } else {
        return;
    }
    if (firstVisible + visibleRows > n) firstVisible = n - visibleRows;
    // A list shorter than the view gives a negative start above, for example 3 - 5 = -2.
    if (firstVisible < 0) firstVisible = 0;
}

bool ListView::SelectRow(int row, int visibleRows) {
    const int n = Count();
    row = n == 0 ? -1 : std::clamp(row, 0, n - 1);
    if (row == selected) return false;
    // A disabled row isn't selected but is still scrolled into view, and the result is true.
    if (row >= 0 && rows[row].enabled) selected = row;
    EnsureVisible(row, visibleRows);
    return true;
}

bool ListView::FollowRow(int row, int visibleRows) {
    const int n = Count();
    if (n == 0) {
        const bool changed = selected != -1;
        selected = -1;
        return changed;
    }
    row = std::clamp(row, 0, n - 1);
    if (row == selected) return false;
    const int oldFirst = firstVisible;
    const int oldSelected = selected;
    if (rows[row].enabled) selected = row;
    EnsureVisible(row, visibleRows);
    // Unlike SelectRow, a disabled row that needs no scrolling reports no change.
    return oldFirst != firstVisible || oldSelected != selected;
}

bool ListView::ScrollByWheel(int delta, int visibleRows) {
    const int last = std::max(0, Count() - visibleRows);
    // Each full 120 of delta moves one row, a positive one towards the top; smaller amounts divide
    // to 0.
    const int first = std::clamp(firstVisible - delta / 120, 0, last);
    if (first == firstVisible) return false;
    firstVisible = first;
    return true;
}

float ListView::SliderValueForSelection() const {
    const int n = Count();
    // Also keeps the division below from dividing by zero. With 5 rows, selected row 2 gives 0.5,
    // and no selection counts as row 0.
    if (n <= 1) return -1.0f;
    return std::max(0, selected) / static_cast<float>(n - 1);
}

void ListView::Clear() {
    rows.clear();
    firstVisible = 0;
    selected = -1;
}

void ListView::SortByName() {
    std::sort(rows.begin(), rows.end(), [](const GdiListItem& a, const GdiListItem& b) {
        return a.text < b.text;  // byte-wise, unsigned, case-sensitive
    });
}

void ListView::SortByDate() {
    // Larger dates come first; rows with equal dates end up in no guaranteed order.
    std::sort(rows.begin(), rows.end(), [](const GdiListItem& a, const GdiListItem& b) {
        return static_cast<std::int64_t>(a.date) > static_cast<std::int64_t>(b.date);
    });
}

void ListView::EraseRecord(int id) {
    const auto erased = std::find_if(rows.begin(), rows.end(),
                                     [id](const GdiListItem& item) { return item.id == id; });
    if (erased != rows.end()) {
        const int row = static_cast<int>(erased - rows.begin());
        rows.erase(erased);
        if (selected == row) selected = -1;
        // Keeps the same item selected: when row 2 goes, selection 4 becomes 3.
        if (selected > row) --selected;
        firstVisible = std::max(0, std::min(firstVisible, Count() - 1));
    }
    // Later ids move down to close the gap, even if no row had the erased id: erasing 2 turns 5
    // into 4.
    for (GdiListItem& item : rows) {
        if (item.id > id) --item.id;
    }
}

// With first row 3 and height 20, y 45 gives row 5. The result isn't limited to existing rows;
// SelectRow and FollowRow clamp it.
int RowAtOffset(int firstVisible, int y, int rowHeight) {
    return firstVisible + y / std::max(1, rowHeight);
}

int RowAfterWheel(int selected, int delta) { return selected - delta / 120; }
