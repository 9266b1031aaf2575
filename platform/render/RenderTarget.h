#pragma once
// An off-screen colour target with a depth buffer, and its read-back into memory.
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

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
    // The picture as BGRA, top row first, width * 4 bytes a row.
    void ReadBack(std::vector<std::uint8_t>* pixels);

    int Width() const { return width_; }
    int Height() const { return height_; }

  private:
    RenderTarget() = default;
    int width_ = 0;
    int height_ = 0;
    unsigned framebuffer_ = 0;
    unsigned color_ = 0;
    unsigned depth_ = 0;
};

}  // namespace platform
