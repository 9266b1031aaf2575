#pragma once
// Rows of an in-game list with their scroll position and selection; shared by the list box
// and the tabs of the tabbed list.
#include <cstdint>
#include <string>
#include <vector>

struct GdiListItem {
    std::string text;
    bool enabled = true;
    bool marked = false;
    int id = 0;              // the caller's key (a catalogue index)
    std::uint64_t date = 0;  // 64-bit file time
};

struct ListView {
    std::vector<GdiListItem> rows;
    int firstVisible = 0;
    int selected = -1;

    int Count() const { return static_cast<int>(rows.size()); }
    bool HasSelection() const { return selected >= 0 && selected < Count(); }

    // Scrolls the least so that row is among the visibleRows shown rows, never past the end.
    void EnsureVisible(int row, int visibleRows);
    // Clamps row to the rows; an enabled row becomes the selection (a disabled one leaves it
    // as it was) and is scrolled into view. Returns false when row was already selected.
    bool SelectRow(int row, int visibleRows);
    // Follows the scroll slider: the row at the slider's position is selected when enabled
    // and scrolled into view. Returns whether anything changed.
    bool FollowRow(int row, int visibleRows);
    // Scrolls one row for each whole notch of a wheel delta (120 a notch; a positive delta
    // scrolls up), never past either end. Returns whether the shown rows changed.
    bool ScrollByWheel(int delta, int visibleRows);
    // The slider value that shows the selection, or a negative value when there is none to
    // show (fewer than two rows).
    float SliderValueForSelection() const;

    void Clear();
    void SortByName();
    void SortByDate();  // newest first
    // Catalogue record id was erased: its row goes and every id above it drops by one, so ids
    // keep naming catalogue positions. The selection stays on its row, none when that went.
    void EraseRecord(int id);
};

// Row under a point at pixel offset y from the top of the row area.
int RowAtOffset(int firstVisible, int y, int rowHeight);
// Row chosen by a wheel delta (one notch of 120 moves one row; partial notches none).
int RowAfterWheel(int selected, int delta);
