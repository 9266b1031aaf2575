#pragma once
// A 32-bit picture in memory with writable pixels.
//
// Pixel layout: 4 bytes per pixel in the order blue, green, red, alpha. Rows are stored
// TOP-DOWN (row 0 is the top of the picture, at Pixels()) and follow each other without gaps:
// Stride() == Width() * 4. Whether colours are premultiplied is the owner's business: the
// decoder delivers straight alpha, UpdateLayeredWindow expects premultiplied.
#include <cstdint>
#include <memory>
#include <string>

typedef struct _cairo_surface cairo_surface_t;

namespace platform {

class Font;

class Surface {
  public:
    // Every byte starts 0. Null for sizes below 0 or too large; a 0 x 0 surface is valid.
    static std::unique_ptr<Surface> Create(int width, int height);
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Stride() const { return width_ * 4; }
    int BitsPerPixel() const { return 32; }
    std::uint8_t* Pixels();
    const std::uint8_t* Pixels() const;
    std::uint8_t* Row(int y) { return Pixels() + static_cast<std::ptrdiff_t>(y) * Stride(); }

    // Fills the rectangle (clipped) with colour 0x00BBGGRR and alpha 255.
    void FillRect(int x, int y, int width, int height, std::uint32_t colourRef);
    // Draws UTF-8 text with its top-left at (x, y) in colour 0x00BBGGRR on a transparent
    // background (only the glyphs change pixels). Pixels under the glyphs are blended as
    // opaque colour, so callers usually set the alpha bytes afterwards.
    void DrawText(const Font& font, const std::string& text, int x, int y, std::uint32_t colourRef);
    // The same, changing no pixel outside the clip rectangle.
    void DrawTextClipped(const Font& font, const std::string& text, int x, int y,
                         std::uint32_t colourRef, int clipX, int clipY, int clipWidth,
                         int clipHeight);
    // Sets the alpha byte of every pixel in the rectangle (clipped).
    void SetAlpha(int x, int y, int width, int height, std::uint8_t alpha);
    // Multiplies blue, green and red of every pixel by its alpha / 255 (truncating).
    void Premultiply();

    // For Cairo drawing by the owner; call MarkDirty() after writing pixels directly and
    // before drawing with Cairo again.
    cairo_surface_t* CairoSurface() const { return surface_; }
    void MarkDirty();

  private:
    Surface(cairo_surface_t* surface, int width, int height);
    cairo_surface_t* surface_ = nullptr;
    int width_ = 0, height_ = 0;
};

}  // namespace platform
