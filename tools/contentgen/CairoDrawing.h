// Drawing helpers shared by every picture the generator paints with Cairo (interface screens,
// textures, collider pictures): the palette, PNG encoding and a few shapes.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace contentgen {

struct Rgb {
    double r, g, b;
};
// One palette for every screen: deep indigo glass, warm amber accents, soft teal highlights.
inline const Rgb kPanelTop{0.20, 0.22, 0.42}, kPanelBottom{0.12, 0.13, 0.27};
inline const Rgb kAmber{1.0, 0.78, 0.34}, kTeal{0.31, 0.82, 0.77}, kText{0.95, 0.95, 1.0};
inline const Rgb kMuted{0.66, 0.69, 0.86};

using Draw = std::function<void(cairo_t*)>;

// A width x height ARGB picture drawn by `draw` on a transparent start, as PNG bytes.
std::vector<std::uint8_t> Png(int width, int height, const Draw& draw);

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r);
void SetRgb(cairo_t* cr, Rgb c, double a = 1);
// The game's four-pointed sparkle, centred on (x, y) with radius r.
void Sparkle(cairo_t* cr, double x, double y, double r, Rgb c, double alpha);

}  // namespace contentgen
