/*
 * Keeps a picture window at a fixed offset from its parent and exchanges its picture with a spare
 * on request. A swap puts the shown picture into the spare, so a second swap brings it back.
 */
#include "interface/GdiLabel.h"

GdiLabel::GdiLabel(platform::ImgDecoder* decoder, const std::string& path,
                   const std::string& secondPath, int offsetX, int offsetY, GdiBase* parent)
    : GdiBase(parent), offsetX_(offsetX), offsetY_(offsetY) {
    x_ = (parent ? parent->X() : 0) + offsetX;
    y_ = (parent ? parent->Y() : 0) + offsetY;
    CreateGdiWindow();
    LoadImage(decoder, path);
    Redraw(0, 0, 0);
    PlaceAndShow();
    if (!secondPath.empty() && second_.Load(decoder, secondPath)) {
        width_ = second_.Width();
        height_ = second_.Height();
    }
}

void GdiLabel::UpdatePosition() {
    MoveTo((parent_ ? parent_->X() : 0) + offsetX_, (parent_ ? parent_->Y() : 0) + offsetY_);
}

void GdiLabel::SwapImages() {
    // Swapping with an empty spare would take away the only picture.
    if (second_.Bitmap() == nullptr) return;
    picture_.Swap(second_);
    Redraw(alpha_, 0, 0);
    UpdatePosition();
}
