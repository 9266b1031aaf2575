#pragma once
// The character's animation moves in whole ticks of 1/32 s, a binary fraction, so that sums of
// ticks are exact: a looping segment then passes through the very same poses every time
// round, and the renderer can show a frame it drew before instead of drawing it again. What a
// frame's time leaves over whole ticks carries to the next frame (rounded to the nearest
// tick), so the animation keeps the clock's pace.
class AnimationClock {
  public:
    static constexpr double kTick = 1.0 / 32.0;

    // The whole ticks the animation moves for `seconds` more of frame time.
    int Take(double seconds);

  private:
    double carried_ = 0.0;
};
