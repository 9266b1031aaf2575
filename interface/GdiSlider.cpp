/*
 * Turns the place of a knob on its track into a value from 0 to 1 and acts on it by action code.
 * SetValue goes from value to knob, while OnTick goes from the dragged cursor to knob and value;
 * both end in ApplyValue, which sets the sound volume or the ragdoll's gravity. SyncFromState runs
 * the other way and takes the value from the engine. A slider with another action code, such as a
 * list's, merely holds its value for its owner to read.
 */
#include "interface/GdiSlider.h"

#include <algorithm>
#include <cmath>

#include "characters/Character.h"
#include "characters/Ragdoll.h"
#include "engine/DebugLog.h"
#include "engine/SoundManager.h"
#include "interface/GdiAction.h"
#include "interface/SliderMath.h"
#include "interface/TickCursor.h"

GdiSlider::GdiSlider(platform::ImgDecoder* decoder, const std::string& knobPath,
                     const std::string& pressedPath, int offsetX, int offsetY, int trackLength,
                     GdiBase* parent, int actionCode)
    : GdiButton(parent, actionCode, offsetX, offsetY),
      trackLength_(std::max(0, trackLength)),
      trackStart_(offsetX),
      trackEnd_(offsetX + std::max(0, trackLength)) {
    BuildWindow(decoder, knobPath, pressedPath);
}

GdiSlider::GdiSlider(platform::ImgDecoder* decoder, const std::string& knobPath, int offsetX,
                     int offsetY, int trackLength, GdiBase* parent)
    : GdiButton(parent, offsetX, offsetY),
      vertical_(true),
      trackLength_(std::max(0, trackLength)),
      trackStart_(offsetY),
      trackEnd_(offsetY + std::max(0, trackLength)) {
    BuildWindow(decoder, knobPath, std::string());
}

void GdiSlider::PlaceKnob() {
    // With a value of 0.5, a track of 150 and a start at 20 the knob's offset becomes 95.
    // AxisOffset returns a reference, so this writes the offset along the track and leaves the
    // other one alone.
    AxisOffset() = static_cast<int>(value_ * static_cast<float>(trackLength_)) + trackStart_;
    UpdatePosition();
}

void GdiSlider::SetValue(float value) {
    // clamp would let NaN through, and casting it to int in PlaceKnob is undefined.
    if (std::isnan(value)) return;
    value = std::clamp(value, 0.0f, 1.0f);
    if (value == value_) return;
    value_ = value;
    PlaceKnob();
    ApplyValue();
}

void GdiSlider::SetPressed(bool on) {
    // The pictures are exchanged, not chosen, so a repeated call with the same state must not swap
    // them again.
    if (on == enabled_) return;
    enabled_ = on;
    if (HasSecondPicture()) {
        picture_.Swap(second_);
        Redraw(alpha_, 0, 0);
    }
}

void GdiSlider::OnTick() {
    if (!dragging_ || !enabled_) return;
    int cursorX = 0, cursorY = 0;
    if (!TickCursor::Get(&cursorX, &cursorY) || !DragButtonHeld()) return;
    GdiDragPoint& drag = DragPoint();
    const int cursor = vertical_ ? cursorY : cursorX;
    const int centre = vertical_ ? y_ + height_ / 2 : x_ + width_ / 2;
    const int dragAxis = vertical_ ? drag.y : drag.x;
    const auto offset =
        KnobDragOffset(cursor, centre, dragAxis, AxisOffset(), trackStart_, trackEnd_);
    // Stored even when there is no new offset, so the next tick measures from this cursor
    // position. dragAxis above holds the old one.
    drag = {cursorX, cursorY};
    if (!offset) return;
    const float value = SliderValueAt(*offset, trackStart_, trackLength_);
    if (value == value_) return;
    // Takes the dragged offset as it is; PlaceKnob would work it out again from the value, and its
    // cast could shift the knob by a pixel.
    AxisOffset() = *offset;
    value_ = value;
    UpdatePosition();
    ApplyValue();
}

void GdiSlider::ApplyValue() {
    if (actionCode_ == kActionSound) {
        const int volume = VolumeFromSliderValue(value_);
        if (SoundManager* sound = SoundManager::instance) {
            sound->SetMasterVolume(volume);
            sound->SetMuted(false);
        }
        LogText("Volume: " + std::to_string(volume) + " ");
    } else if (actionCode_ == kActionGravity || actionCode_ == kActionAntigravity) {
        Ragdoll* ragdoll = Character::instance ? Character::instance->ragdoll.get() : nullptr;
        if (!ragdoll) return;
        // The antigravity slider runs backwards: 0.25 there acts like 0.75 on the gravity slider.
        const float v = actionCode_ == kActionGravity ? value_ : 1.0f - value_;
        ragdoll->gravityFactor = GravityFactorFromSliderValue(v);
        const float g = ragdoll->gravityFactor * -9.8f;
        // The ragdoll is activated just when its gravity really changes; a factor of 0.5 gives
        // -4.9.
        if (g != ragdoll->gravity.y) {
            ragdoll->SetGravity(0.0f, g, 0.0f);
            ragdoll->Activate();
        }
    }
}

void GdiSlider::SyncFromState() {
    if (actionCode_ == kActionSound) {
        // Unmuting gives the full volume, knob at the end of its track.
        const SoundManager* sound = SoundManager::instance;
        if (sound == nullptr) return;
        value_ = sound->IsMuted() ? 0.0f : 1.0f;
        PlaceKnob();
        // ApplyValue unmutes the sound, so it must not run for a muted one; there only the knob
        // moves.
        if (value_ > 0.0f) ApplyValue();
    } else if (actionCode_ == kActionGravity || actionCode_ == kActionAntigravity) {
        const Ragdoll* ragdoll = Character::instance ? Character::instance->ragdoll.get() : nullptr;
        if (!ragdoll) return;
        const float value = SliderValueFromGravityFactor(ragdoll->gravityFactor);
        value_ = actionCode_ == kActionGravity ? value : 1.0f - value;
        PlaceKnob();
    }
}
