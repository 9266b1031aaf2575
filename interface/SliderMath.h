#pragma once
// Values of the interface sliders.
#include <optional>

// Master volume in hundredths of a decibel: trunc(ln(value + 0.001) x 2000).
// 1 -> 1, 0.5 -> -1382, 0 -> -13815 (played volumes are clamped to [-10000, 0] later).
int VolumeFromSliderValue(float value);

// Gravity factor of a gravity slider value (antigravity sliders pass 1 - value): no gravity
// for 0.4 < v < 0.6, else (v - 0.5) x 18, so -9 at 0 and 9 at 1.
float GravityFactorFromSliderValue(float value);
// The gravity slider value that shows a gravity factor.
float SliderValueFromGravityFactor(float factor);

// Value of a knob offset on a track; a track of length 0 gives 0.
float SliderValueAt(int offset, int trackStart, int trackLength);

// One step of dragging a knob. cursor: the cursor on the slider's axis; knobCentre: the
// knob's centre on it; dragPoint: the previous cursor. Returns the new knob offset (clamped
// to the track) or nothing when the knob waits: it moves only once the cursor has reached
// its centre from the side it moves towards.
std::optional<int> KnobDragOffset(int cursor, int knobCentre, int dragPoint, int offset,
                                  int trackStart, int trackEnd);
