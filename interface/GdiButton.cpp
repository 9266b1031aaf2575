/*
 * Runs a button as an element with an offset from its parent and two exchangeable pictures. Create
 * builds the window with the first picture and then loads the second; afterwards OnTick swaps them
 * as the cursor enters and leaves a push button, while a toggle button changes through Toggle.
 * After each swap picture_ is the one shown and second_ the one waiting.
 */
#include "interface/GdiButton.h"

#include "engine/SoundManager.h"
#include "interface/GdiAction.h"
#include "interface/TickCursor.h"

GdiButton::GdiButton(GdiBase* parent, int actionCode, int offsetX, int offsetY)
    : GdiBase(parent, actionCode), offsetX_(offsetX), offsetY_(offsetY) {
    x_ = (parent ? parent->X() : 0) + offsetX;
    y_ = (parent ? parent->Y() : 0) + offsetY;
}

GdiButton::GdiButton(GdiBase* parent, int offsetX, int offsetY)
    : GdiBase(parent), offsetX_(offsetX), offsetY_(offsetY) {
    x_ = (parent ? parent->X() : 0) + offsetX;
    y_ = (parent ? parent->Y() : 0) + offsetY;
}

GdiButton* GdiButton::Create(platform::ImgDecoder* decoder, const std::string& path,
                             const std::string& secondPath, int offsetX, int offsetY, bool toggle,
                             GdiBase* parent, int actionCode) {
    auto* button = new GdiButton(parent, actionCode, offsetX, offsetY);
    button->toggle_ = toggle;
    button->BuildWindow(decoder, path, secondPath);
    return button;
}

GdiButton* GdiButton::CreatePlain(platform::ImgDecoder* decoder, const std::string& path,
                                  int offsetX, int offsetY, GdiBase* parent, int actionCode) {
    return Create(decoder, path, std::string(), offsetX, offsetY, false, parent, actionCode);
}

void GdiButton::BuildWindow(platform::ImgDecoder* decoder, const std::string& path,
                            const std::string& secondPath) {
    CreateGdiWindow();
    LoadImage(decoder, path);
    Redraw(0, 0, 0);
    PlaceAndShow();
    LoadSecondPicture(decoder, secondPath);
}

void GdiButton::LoadSecondPicture(platform::ImgDecoder* decoder, const std::string& path) {
    if (path.empty() || !second_.Load(decoder, path)) return;
    // The second picture's size becomes the element's size, which the hover test and later moves
    // use.
    width_ = second_.Width();
    height_ = second_.Height();
}

void GdiButton::SwapImages() {
    state_ = !state_;
    picture_.Swap(second_);
    Redraw(alpha_, 0, 0);
}

void GdiButton::Toggle() {
    if (toggle_) SwapImages();
}

// Sets nothing itself: a differing state runs the button's action, and flipping the state is left
// to that action, as ToggleColliders does.
void GdiButton::SetState(bool on) {
    if (on != state_) ExecuteAction(this);
}

void GdiButton::UpdatePosition() {
    MoveTo((parent_ ? parent_->X() : 0) + offsetX_, (parent_ ? parent_->Y() : 0) + offsetY_);
}

// Does not call the base tick, so DragFollow does not move a button from here.
void GdiButton::OnTick() {
    int cursorX = 0, cursorY = 0;
    TickCursor::Get(&cursorX, &cursorY);
    const bool hover =
        cursorX >= x_ && cursorX <= x_ + width_ && cursorY >= y_ && cursorY <= y_ + height_;
    // For a push button the state means hovered, so the pictures are swapped only on a tick where
    // the two differ.
    if (!toggle_ && HasSecondPicture() && hover != state_) SwapImages();
    // Sounds once on entering, not on every tick spent inside.
    if (hover && !hovered_ && actionCode_ != kActionGotoWeb &&
        actionCode_ != kActionGetMoreClusters && SoundManager::instance != nullptr) {
        SoundManager::instance->Play(kSoundMouseOver, 100.0f);
    }
    hovered_ = hover;
}
