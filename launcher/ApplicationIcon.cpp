/*
 * Draws the application icon with cairo at a requested size and returns it as straight-alpha
 * pixels. DrawApplicationIcon renders the logo into an image surface, then converts it pixel by
 * pixel into a tightly packed array, row after row.
 */
#include "launcher/ApplicationIcon.h"

#include <cairo.h>

#include <cmath>

namespace {

// Cairo keeps premultiplied alpha; the resource table holds straight alpha.
std::uint32_t Unpremultiply(std::uint32_t pixel) {
    // Each channel is divided by alpha with rounding: at alpha 128, 64 becomes (64 * 255 + 64) /
    // 128 = 128, so 0x80402010 turns into 0x80804020. Alpha 0 returns early to avoid dividing by
    // zero.
    std::uint32_t alpha = pixel >> 24;
    if (alpha == 0) return 0;
    auto channel = [&](int shift) {
        std::uint32_t value = (pixel >> shift) & 0xFF;
        return std::min<std::uint32_t>(255, (value * 255 + alpha / 2) / alpha) << shift;
    };
    return (alpha << 24) | channel(16) | channel(8) | channel(0);
}

// The game's sparkle logo: a warm glow with a white four-pointed sparkle, as the interface
// draws it.
void DrawSparkleLogo(cairo_t* cr, double size) {
    const double c = size / 2;
    cairo_pattern_t* glow = cairo_pattern_create_radial(c, c, 0, c, c, c);
    cairo_pattern_add_color_stop_rgba(glow, 0, 1.0, 0.95, 0.75, 1);
    cairo_pattern_add_color_stop_rgba(glow, 0.35, 1.0, 0.78, 0.34, 0.9);
    cairo_pattern_add_color_stop_rgba(glow, 1, 1.0, 0.47, 0.2, 0);
    cairo_set_source(cr, glow);
    cairo_arc(cr, c, c, c, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);
    // At size 64, c is 32 and r is 25.6, so the tips end 6.4 pixels from the edges. Both control
    // points of each curve coincide near the centre, which pulls the sides inward.
    const double r = c * 0.8;
    cairo_move_to(cr, c, c - r);
    cairo_curve_to(cr, c + r * 0.15, c - r * 0.15, c + r * 0.15, c - r * 0.15, c + r, c);
    cairo_curve_to(cr, c + r * 0.15, c + r * 0.15, c + r * 0.15, c + r * 0.15, c, c + r);
    cairo_curve_to(cr, c - r * 0.15, c + r * 0.15, c - r * 0.15, c + r * 0.15, c - r, c);
    cairo_curve_to(cr, c - r * 0.15, c - r * 0.15, c - r * 0.15, c - r * 0.15, c, c - r);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.95);
    cairo_fill(cr);
}

}  // namespace

IconImage DrawApplicationIcon(int size) {
    IconImage image;
    image.size = size;
    image.pixels.assign(std::size_t(size) * std::size_t(size), 0);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    DrawSparkleLogo(cr, size);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < size; ++y) {
        // Rows are stepped by the stride cairo reports, which may exceed size * 4 bytes.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride);
        for (int x = 0; x < size; ++x) {
            image.pixels[std::size_t(y) * std::size_t(size) + std::size_t(x)] =
                Unpremultiply(row[x]);
        }
    }
    cairo_surface_destroy(surface);
    return image;
}
