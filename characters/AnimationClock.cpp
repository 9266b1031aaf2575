#include "characters/AnimationClock.h"

#include <cmath>

namespace {

// A divisor whose single-precision key steps came back to a power of two counts as it.
constexpr double kDivisorSlack = 1e-6;
// Ticks of kTick / 2^20 still sum exactly for years of animation.
constexpr int kMostHalvings = 20;

}  // namespace

double AnimationClock::TickAt(double speedDivisor) {
    double tick = kTick;
    for (int halvings = 0; halvings < kMostHalvings && speedDivisor > 1.0 + kDivisorSlack;
         ++halvings) {
        speedDivisor *= 0.5;
        tick *= 0.5;
    }
    return tick;
}

AnimationClock::Steps AnimationClock::Take(double seconds, double speedDivisor) {
    Steps steps;
    if (!(seconds > 0.0) || !(speedDivisor > 0.0)) return steps;
    steps.tick = TickAt(speedDivisor);
    carried_ += seconds / speedDivisor;
    const double ticks = std::floor(carried_ / steps.tick + 0.5);
    if (ticks < 1.0) return steps;
    carried_ -= ticks * steps.tick;
    steps.count = static_cast<int>(ticks);
    return steps;
}
