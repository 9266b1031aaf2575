/*
 * Wraps a Cairo ARGB32 image so that direct byte access and Cairo or Pango drawing can be mixed.
 * Methods that write bytes flush before and mark dirty after; text goes through a Cairo context
 * and is flushed at the end, which keeps the bytes current between calls. Rectangles are cut to
 * the surface first, so the pixel loops need no bounds checks of their own.
 */
#include "platform/graphics/Surface.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstring>

#include "platform/graphics/Font.h"

namespace platform {

namespace {

constexpr int kMaxSide = 32768;

// Red sits in the lowest byte: 0x000080FF gives red 1.0, green about 0.5 and blue 0.
void SetSourceColourRef(cairo_t* cr, std::uint32_t colourRef) {
    cairo_set_source_rgb(cr, (colourRef & 0xFF) / 255.0, ((colourRef >> 8) & 0xFF) / 255.0,
                         ((colourRef >> 16) & 0xFF) / 255.0);
}

// Clips the rectangle to the surface; false when nothing is left.
bool Clip(int surfaceWidth, int surfaceHeight, int* x, int* y, int* width, int* height) {
    // On a surface 100 wide, x = -10 with width 30 becomes x = 0 with width 20. A zero or negative
    // width gives right <= left and leaves nothing.
    int left = std::max(*x, 0), top = std::max(*y, 0);
    int right = std::min(*x + *width, surfaceWidth), bottom = std::min(*y + *height, surfaceHeight);
    if (right <= left || bottom <= top) return false;
    *x = left;
    *y = top;
    *width = right - left;
    *height = bottom - top;
    return true;
}

}  // namespace

std::unique_ptr<Surface> Surface::Create(int width, int height) {
    if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide) return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        // On failure Cairo returns an error object and not null, so the status is what tells, and
        // the object is still released.
        cairo_surface_destroy(surface);
        return nullptr;
    }
    // Cairo's ARGB32 stride is width * 4: rows follow each other without gaps.
    if (cairo_image_surface_get_stride(surface) != width * 4) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return std::unique_ptr<Surface>(new Surface(surface, width, height));
}

Surface::Surface(cairo_surface_t* surface, int width, int height)
    : surface_(surface), width_(width), height_(height) {
    cairo_surface_flush(surface_);
    // The byte count is computed as size_t: 20000 x 30000 pixels take 2400000000 bytes, more than
    // a 32-bit int holds.
    if (std::uint8_t* pixels = Pixels())
        std::memset(pixels, 0, static_cast<size_t>(Stride()) * height_);
    cairo_surface_mark_dirty(surface_);
}

Surface::~Surface() { cairo_surface_destroy(surface_); }

std::uint8_t* Surface::Pixels() { return cairo_image_surface_get_data(surface_); }
const std::uint8_t* Surface::Pixels() const { return cairo_image_surface_get_data(surface_); }

void Surface::MarkDirty() { cairo_surface_mark_dirty(surface_); }

void Surface::FillRect(int x, int y, int width, int height, std::uint32_t colourRef) {
    if (!Clip(width_, height_, &x, &y, &width, &height)) return;
    cairo_surface_flush(surface_);
    // On a little-endian machine an ARGB32 word lies in memory as blue, green, red, alpha, so
    // 0x00FF8000 is written as FF 80 00 FF.
    const std::uint8_t pixel[4] = {static_cast<std::uint8_t>((colourRef >> 16) & 0xFF),
                                   static_cast<std::uint8_t>((colourRef >> 8) & 0xFF),
                                   static_cast<std::uint8_t>(colourRef & 0xFF), 0xFF};
    for (int row = y; row < y + height; ++row) {
        std::uint8_t* p = Row(row) + x * 4;
        for (int i = 0; i < width; ++i, p += 4) std::memcpy(p, pixel, 4);
    }
    cairo_surface_mark_dirty(surface_);
}

void Surface::DrawText(const Font& font, const std::string& text, int x, int y,
                       std::uint32_t colourRef) {
    DrawTextClipped(font, text, x, y, colourRef, 0, 0, width_, height_);
}

void Surface::DrawTextClipped(const Font& font, const std::string& text, int x, int y,
                              std::uint32_t colourRef, int clipX, int clipY, int clipWidth,
                              int clipHeight) {
    if (width_ == 0 || height_ == 0 || text.empty()) return;
    // Only the clip rectangle is cut to the surface. The text origin stays as given, so text that
    // starts left of the clip shows just the part inside it.
    if (!Clip(width_, height_, &clipX, &clipY, &clipWidth, &clipHeight)) return;
    cairo_t* cr = cairo_create(surface_);
    cairo_rectangle(cr, clipX, clipY, clipWidth, clipHeight);
    cairo_clip(cr);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    pango_layout_set_font_description(layout, font.Description());
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    SetSourceColourRef(cr, colourRef);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    cairo_destroy(cr);
    // Completes pending drawing so that the glyphs are there for code that reads Pixels() next.
    cairo_surface_flush(surface_);
}

void Surface::SetAlpha(int x, int y, int width, int height, std::uint8_t alpha) {
    if (!Clip(width_, height_, &x, &y, &width, &height)) return;
    cairo_surface_flush(surface_);
    for (int row = y; row < y + height; ++row) {
        // Starts at the first pixel's alpha byte and steps whole pixels; the colour bytes are not
        // rescaled to the new alpha.
        std::uint8_t* p = Row(row) + x * 4 + 3;
        for (int i = 0; i < width; ++i, p += 4) *p = alpha;
    }
    cairo_surface_mark_dirty(surface_);
}

// Meant to run once on straight alpha, since a second pass darkens again: with alpha 128 a channel
// of 200 becomes 100, then 50.
void Surface::Premultiply() {
    cairo_surface_flush(surface_);
    std::uint8_t* p = Pixels();
    const size_t count = static_cast<size_t>(width_) * height_;
    for (size_t i = 0; i < count; ++i, p += 4) {
        const unsigned a = p[3];
        p[0] = static_cast<std::uint8_t>(p[0] * a / 255);
        p[1] = static_cast<std::uint8_t>(p[1] * a / 255);
        p[2] = static_cast<std::uint8_t>(p[2] * a / 255);
    }
    cairo_surface_mark_dirty(surface_);
}

}  // namespace platform
