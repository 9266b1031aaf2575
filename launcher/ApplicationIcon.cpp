#include "launcher/ApplicationIcon.h"

#include <cairo.h>

#include <cmath>

namespace {

// Cairo keeps premultiplied alpha; the resource table holds straight alpha.
std::uint32_t Unpremultiply(std::uint32_t pixel) {
    std::uint32_t alpha = pixel >> 24;
    if (alpha == 0) return 0;
    auto channel = [&](int shift) {
        std::uint32_t value = (pixel >> shift) & 0xFF;
        return std::min<std::uint32_t>(255, (value * 255 + alpha / 2) / alpha) << shift;
    };
    return (alpha << 24) | channel(16) | channel(8) | channel(0);
}

void DrawFace(cairo_t* cr, double size) {
    const double centre = size / 2;
    const double radius = size * 0.40;
    // Glow around the face.
    cairo_pattern_t* glow =
        cairo_pattern_create_radial(centre, centre, radius * 0.8, centre, centre, size / 2);
    cairo_pattern_add_color_stop_rgba(glow, 0, 1.0, 0.85, 0.3, 0.8);
    cairo_pattern_add_color_stop_rgba(glow, 1, 1.0, 0.85, 0.3, 0.0);
    cairo_set_source(cr, glow);
    cairo_paint(cr);
    cairo_pattern_destroy(glow);
    // The face, lit from the upper left.
    cairo_pattern_t* body = cairo_pattern_create_radial(
        centre - radius * 0.35, centre - radius * 0.35, radius * 0.1, centre, centre, radius);
    cairo_pattern_add_color_stop_rgb(body, 0, 1.0, 0.98, 0.75);
    cairo_pattern_add_color_stop_rgb(body, 1, 1.0, 0.72, 0.15);
    cairo_arc(cr, centre, centre, radius, 0, 2 * M_PI);
    cairo_set_source(cr, body);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(body);
    cairo_set_source_rgb(cr, 0.75, 0.42, 0.05);
    cairo_set_line_width(cr, std::max(1.0, size / 32));
    cairo_stroke(cr);
    // Eyes and smile.
    cairo_set_source_rgb(cr, 0.25, 0.15, 0.05);
    const double eye = std::max(0.9, size * 0.055);
    cairo_arc(cr, centre - radius * 0.35, centre - radius * 0.2, eye, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_arc(cr, centre + radius * 0.35, centre - radius * 0.2, eye, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_set_line_width(cr, std::max(1.0, size / 20));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_arc(cr, centre, centre + radius * 0.05, radius * 0.5, M_PI * 0.2, M_PI * 0.8);
    cairo_stroke(cr);
    // A glint on the forehead.
    if (size >= 32) {
        cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
        cairo_arc(cr, centre - radius * 0.45, centre - radius * 0.55, size * 0.04, 0, 2 * M_PI);
        cairo_fill(cr);
    }
}

}  // namespace

IconImage DrawApplicationIcon(int size) {
    IconImage image;
    image.size = size;
    image.pixels.assign(std::size_t(size) * std::size_t(size), 0);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    DrawFace(cr, size);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < size; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride);
        for (int x = 0; x < size; ++x) {
            image.pixels[std::size_t(y) * std::size_t(size) + std::size_t(x)] =
                Unpremultiply(row[x]);
        }
    }
    cairo_surface_destroy(surface);
    return image;
}
