#pragma once
// An off-screen colour target with a depth buffer, and its read-back into memory.
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

// A rectangle of target pixels, top row 0; right and bottom are one past the last pixel.
struct PixelBox {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return right <= left || bottom <= top; }
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};
// The smallest box holding both (an empty box adds nothing).
PixelBox Union(const PixelBox& a, const PixelBox& b);

class RenderTarget {
  public:
    // Needs the device current; null when the framebuffer cannot be completed.
    static std::unique_ptr<RenderTarget> Create(int width, int height);
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    // Draw into the target from now on, over its whole size.
    void Bind();
    // Colour (BGRA bytes, alpha ignored) and depth.
    void Clear(std::uint32_t colorBgra, float depth);
    // As Clear, inside the box alone; where the device can, without running its fragment stage.
    void ClearBox(const PixelBox& box, std::uint32_t colorBgra, float depth);
    // The picture as BGRA, top row first, width * 4 bytes a row.
    void ReadBack(std::vector<std::uint8_t>* pixels);
    // The pixels inside the box into their place in a picture of the target's size (as
    // ReadBack gives it); the rest of the picture is left as it is.
    void ReadBackBox(const PixelBox& box, std::vector<std::uint8_t>* pixels);

    int Width() const { return width_; }
    int Height() const { return height_; }

  private:
    RenderTarget() = default;
    int width_ = 0;
    int height_ = 0;
    unsigned framebuffer_ = 0;
    unsigned color_ = 0;  // textures, so that a box of them can be cleared in place
    unsigned depth_ = 0;
    bool clearsTextureBoxes_ = false;
};

}  // namespace platform
