/*
 * Shows lists of rows under tabs that share one window, one row area and one slider. Each tab has
 * its own picture, rows and selection; current_ is the tab on show, and its picture is both the
 * frame and the surface the rows are painted into. A tick first selects the row under the pointer,
 * then the row the knob stands for, and paints if dirty_ was set. Deleting and using a row go
 * through GdiComponents. The first AddTab creates the window and the slider, so until then code
 * that touches them checks for null.
 */
#include "interface/GdiTabbedList.h"

#include <algorithm>

#include "engine/EngineLock.h"
#include "interface/GdiComponents.h"
#include "interface/GdiListBox.h"
#include "interface/TickCursor.h"
#include "platform/window/Input.h"
#include "platform/window/LayeredWindow.h"

GdiTabbedList::GdiTabbedList(int offsetX, int offsetY, RowArea rowArea,
                             const std::string& scrollPicture, int scrollX, int scrollY,
                             int scrollLength, GdiBase* parent)
    : GdiBase(parent),
      offsetX_(offsetX),
      offsetY_(offsetY),
      area_(rowArea),
      fileArea_(rowArea),
      scrollPicture_(scrollPicture),
      scrollX_(scrollX),
      scrollY_(scrollY),
      scrollLength_(scrollLength) {
    x_ = (parent ? parent->X() : 0) + offsetX;
    y_ = (parent ? parent->Y() : 0) + offsetY;
    visibleRows_ = std::max(0, area_.height) / kListRowHeight;
    font_ = CreateListFont();
    menu_.AppendString(kTabbedListSortByName, "Sort by name");
    menu_.AppendString(kTabbedListSortByDate, "Sort by date");
    menu_.AppendSeparator();
    menu_.AppendString(kTabbedListDelete, "Delete");
}

GdiTabbedList::~GdiTabbedList() {
    // The slider holds this list as its parent, so it goes first, while the list is still whole.
    slider_.reset();
    tabs_.clear();
}

// Fits the row area into the current picture. It starts from fileArea_ each time, so an area cut
// by a small picture can grow again with a larger one. For a picture of 200 x 300 and a file area
// at (10, 40) of 250 x 400, the result is 190 x 260, which holds 16 full rows.
void GdiTabbedList::ClipRowArea() {
    area_.x = std::clamp(fileArea_.x, 0, width_);
    area_.y = std::clamp(fileArea_.y, 0, height_);
    area_.width = std::clamp(fileArea_.width, 0, width_ - area_.x);
    area_.height = std::clamp(fileArea_.height, 0, height_ - area_.y);
    visibleRows_ = area_.height / kListRowHeight;
}

void GdiTabbedList::AddTab(const std::string& picturePath, platform::ImgDecoder* decoder,
                           const std::string& key, int x, int y, int width, int height) {
    auto tab = std::make_unique<GdiTab>();
    tab->key = key;
    tab->x = x;
    tab->y = y;
    tab->width = width;
    tab->height = height;
    // The window takes the size of the picture loaded last; if loading fails, the earlier size and
    // row area stay.
    if (tab->picture.Load(decoder, picturePath)) {
        width_ = tab->picture.Width();
        height_ = tab->picture.Height();
        ClipRowArea();
    }
    tab->view.SortByName();
    // The tab lives on the heap, so this address stays valid when tabs_ grows; current_ and the
    // delete callback rely on that.
    GdiTab* added = tab.get();
    tabs_.push_back(std::move(tab));
    // Window and slider are made once, with the first tab.
    if (tabs_.size() != 1) return;
    // Comes before the window is created so that the Redraw below finds a current tab to draw; the
    // Redraw inside SelectTab does nothing yet.
    SelectTab(added);
    CreateGdiWindow();
    Redraw(0, 0, 0);
    PlaceAndShow();
    // The list itself is the parent here, so the slider is placed from the list's position.
    slider_ = std::make_unique<GdiSlider>(decoder, scrollPicture_, scrollX_, scrollY_,
                                          scrollLength_, this);
    slider_->SetValue(0.0f);
}

GdiTab* GdiTabbedList::FindTab(const std::string& key) {
    for (auto& tab : tabs_) {
        if (tab->key == key) return tab.get();
    }
    return nullptr;
}

void GdiTabbedList::SelectTab(GdiTab* tab) {
    if (tab == current_ || tab == nullptr) return;
    current_ = tab;
    dirty_ = true;
    // -1 leaves the knob where it was for a tab with no selection; the next tick then selects a
    // row from that place.
    const float value =
        current_->view.HasSelection() ? current_->view.SliderValueForSelection() : -1;
    if (value >= 0.0f && slider_) slider_->SetValue(value);
    Redraw(alpha_, 0, 0);
}

void GdiTabbedList::EnsureVisible(int row) {
    if (current_ == nullptr) return;
    current_->view.EnsureVisible(row, visibleRows_);
    dirty_ = true;
}

void GdiTabbedList::SelectRow(int row) {
    if (current_ == nullptr || !current_->view.SelectRow(row, visibleRows_)) return;
    const float value = current_->view.SliderValueForSelection();
    if (value >= 0.0f && slider_) slider_->SetValue(value);
    dirty_ = true;
}

void GdiTabbedList::DeleteSelectedRow() {
    if (current_ == nullptr || !current_->view.HasSelection()) return;
    GdiComponents* components = GdiComponents::instance;
    const int row = current_->view.selected;
    if (components == nullptr) return;
    // The pack is rewritten off the lock. Once it is, the catalogue has erased the record and
    // told the tab, which dropped the row and renumbered the later ones: the row now at the
    // same place becomes the selection, unless another tab shows by then (the list lives as
    // long as the run, which the work does not outlive).
    const GdiTab* tab = current_;
    // The row is named by its id because its index holds just for this tab's present sorting.
    components->RemoveCatalogueRow(current_->key, current_->view.rows[row].id, window_,
                                   [this, tab, row] {
                                       if (current_ == tab) SelectRow(row);
                                       // Set even if SelectRow reports no change, since the same
                                       // index may now hold another row's text.
                                       dirty_ = true;
                                   });
}

void GdiTabbedList::SortTab(GdiTab& tab, bool byName) {
    if (byName)
        tab.view.SortByName();
    else
        tab.view.SortByDate();
    dirty_ = true;
}

// Marks the rows with this id and unmarks the rest, so an id that no row has clears all marks.
void GdiTabbedList::MarkListItems(GdiTab& tab, int id) {
    for (GdiListItem& row : tab.view.rows) row.marked = row.id == id;
}

GdiBase* GdiTabbedList::FindByHandle(platform::WindowHandle window) {
    if (window == window_) return this;
    if (slider_ && window != nullptr && slider_->Window() == window) return slider_.get();
    return nullptr;
}

void GdiTabbedList::Redraw(std::uint8_t alpha, int sourceX, int sourceY) {
    alpha_ = alpha;
    if (current_ != nullptr && window_ != nullptr && current_->picture.Bitmap() != nullptr)
        platform::UpdateLayeredWindow(window_, x_, y_, width_, height_, *current_->picture.Bitmap(),
                                      sourceX, sourceY, alpha);
    if (slider_) slider_->Redraw(alpha, sourceX, sourceY);
}

void GdiTabbedList::UpdatePosition() {
    MoveTo((parent_ ? parent_->X() : 0) + offsetX_, (parent_ ? parent_->Y() : 0) + offsetY_);
    if (slider_) slider_->UpdatePosition();
}

void GdiTabbedList::Hide() {
    GdiBase::Hide();
    if (slider_) slider_->Hide();
}

void GdiTabbedList::Show() {
    GdiBase::Show();
    if (slider_) slider_->Show();
}

// Takes coordinates measured from the list's corner, so callers subtract x_ and y_ first. Both
// edges count as inside.
bool GdiTabbedList::InRowArea(int x, int y) const {
    return x >= area_.x && x <= area_.x + area_.width && y >= area_.y &&
           y <= area_.y + area_.height;
}

void GdiTabbedList::OnTick() {
    int cursorX = 0, cursorY = 0;
    if (current_ != nullptr && TickCursor::Get(&cursorX, &cursorY) &&
        InRowArea(cursorX - x_, cursorY - y_)) {
        // Hovering is enough to select. This has to come before the slider is read below:
        // SelectRow moves the knob to the new row, so the reading confirms the choice instead of
        // undoing it.
        SelectRow(RowAtOffset(current_->view.firstVisible, cursorY - y_ - area_.y, kListRowHeight));
    }
    if (slider_) {
        slider_->OnTick();
        // Every tick selects the row nearest the knob.
        if (current_ != nullptr) {
            const int n = current_->view.Count();
            if (n > 0) {
                // Adding 0.5 before the cast rounds to the nearest row: with 5 rows 0.6 gives 2.9
                // and so row 2, while 0.65 gives 3.1 and so row 3. A selection's own knob value
                // thus survives small rounding errors.
                const int row =
                    static_cast<int>(static_cast<float>(n - 1) * slider_->Value() + 0.5f);
                if (current_->view.FollowRow(row, visibleRows_)) dirty_ = true;
            }
        }
        // An emptied tab must not keep an index into rows that are gone, as deleting and
        // double-clicking read rows at the selected index.
        if (current_ != nullptr && current_->view.Count() == 0) current_->view.selected = -1;
    }
    if (current_ != nullptr && dirty_) PaintRows();
}

// Needs a current tab, which OnTick checks before the call. It paints straight into the tab's
// picture, so the frame around the row area stays as loaded.
void GdiTabbedList::PaintRows() {
    dirty_ = false;
    platform::Surface* pixels = current_->picture.Bitmap();
    if (pixels == nullptr) return;
    const ListView& view = current_->view;
    // Goes through every visible place, not just the existing rows. The picture keeps what was
    // painted last, so without the white filling a deleted row's text would stay at the end of the
    // list.
    for (int i = 0; i < visibleRows_; ++i) {
        const int index = view.firstVisible + i;
        const int top = area_.y + i * kListRowHeight;
        if (index >= view.Count()) {
            pixels->FillRect(area_.x, top, area_.width, kListRowHeight, kListWhite);
            continue;
        }
        const GdiListItem& row = view.rows[index];
        // The selection colour wins over the mark, so a marked row shows its mark only while it is
        // not selected.
        const std::uint32_t band = index == view.selected ? kListSelection
                                   : row.marked           ? kListMarked
                                                          : kListWhite;
        pixels->FillRect(area_.x, top, area_.width, kListRowHeight, band);
        // A long name ends at the row's edge, off the frame beside the rows.
        pixels->DrawTextClipped(*font_, row.text, area_.x + 2, top,
                                row.enabled ? 0 : kListDisabledText, area_.x, top, area_.width,
                                kListRowHeight);
    }
    // Makes just the row area opaque; the rest of the picture keeps its own transparency.
    pixels->SetAlpha(area_.x, area_.y, area_.width, area_.height, 255);
    Redraw(alpha_, 0, 0);
}

bool GdiTabbedList::HandleMessage(unsigned message, std::intptr_t param) {
    switch (message) {
        case platform::WM_LBUTTONDOWN: {
            const int px = DragPoint().x - x_;
            const int py = DragPoint().y - y_;
            // The rows are tested before the tabs, so a press where both overlap selects a row.
            if (current_ != nullptr && InRowArea(px, py)) {
                SelectRow(RowAtOffset(current_->view.firstVisible, py - area_.y, kListRowHeight));
                break;
            }
            // Where tab areas overlap, the tab added first wins. A press outside all of them
            // changes nothing.
            for (auto& tab : tabs_) {
                if (px >= tab->x && px <= tab->x + tab->width && py >= tab->y &&
                    py <= tab->y + tab->height) {
                    SelectTab(tab.get());
                    break;
                }
            }
            break;
        }
        case platform::WM_LBUTTONDBLCLK: {
            const int px = DragPoint().x - x_;
            const int py = DragPoint().y - y_;
            // Acts on the current selection and does not work out the row under the pointer again.
            if (current_ == nullptr || !InRowArea(px, py) || !current_->view.HasSelection()) break;
            if (GdiComponents::instance != nullptr)
                GdiComponents::instance->UseCatalogueRow(
                    current_->key, current_->view.rows[current_->view.selected].id);
            break;
        }
        case platform::WM_KEYDOWN:
            if (current_ == nullptr) break;
            // A row chosen by key lasts while the pointer is off the rows; over them, the next
            // tick selects the row under the pointer again.
            if (param == platform::VK_UP) SelectRow(current_->view.selected - 1);
            if (param == platform::VK_DOWN) SelectRow(current_->view.selected + 1);
            break;
        case platform::WM_MOUSEWHEEL:
            // The wheel scrolls the rows; the row under the pointer is selected at the next
            // tick, as always (a selection moved by the wheel would be taken back by it).
            if (current_ != nullptr &&
                current_->view.ScrollByWheel(static_cast<int>(param), visibleRows_))
                dirty_ = true;
            break;
        case platform::WM_CONTEXTMENU: {
            int cursorX = 0, cursorY = 0;
            platform::GetCursorPos(&cursorX, &cursorY);
            // The position is read once and used for both the test and the menu. A request outside
            // the rows is the one case in which this method returns false.
            if (current_ == nullptr || !InRowArea(cursorX - x_, cursorY - y_)) return false;
            // The choice comes back as WM_COMMAND; the menu is tracked without the engine lock.
            EngineLockReleased unlocked;
            platform::TrackPopupMenu(menu_, platform::TPM_RIGHTBUTTON, cursorX, cursorY, window_);
            break;
        }
        case platform::WM_COMMAND:
            if (current_ == nullptr) break;
            // The low word is the id given to AppendString in the constructor.
            if (platform::LoWord(static_cast<platform::WParam>(param)) == kTabbedListDelete)
                DeleteSelectedRow();
            if (platform::LoWord(static_cast<platform::WParam>(param)) == kTabbedListSortByName)
                SortTab(*current_, true);
            if (platform::LoWord(static_cast<platform::WParam>(param)) == kTabbedListSortByDate)
                SortTab(*current_, false);
            break;
        default:
            break;
    }
    return true;
}
