#pragma once
// The character's animation moves in whole ticks of a binary fraction of a second, so that
// sums of ticks are exact: a looping segment then passes through the very same poses every
// time round, and the renderer can show a frame it drew before instead of drawing it again.
// At the normal speed a tick is 61/2048 s, just under the shortest frame (the pacing gate's
// 0.03 s), so every frame moves the animation on by at least one tick and its pose is new, and
// only now and then does a frame move two. A
// slower speed halves the tick as often as it takes to keep that so. What a frame's time
// leaves over whole ticks carries to the next frame (rounded to the nearest tick), so the
// animation keeps the clock's pace at every speed.
class AnimationClock {
  public:
    static constexpr double kTick = 61.0 / 2048.0;

    struct Steps {
        int count = 0;        // whole ticks to move on by, one at a time
        double tick = kTick;  // seconds of animation in each
    };

    // The ticks the animation moves for `seconds` more of frame time, played slower by
    // `speedDivisor` (above 1: slower).
    Steps Take(double seconds, double speedDivisor);
    // The tick at that speed: kTick halved until it is no longer than kTick / speedDivisor.
    static double TickAt(double speedDivisor);

  private:
    double carried_ = 0.0;  // seconds of animation, under half a tick either way
};
