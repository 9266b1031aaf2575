/*
 * Shows text rows in a window of its own beside a scroll slider. Rows live in view_, are painted
 * into the surface pixels_ and reach the screen through Redraw. The knob decides the selection:
 * SelectRow moves it to match the new row, and each tick reads it back and selects the row it
 * stands for. Changes merely set dirty_, so several of them between two ticks cost one painting.
 */
#include "interface/GdiListBox.h"

#include <algorithm>

#include "interface/InterfaceFile.h"
#include "platform/window/LayeredWindow.h"

std::unique_ptr<platform::Font> CreateListFont() {
    return platform::Font::Create("Verdana", kListRowHeight, platform::kFontWeightBold);
}

GdiListBox::GdiListBox(platform::ImgDecoder* decoder, int offsetX, int offsetY, int width,
                       int height, const std::string& scrollPicture, int scrollX, int scrollY,
                       int scrollLength, GdiBase* parent, int actionCode)
    : GdiBase(parent, actionCode), offsetX_(offsetX), offsetY_(offsetY) {
    x_ = (parent ? parent->X() : 0) + offsetX;
    y_ = (parent ? parent->Y() : 0) + offsetY;
    // Sizes come from interface files: bounded before they size the picture.
    width_ = std::clamp(width, 0, kMaxContentExtent);
    height_ = std::clamp(height, 0, kMaxContentExtent);
    // A partial row at the bottom is not counted: a height of 100 gives 6 rows and leaves 4 pixels
    // over.
    visibleRows_ = height_ / kListRowHeight;
    pixels_ = platform::Surface::Create(width_, height_);
    // Starts the surface as white with full alpha. PaintRows fills no more than the rows that
    // exist, so the space below them keeps this white.
    if (pixels_ && pixels_->Height() > 0)
        std::fill_n(pixels_->Pixels(), static_cast<size_t>(pixels_->Stride()) * pixels_->Height(),
                    0xFF);
    CreateGdiWindow();
    Redraw(0, 0, 0);
    PlaceAndShow();
    font_ = CreateListFont();
    // The slider gets the list's parent, not the list, as its own parent. The list therefore has
    // to pass hiding, showing, redrawing and moving on to it by hand.
    slider_ = std::make_unique<GdiSlider>(decoder, scrollPicture, scrollX, scrollY, scrollLength,
                                          parent_);
    slider_->SetValue(0.0f);
}

GdiListBox::~GdiListBox() { slider_.reset(); }

void GdiListBox::AddRow(const std::string& text, bool enabled) {
    GdiListItem item;
    item.text = text;
    item.enabled = enabled;
    view_.rows.push_back(std::move(item));
    dirty_ = true;
}

std::string GdiListBox::GetSelectedText() const {
    return view_.HasSelection() ? view_.rows[view_.selected].text : std::string();
}

void GdiListBox::EnsureVisible(int row) {
    view_.EnsureVisible(row, visibleRows_);
    dirty_ = true;
}

void GdiListBox::SelectRow(int row) {
    if (!view_.SelectRow(row, visibleRows_)) return;
    // The knob has to follow the selection, or the next tick would select the row at the old knob
    // position again. A negative value means there is no position to set.
    const float value = view_.SliderValueForSelection();
    if (value >= 0.0f) slider_->SetValue(value);
    dirty_ = true;
}

GdiBase* GdiListBox::FindByHandle(platform::WindowHandle window) {
    if (window == window_) return this;
    if (slider_->Window() == window && window != nullptr) return slider_.get();
    return nullptr;
}

void GdiListBox::Redraw(std::uint8_t alpha, int sourceX, int sourceY) {
    alpha_ = alpha;
    if (window_ != nullptr && pixels_ && width_ > 0 && height_ > 0)
        platform::UpdateLayeredWindow(window_, x_, y_, width_, height_, *pixels_, sourceX, sourceY,
                                      alpha);
    if (slider_) slider_->Redraw(alpha, sourceX, sourceY);
}

void GdiListBox::UpdatePosition() {
    MoveTo((parent_ ? parent_->X() : 0) + offsetX_, (parent_ ? parent_->Y() : 0) + offsetY_);
    if (slider_) slider_->UpdatePosition();
}

void GdiListBox::Hide() {
    GdiBase::Hide();
    if (slider_) slider_->Hide();
}

void GdiListBox::Show() {
    GdiBase::Show();
    if (slider_) slider_->Show();
}

void GdiListBox::OnTick() {
    slider_->OnTick();
    if (view_.Count() == 0) {
        view_.selected = -1;
    } else {
        // Every tick selects the row under the knob. The small allowance keeps a selection's
        // own knob value on its row: k / (n - 1) times (n - 1) can come out just below k.
        const float rows = static_cast<float>(view_.Count() - 1);
        // The cast drops the fraction: with 5 rows a value of 0.6 gives about 2.4 and so row 2,
        // and the last row is reached just at the very end of the track.
        const int row = static_cast<int>(rows * slider_->Value() + 1e-4f);
        if (view_.FollowRow(row, visibleRows_)) dirty_ = true;
    }
    if (dirty_) PaintRows();
}

void GdiListBox::PaintRows() {
    // Cleared before the size check, so a list without a surface does not try again at every tick.
    dirty_ = false;
    if (!pixels_ || width_ == 0 || height_ == 0) return;
    const int end = std::min(view_.firstVisible + visibleRows_, view_.Count());
    for (int index = view_.firstVisible; index < end; ++index) {
        const int top = (index - view_.firstVisible) * kListRowHeight;
        pixels_->FillRect(0, top, width_, kListRowHeight,
                          index == view_.selected ? kListSelection : kListWhite);
        const GdiListItem& row = view_.rows[index];
        pixels_->DrawText(*font_, row.text, 2, top, row.enabled ? 0 : kListDisabledText);
    }
    // The row colours carry no alpha (kListWhite is 0xFFFFFF), so the whole surface is made opaque
    // once the drawing is done and before the window is updated.
    pixels_->SetAlpha(0, 0, width_, height_, 255);
    Redraw(alpha_, 0, 0);
}

bool GdiListBox::HandleMessage(unsigned message, std::intptr_t param) {
    switch (message) {
        case platform::WM_LBUTTONDOWN:
            SelectRow(RowAtOffset(view_.firstVisible, DragPoint().y - y_, kListRowHeight));
            break;
        case platform::WM_KEYDOWN:
            // The index may lie outside the list, such as -1 when going up from row 0; the bounds
            // are left to the view's SelectRow.
            if (param == platform::VK_UP) SelectRow(view_.selected - 1);
            if (param == platform::VK_DOWN) SelectRow(view_.selected + 1);
            break;
        case platform::WM_MOUSEWHEEL:
            SelectRow(RowAfterWheel(view_.selected, static_cast<int>(param)));
            break;
        default:
            break;
    }
    return true;
}
