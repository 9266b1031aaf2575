#pragma once
// The collision mode and its fade: colliders are shown (or hidden) one at a time, one every
// 0.1 s, in list order.
#include <cstddef>
#include <cstdint>

class CollisionFade {
  public:
    static constexpr float kStepSeconds = 0.1f;

    int Mode() const { return mode_; }
    // Applied only from off (any request but fading out) and from on (any but fading in);
    // during a fade every request is ignored. Values outside 0..3 are ignored too.
    bool Request(int requested);
    // Sets the mode without the transition rules.
    void Force(int mode);
    // The collider list changed: the next fade starts from its first collider.
    void Restart();

    struct Step {
        int index = -1;  // collider to redraw (and announce with its sound); -1 for none
        std::uint8_t alpha = 0;
    };
    // Advances the fade by seconds with count colliders. The fade ends once every collider
    // was stepped (at once without colliders).
    Step Advance(float seconds, std::size_t count);

  private:
    int mode_ = 0;
    std::size_t index_ = 0;
    float timer_ = 0.0f;
};
