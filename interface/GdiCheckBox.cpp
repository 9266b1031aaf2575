#include "interface/GdiCheckBox.h"

GdiCheckBox::GdiCheckBox(int actionCode, platform::ImgDecoder* decoder, int x, int y,
                         const std::string& boxPath, const std::string& boxSecondPath,
                         const std::string& labelPath, const std::string& labelSecondPath,
                         int labelX, int labelY, GdiBase* parent)
    : GdiButton(parent, actionCode, x, y) {
    toggle_ = true;
    BuildWindow(decoder, boxPath, boxSecondPath);
    label_ =
        std::make_unique<GdiLabel>(decoder, labelPath, labelSecondPath, labelX, labelY, parent);
}

GdiCheckBox::~GdiCheckBox() { label_.reset(); }

// The box draws itself while being built, before its label exists.
void GdiCheckBox::Redraw(std::uint8_t alpha, int sourceX, int sourceY) {
    GdiButton::Redraw(alpha, sourceX, sourceY);
    if (label_) label_->Redraw(alpha, sourceX, sourceY);
}

void GdiCheckBox::UpdatePosition() {
    GdiButton::UpdatePosition();
    if (label_) label_->UpdatePosition();
}

void GdiCheckBox::Toggle() {
    SwapImages();
    if (label_) label_->SwapImages();
}

// The label is no child of the window, so it follows the box.
void GdiCheckBox::Hide() {
    GdiButton::Hide();
    if (label_) label_->Hide();
}

void GdiCheckBox::Show() {
    GdiButton::Show();
    if (label_) label_->Show();
}
