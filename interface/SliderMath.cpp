#include "interface/SliderMath.h"

#include <algorithm>
#include <cmath>

int VolumeFromSliderValue(float value) {
    return static_cast<int>(std::log(static_cast<double>(value) + 0.001) * 2000.0);
}

float GravityFactorFromSliderValue(float value) {
    // The two ends are compared in different precisions on purpose: 0.6f is slightly above
    // 0.6, so a slider at exactly 0.6 already has gravity (1.8).
    if (value > 0.4f && value < 0.6) return 0.0f;
    return (value - 0.5f) * 18.0f;
}

float SliderValueFromGravityFactor(float factor) { return factor * 0.055555556f + 0.5f; }

float SliderValueAt(int offset, int trackStart, int trackLength) {
    if (trackLength <= 0) return 0.0f;
    return static_cast<float>(offset - trackStart) / static_cast<float>(trackLength);
}

std::optional<int> KnobDragOffset(int cursor, int knobCentre, int dragPoint, int offset,
                                  int trackStart, int trackEnd) {
    const int d = cursor - dragPoint;
    if (d == 0 || (cursor < knobCentre && d > 0) || (cursor > knobCentre && d < 0))
        return std::nullopt;
    return std::clamp(offset + d, trackStart, std::max(trackStart, trackEnd));
}
