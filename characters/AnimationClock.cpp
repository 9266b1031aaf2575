#include "characters/AnimationClock.h"

#include <cmath>

int AnimationClock::Take(double seconds) {
    if (!(seconds > 0.0)) return 0;
    carried_ += seconds;
    const double ticks = std::floor(carried_ / kTick + 0.5);
    if (ticks < 1.0) return 0;
    carried_ -= ticks * kTick;
    return static_cast<int>(ticks);
}
