/*
 * Paints the body textures of a character as PNGs, one for its own look and one for each further
 * skin. The square is split into quarters by RegionPixels, which both the painting and the texture
 * coordinates from SkinTextureRegion rely on, so a skin fits the mesh without changes to it.
 * CharacterSkins gathers the SkinStyle records, and PaintSkin turns each into a picture: flat
 * colours first, then an optional pattern over chosen quarters.
 */
#include "tools/contentgen/SkinTextures.h"

#include <cmath>

#include "tools/contentgen/CairoDrawing.h"
#include "tools/contentgen/MathTypes.h"

namespace contentgen {

namespace {

constexpr int kHalf = kSkinTextureSize / 2;
constexpr double kInset = 2;

struct PixelRect {
    double x, y, w, h;
};

// Any slot not named here shares the last quarter, so pass only textured slots; a face material
// would silently land there.
PixelRect RegionPixels(int slot) {
    switch (slot) {
        case kSkin:
            return {0, 0, kHalf, kHalf};
        case kBelly:
            return {kHalf, 0, kHalf, kHalf};
        case kAccent:
            return {0, kHalf, kHalf, kHalf};
        default:
            return {kHalf, kHalf, kHalf, kHalf};
    }
}

enum class Pattern { None, Stripes, Spots, Sparkles };

// Filled by position in the tables below, so adding or moving a field means revising each of them.
// The colours must stay in step with kTexturedSlots, because PaintSkin pairs the two by index.
struct SkinStyle {
    std::string fileName, displayName;
    Rgb colours[4];  // per textured slot, in kTexturedSlots order
    Pattern pattern = Pattern::None;
    Rgb patternColour{0, 0, 0};
    std::vector<int> patternSlots;
};

// Patterns repeat across the region's width, so the seam where a piece closes round matches.
void PaintPattern(cairo_t* cr, const PixelRect& r, Pattern pattern, Rgb colour) {
    cairo_save(cr);
    cairo_rectangle(cr, r.x, r.y, r.w, r.h);
    // Waves and spots can run past the region's edge; without the clip they would spill into the
    // neighbouring quarter. The restore at the end lifts it again.
    cairo_clip(cr);
    SetRgb(cr, colour);
    if (pattern == Pattern::Stripes) {
        for (double y = r.y + 6; y < r.y + r.h; y += 18) {
            // The upper edge is drawn left to right and the lower edge back again, 7 pixels
            // further down, which encloses a ribbon. Four whole waves fit the width, so both ends
            // have the same height. The step of 4 divides the width of 128, so the path reaches
            // the far edge.
            cairo_move_to(cr, r.x, y);
            for (double x = 0; x <= r.w; x += 4)
                cairo_line_to(cr, r.x + x, y + 3 * std::sin(2 * kPi * x / r.w * 4));
            for (double x = r.w; x >= 0; x -= 4)
                cairo_line_to(cr, r.x + x, y + 7 + 3 * std::sin(2 * kPi * x / r.w * 4));
            cairo_close_path(cr);
            cairo_fill(cr);
        }
    } else {
        // Everything but Stripes comes here, and all but Spots draws sparkles. Pattern::None
        // therefore needs an empty slot list, as OwnLook gives it.
        int row = 0;
        for (double y = r.y + 10; y < r.y + r.h; y += 21, ++row) {
            // Odd rows shift by half a step: centres at 8, 40, 72, 104, then at 24, 56, 88, 120.
            // The step of 32 divides 128, so the spacing carries on over the seam.
            for (double x = (row % 2) * 16.0; x < r.w; x += 32) {
                if (pattern == Pattern::Spots) {
                    cairo_arc(cr, r.x + x + 8, y, 6.5, 0, 2 * kPi);
                    // Filling clears the path at once; otherwise cairo_arc would draw a line from
                    // the previous spot to the next.
                    cairo_fill(cr);
                } else {
                    Sparkle(cr, r.x + x + 8, y, 8, colour, 1.0);
                }
            }
        }
    }
    cairo_restore(cr);
}

std::vector<std::uint8_t> PaintSkin(const SkinStyle& style) {
    return Png(kSkinTextureSize, kSkinTextureSize, [&style](cairo_t* cr) {
        for (int i = 0; i < 4; ++i) {
            const PixelRect r = RegionPixels(kTexturedSlots[i]);
            cairo_rectangle(cr, r.x, r.y, r.w, r.h);
            SetRgb(cr, style.colours[i]);
            cairo_fill(cr);
        }
        // Runs after the base colours, which would otherwise cover the pattern.
        for (int slot : style.patternSlots)
            PaintPattern(cr, RegionPixels(slot), style.pattern, style.patternColour);
    });
}

Rgb ColourOf(const Material& m) { return {m.r, m.g, m.b}; }

// Takes the colours from the figure's materials, so a changed material also changes this skin. The
// list is indexed by slot and must hold all four textured ones.
SkinStyle OwnLook(const Character& c) {
    const std::vector<Material>& m = c.figure.materials;
    return {c.figure.name + "Classic.png",
            c.figure.name + " Classic",
            {ColourOf(m[kSkin]), ColourOf(m[kBelly]), ColourOf(m[kAccent]), ColourOf(m[kExtra])},
            Pattern::None,
            {0, 0, 0},
            {}};
}

// Any name but the first two gets the last set, so a new figure needs its own branch. The pattern
// goes on the fur in the first two sets and on the belly in the last.
std::vector<SkinStyle> FurtherSkins(const std::string& name) {
    if (name == "Pip") {
        return {{"PipSnowFox.png",
                 "Snow Fox",
                 {{0.93, 0.95, 1.0}, {0.80, 0.88, 1.0}, {0.70, 0.82, 1.0}, {0.50, 0.58, 0.80}},
                 Pattern::Sparkles,
                 {0.70, 0.82, 1.0},
                 {kSkin}},
                {"PipTigerStripes.png",
                 "Tiger Stripes",
                 {{1.0, 0.66, 0.18}, {1.0, 0.93, 0.80}, {1.0, 0.80, 0.60}, {0.30, 0.16, 0.10}},
                 Pattern::Stripes,
                 {0.30, 0.16, 0.10},
                 {kSkin}},
                {"PipBubblegum.png",
                 "Bubblegum Spots",
                 {{1.0, 0.62, 0.80}, {1.0, 0.90, 0.95}, {1.0, 0.98, 0.70}, {0.85, 0.35, 0.60}},
                 Pattern::Spots,
                 {1.0, 0.96, 0.55},
                 {kSkin}}};
    }
    if (name == "Bramble") {
        return {{"BrambleAutumn.png",
                 "Autumn Leaves",
                 {{0.86, 0.45, 0.18}, {0.98, 0.88, 0.66}, {0.95, 0.55, 0.15}, {0.45, 0.28, 0.16}},
                 Pattern::Spots,
                 {0.98, 0.75, 0.25},
                 {kSkin}},
                {"BrambleFrost.png",
                 "Frosty Moss",
                 {{0.70, 0.86, 0.90}, {0.92, 0.97, 1.0}, {0.55, 0.85, 0.95}, {0.45, 0.50, 0.62}},
                 Pattern::Sparkles,
                 {1.0, 1.0, 1.0},
                 {kSkin}},
                {"BrambleHoney.png",
                 "Honey Bear",
                 {{0.80, 0.58, 0.25}, {1.0, 0.92, 0.65}, {0.98, 0.80, 0.30}, {0.45, 0.30, 0.15}},
                 Pattern::Stripes,
                 {0.95, 0.80, 0.35},
                 {kSkin}}};
    }
    return {{"NovaSunburst.png",
             "Sunburst",
             {{1.0, 0.88, 0.70}, {0.98, 0.62, 0.18}, {0.98, 0.84, 0.30}, {0.95, 0.40, 0.25}},
             Pattern::Sparkles,
             {1.0, 0.95, 0.55},
             {kBelly}},
            {"NovaMintComet.png",
             "Mint Comet",
             {{0.78, 0.96, 0.88}, {0.20, 0.66, 0.60}, {0.35, 0.85, 0.80}, {0.95, 0.98, 1.0}},
             Pattern::Stripes,
             {0.92, 1.0, 0.97},
             {kBelly}},
            {"NovaNebula.png",
             "Nebula",
             {{0.72, 0.70, 0.95}, {0.25, 0.15, 0.45}, {0.55, 0.35, 0.85}, {0.85, 0.80, 1.0}},
             Pattern::Spots,
             {1.0, 0.90, 0.60},
             {kBelly}}};
}

}  // namespace

// Differs from the skin that OwnLook names: Pip.png here, PipClassic.png there.
std::string CharacterTextureName(const std::string& characterName) {
    return characterName + ".png";
}

// Converts pixels to fractions of the texture. The fur quarter, 0 to 128, becomes 2/256 to
// 126/256, or about 0.008 to 0.492.
UvRect SkinTextureRegion(int materialSlot) {
    const PixelRect r = RegionPixels(materialSlot);
    const double size = kSkinTextureSize;
    return {(r.x + kInset) / size, (r.y + kInset) / size, (r.x + r.w - kInset) / size,
            (r.y + r.h - kInset) / size};
}

std::vector<SkinPicture> CharacterSkins(const Character& character) {
    std::vector<SkinPicture> skins;
    const SkinStyle own = OwnLook(character);
    skins.push_back({own.fileName, own.displayName, PaintSkin(own)});
    for (const SkinStyle& style : FurtherSkins(character.figure.name))
        skins.push_back({style.fileName, style.displayName, PaintSkin(style)});
    return skins;
}

}  // namespace contentgen
