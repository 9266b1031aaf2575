#pragma once
// A knob dragged along a straight track; its position is a value from 0 to 1. Interface
// sliders set the volume and gravity; vertical ones scroll the lists.
#include "interface/GdiButton.h"

class GdiSlider : public GdiButton {
  public:
    // Horizontal interface slider; pressedPath (may be empty) is the second knob picture.
    GdiSlider(platform::ImgDecoder* decoder, const std::string& knobPath,
              const std::string& pressedPath, int offsetX, int offsetY, int trackLength,
              GdiBase* parent, int actionCode);
    // Vertical scroll slider with an automatic id.
    GdiSlider(platform::ImgDecoder* decoder, const std::string& knobPath, int offsetX, int offsetY,
              int trackLength, GdiBase* parent);

    // Clamped to [0, 1]; moves the knob and applies the value when it changed.
    void SetValue(float value);
    float Value() const { return value_; }
    void SetPressed(bool on) override;
    void OnTick() override;
    // Acts on the value by action code (volume; gravity once the ragdoll can take it).
    void ApplyValue();
    // Puts the knob where the engine state says (mute for "sound").
    void SyncFromState();

  private:
    void PlaceKnob();
    int& AxisOffset() { return vertical_ ? offsetY_ : offsetX_; }

    bool enabled_ = true;
    bool vertical_ = false;
    float value_ = 0.0f;
    int trackLength_ = 0;
    int trackStart_ = 0;
    int trackEnd_ = 0;
};
