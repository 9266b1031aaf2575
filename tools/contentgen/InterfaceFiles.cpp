/*
 * Draws window backgrounds, buttons and knobs with cairo and writes them as PNG files, together
 * with the XML layouts that place live controls over them. WriteInterfaceFolder first collects a
 * table of file names, sizes and drawing functions, then renders it in one loop and finally writes
 * the layouts. Painted tracks, wells and captions share some constants with the XML coordinates
 * and match others only as literals, so moving a control means checking both. Layouts refer to
 * pictures by file name, so these must agree too.
 */
#include "tools/contentgen/InterfaceFiles.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <functional>
#include <memory>

#include "tools/contentgen/CairoDrawing.h"
#include "tools/contentgen/MathTypes.h"
#include "tools/contentgen/XmlText.h"

namespace contentgen {

namespace {

// The outline is inset by 1 so that its 2-pixel stroke, half of which falls outside the path, ends
// exactly at the picture's edge. The fill keeps the path for that stroke.
void Panel(cairo_t* cr, double w, double h, double radius) {
    RoundedRect(cr, 1, 1, w - 2, h - 2, radius);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgba(g, 0, kPanelTop.r, kPanelTop.g, kPanelTop.b, 0.96);
    cairo_pattern_add_color_stop_rgba(g, 1, kPanelBottom.r, kPanelBottom.g, kPanelBottom.b, 0.96);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    // Cairo holds its own reference to the current source, so the pattern can be released as soon
    // as it has been set and used.
    cairo_pattern_destroy(g);
    cairo_set_line_width(cr, 2);
    SetRgb(cr, {0.55, 0.58, 0.95}, 0.55);
    cairo_stroke(cr);
    // Soft highlight along the top edge.
    RoundedRect(cr, 4, 4, w - 8, h * 0.35, radius - 3);
    // The fade ends slightly above the lower edge of the highlight's box, so that edge stays
    // invisible. In the intro panel, 270 high, the gradient reaches zero at y 94.5 while the box
    // ends at 98.5.
    cairo_pattern_t* shine = cairo_pattern_create_linear(0, 0, 0, h * 0.35);
    cairo_pattern_add_color_stop_rgba(shine, 0, 1, 1, 1, 0.10);
    cairo_pattern_add_color_stop_rgba(shine, 1, 1, 1, 1, 0.0);
    cairo_set_source(cr, shine);
    cairo_fill(cr);
    cairo_pattern_destroy(shine);
}

// The layout is placed by its top left corner, so y is the top of the text and not its baseline.
// With alignCentreWidth above 0 the measured text is centred in a box of that width starting at x:
// text 40 wide at x 18 in a width of 108 starts at 18 + 34 = 52. Wider text sticks out equally on
// both sides.
void Text(cairo_t* cr, const std::string& text, double x, double y, double size, Rgb colour,
          bool bold = true, double alignCentreWidth = 0) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font =
        pango_font_description_from_string(bold ? "DejaVu Sans Bold" : "DejaVu Sans");
    // An absolute size is in device units, so size means pixels whatever the font resolution is;
    // Pango counts them in steps of 1 / PANGO_SCALE.
    pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, text.c_str(), -1);
    int tw = 0, th = 0;
    pango_layout_get_pixel_size(layout, &tw, &th);
    double left = alignCentreWidth > 0 ? x + (alignCentreWidth - tw) / 2 : x;
    cairo_move_to(cr, left, y);
    SetRgb(cr, colour);
    pango_cairo_show_layout(cr, layout);
    pango_font_description_free(font);
    g_object_unref(layout);
}

// Round icon button: a disc with a glyph; the hover picture glows.
void IconButton(cairo_t* cr, double size, bool hover, const Draw& glyph) {
    double c = size / 2;
    if (hover) {
        // The glow fades between 0.6 and 1.0 of the half size, but the disc drawn next covers it
        // up to 0.8. In a 44-pixel button just the ring from 17.6 to 22 pixels shows, plus the
        // outline on top.
        cairo_pattern_t* glow = cairo_pattern_create_radial(c, c, c * 0.6, c, c, c);
        cairo_pattern_add_color_stop_rgba(glow, 0, kAmber.r, kAmber.g, kAmber.b, 0.55);
        cairo_pattern_add_color_stop_rgba(glow, 1, kAmber.r, kAmber.g, kAmber.b, 0.0);
        cairo_set_source(cr, glow);
        cairo_paint(cr);
        cairo_pattern_destroy(glow);
    }
    cairo_arc(cr, c, c, c * 0.8, 0, 2 * kPi);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, size);
    Rgb top = hover ? Rgb{0.42, 0.45, 0.80} : Rgb{0.30, 0.33, 0.62};
    Rgb bottom = hover ? Rgb{0.30, 0.32, 0.64} : Rgb{0.20, 0.22, 0.46};
    cairo_pattern_add_color_stop_rgb(g, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(g, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    cairo_set_line_width(cr, 1.5);
    SetRgb(cr, hover ? kAmber : Rgb{0.55, 0.58, 0.95}, 0.9);
    cairo_stroke(cr);
    cairo_save(cr);
    cairo_translate(cr, c, c);
    // Glyph coordinates assume a 44-pixel button, so a 28-pixel one shrinks them by 28 / 44 =
    // 0.64. The line width is set under the same scale and shrinks too, from 2.4 to about 1.5
    // pixels. The save and restore keep the shift and scale from leaking out.
    cairo_scale(cr, size / 44.0, size / 44.0);
    SetRgb(cr, hover ? Rgb{1, 0.93, 0.75} : kText);
    cairo_set_line_width(cr, 2.4);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    glyph(cr);
    cairo_restore(cr);
}

// Glyphs drawn around (0, 0) in a 44-pixel button.
void GlyphClose(cairo_t* cr) {
    cairo_move_to(cr, -6, -6);
    cairo_line_to(cr, 6, 6);
    cairo_move_to(cr, 6, -6);
    cairo_line_to(cr, -6, 6);
    cairo_stroke(cr);
}
void GlyphMinimise(cairo_t* cr) {
    cairo_move_to(cr, -7, 3);
    cairo_line_to(cr, 7, 3);
    cairo_stroke(cr);
}
void GlyphGravity(cairo_t* cr) {
    cairo_move_to(cr, 0, -10);
    cairo_line_to(cr, 0, 5);
    cairo_move_to(cr, -6, -1);
    cairo_line_to(cr, 0, 5);
    cairo_line_to(cr, 6, -1);
    cairo_move_to(cr, -10, 10);
    cairo_line_to(cr, 10, 10);
    cairo_stroke(cr);
}
void GlyphSound(cairo_t* cr) {
    cairo_move_to(cr, -11, -4);
    cairo_line_to(cr, -6, -4);
    cairo_line_to(cr, 0, -10);
    cairo_line_to(cr, 0, 10);
    cairo_line_to(cr, -6, 4);
    cairo_line_to(cr, -11, 4);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_arc(cr, 1, 0, 6, -0.8, 0.8);
    cairo_stroke(cr);
    cairo_arc(cr, 1, 0, 11, -0.8, 0.8);
    cairo_stroke(cr);
}
void GlyphReset(cairo_t* cr) {
    // Angles grow clockwise on screen because y points down. The arc runs from -72 to 243 degrees
    // and leaves a gap of 45 at the top. The arrow head drawn next sits at the arc's start, near
    // (2.8, -8.6).
    cairo_arc(cr, 0, 0, 9, -kPi * 0.4, kPi * 1.35);
    cairo_stroke(cr);
    cairo_move_to(cr, 2.8, -12.5);
    cairo_line_to(cr, 3.5, -7.5);
    cairo_line_to(cr, 8.5, -8.5);
    cairo_stroke(cr);
}
void GlyphHide(cairo_t* cr) {
    cairo_move_to(cr, -12, 0);
    cairo_curve_to(cr, -6, -8, 6, -8, 12, 0);
    cairo_curve_to(cr, 6, 8, -6, 8, -12, 0);
    cairo_stroke(cr);
    cairo_arc(cr, 0, 0, 3.2, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_move_to(cr, -10, 10);
    cairo_line_to(cr, 10, -10);
    cairo_stroke(cr);
}
void GlyphManage(cairo_t* cr) {
    for (int i = 0; i < 4; ++i) {
        double x = (i % 2 == 0 ? -10 : 1.5), y = (i < 2 ? -10 : 1.5);
        RoundedRect(cr, x, y, 8.5, 8.5, 2);
        cairo_fill(cr);
    }
}
void GlyphInstall(cairo_t* cr) {
    RoundedRect(cr, -10, -6, 20, 16, 3);
    cairo_stroke(cr);
    cairo_move_to(cr, 0, -12);
    cairo_line_to(cr, 0, 4);
    cairo_move_to(cr, -5, -1);
    cairo_line_to(cr, 0, 4);
    cairo_line_to(cr, 5, -1);
    cairo_stroke(cr);
}
void GlyphWeb(cairo_t* cr) {
    cairo_arc(cr, 0, 0, 10, 0, 2 * kPi);
    cairo_stroke(cr);
    cairo_save(cr);
    // Just the path is built under the squeeze, giving an ellipse that reaches 4.5 to each side.
    // The context is restored before the stroke, since a pen used under this scale would come out
    // thinner at the sides.
    cairo_scale(cr, 0.45, 1);
    cairo_arc(cr, 0, 0, 10, 0, 2 * kPi);
    cairo_restore(cr);
    cairo_stroke(cr);
    cairo_move_to(cr, -10, 0);
    cairo_line_to(cr, 10, 0);
    cairo_stroke(cr);
}
void GlyphMore(cairo_t* cr) {
    for (int i = 0; i < 10; ++i) {
        // Ten points, 36 degrees apart and starting straight up, alternate between radius 11 and
        // 4.8. Point 0 is the tip at (0, -11), point 1 the notch at -54 degrees.
        double a = -kPi / 2 + i * kPi / 5;
        double r = i % 2 == 0 ? 11 : 4.8;
        if (i == 0)
            cairo_move_to(cr, r * std::cos(a), r * std::sin(a));
        else
            cairo_line_to(cr, r * std::cos(a), r * std::sin(a));
    }
    cairo_close_path(cr);
    cairo_fill(cr);
}

void Knob(cairo_t* cr, double w, double h, bool pressed) {
    // The radius is half the shorter side of the inset box, which gives fully round ends: a 14 by
    // 26 knob has a 12 by 24 box with radius 6, and a 20 by 20 knob becomes a circle of radius 9.
    RoundedRect(cr, 1, 1, w - 2, h - 2, std::min(w, h) / 2 - 1);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
    Rgb top = pressed ? Rgb{1.0, 0.90, 0.62} : Rgb{1.0, 0.84, 0.46};
    cairo_pattern_add_color_stop_rgb(g, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(g, 1, kAmber.r * 0.85, kAmber.g * 0.8, kAmber.b * 0.7);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    cairo_set_line_width(cr, 1.2);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.8);
    cairo_stroke(cr);
}

// The thin teal line lies on top of the wide dark groove, so the groove must be stroked first. Its
// round caps reach 3 pixels past x0 and x1.
void Track(cairo_t* cr, double x0, double x1, double y) {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 6);
    cairo_set_source_rgba(cr, 0.05, 0.06, 0.15, 0.7);
    cairo_move_to(cr, x0, y);
    cairo_line_to(cr, x1, y);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 2);
    SetRgb(cr, kTeal, 0.8);
    cairo_move_to(cr, x0, y);
    cairo_line_to(cr, x1, y);
    cairo_stroke(cr);
}

void VerticalTrack(cairo_t* cr, double x, double y0, double y1) {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 6);
    cairo_set_source_rgba(cr, 0.05, 0.06, 0.15, 0.7);
    cairo_move_to(cr, x, y0);
    cairo_line_to(cr, x, y1);
    cairo_stroke(cr);
}

// White well where a list paints its rows (the list window covers it exactly).
void ListWell(cairo_t* cr, double x, double y, double w, double h) {
    // The dark rim reaches 4 pixels beyond the given rectangle on each side. The white area has
    // the exact size passed in, which must equal the list's position and size in the layout.
    RoundedRect(cr, x - 4, y - 4, w + 8, h + 8, 6);
    cairo_set_source_rgba(cr, 0.05, 0.06, 0.15, 0.6);
    cairo_fill(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
}

void Logo(cairo_t* cr, double cx, double cy, double size) {
    // The gradient is fully transparent at radius size, so the circle filled with it shows no
    // edge.
    cairo_pattern_t* glow = cairo_pattern_create_radial(cx, cy, 0, cx, cy, size);
    cairo_pattern_add_color_stop_rgba(glow, 0, 1, 0.95, 0.75, 1);
    cairo_pattern_add_color_stop_rgba(glow, 0.35, kAmber.r, kAmber.g, kAmber.b, 0.9);
    cairo_pattern_add_color_stop_rgba(glow, 1, kAmber.r, kAmber.g * 0.6, 0.2, 0);
    cairo_set_source(cr, glow);
    cairo_arc(cr, cx, cy, size, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);
    Sparkle(cr, cx, cy, size * 0.55, {1, 1, 1}, 0.95);
}

// Text of one picture in a table of (file, width, height, drawing).
struct Picture {
    std::string file;
    int width, height;
    // Called when the table is written out, after all entries have been added. Anything captured
    // by reference must still exist then, and loop variables must be captured by value.
    Draw draw;
};

}  // namespace

// The folder is put straight in front of each file name, so it must end with its separator. At
// most the first three portraits are drawn; with fewer, their places stay empty and the layouts do
// not change.
void WriteInterfaceFolder(OutputFolder& out, const std::string& folder,
                          const std::vector<PortraitPicture>& portraits) {
    std::vector<Picture> pictures;

    // Intro screen.
    // Draws a character's face, round at the bottom and open at the top for its hat.
    auto face = [](cairo_t* cr, const PortraitPicture& f, double cx, double cy) {
        cairo_pattern_t* disc = cairo_pattern_create_radial(cx, cy - 10, 4, cx, cy, 50);
        cairo_pattern_add_color_stop_rgba(disc, 0, 0.55, 0.60, 0.98, 0.55);
        cairo_pattern_add_color_stop_rgba(disc, 1, 0.30, 0.33, 0.70, 0.25);
        cairo_arc(cr, cx, cy, 48, 0, 2 * kPi);
        cairo_set_source(cr, disc);
        cairo_fill(cr);
        cairo_pattern_destroy(disc);
        // The surface borrows the portrait's pixels without copying them, so they must outlive it
        // and hold size * size words of 4 bytes, with no padding between rows. Cairo asks for a
        // writable pointer, but the surface serves purely as a source, so nothing is written
        // through the cast.
        cairo_surface_t* picture = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(f.pixels.data())),
            CAIRO_FORMAT_ARGB32, f.size, f.size, f.size * 4);
        cairo_save(cr);
        // The clip follows the lower half circle from right to left, since y points down, then
        // goes up both sides to 64 above the centre. A tall hat stays visible while the lower
        // corners are cut round.
        cairo_arc(cr, cx, cy, 48, 0, kPi);
        cairo_line_to(cr, cx - 48, cy - 64);
        cairo_line_to(cr, cx + 48, cy - 64);
        cairo_close_path(cr);
        cairo_clip(cr);
        cairo_set_source_surface(cr, picture, cx - f.size / 2.0, cy - f.size / 2.0);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(picture);
    };

    // Intro: the name, the three friends, the maker.
    const int introW = 520, introH = 270;
    pictures.push_back({"intro_logo.png", introW, introH, [&](cairo_t* cr) {
                            Panel(cr, introW, introH, 28);
                            Logo(cr, 92, 52, 34);
                            Sparkle(cr, 430, 36, 8, kAmber, 0.85);
                            Sparkle(cr, 470, 70, 5, kTeal, 0.85);
                            Sparkle(cr, 40, 200, 6, kTeal, 0.8);
                            Text(cr, "Glimmerons", 136, 20, 42, kText);
                            Text(cr, "friends for your desktop", 140, 76, 16, kMuted, false);
                            for (std::size_t i = 0; i < portraits.size() && i < 3; ++i) {
                                // The centres 150, 260 and 370 put the middle face on the centre
                                // of the 520-pixel panel.
                                face(cr, portraits[i], 150 + 110.0 * static_cast<double>(i), 168);
                            }
                            Text(cr, "ZelmoWorks", 0, 234, 13, kAmber, true, introW);
                        }});

    // Select screen: the characters' faces, a list well, a scroll track and a choose button.
    const int selW = 360, selH = 424, listX = 40, listY = 196, listW = 256, listH = 112;
    pictures.push_back({"select_panel.png", selW, selH, [&](cairo_t* cr) {
                            Panel(cr, selW, selH, 24);
                            Logo(cr, 46, 40, 22);
                            Text(cr, "Choose your Glimmeron", 76, 26, 20, kText);
                            for (std::size_t i = 0; i < portraits.size() && i < 3; ++i) {
                                // Each character has a column 108 wide with face and name on its
                                // centre. The centres 72, 180 and 288 leave 18 pixels free at
                                // either side of the 360-pixel panel.
                                double cx = 72 + 108.0 * static_cast<double>(i), cy = 112;
                                face(cr, portraits[i], cx, cy);
                                Text(cr, portraits[i].name, cx - 54, 164, 13, kAmber, true, 108);
                            }
                            ListWell(cr, listX, listY, listW, listH);
                            // The track lies at x 40 + 256 + 18 = 314. The layout puts the
                            // 14-pixel knob at 307, which brings its centre onto the same line.
                            VerticalTrack(cr, listX + listW + 18, listY + 6, listY + listH - 6);
                            Text(cr, "Pick a friend, then press Choose.", 0, 322, 12, kMuted, false,
                                 selW);
                        }});
    pictures.push_back({"select_knob.png", 14, 26, [](cairo_t* cr) { Knob(cr, 14, 26, false); }});
    for (bool hover : {false, true}) {
        pictures.push_back(
            {hover ? "select_choose_hover.png" : "select_choose.png", 170, 46,
             [hover](cairo_t* cr) {
                 RoundedRect(cr, 2, 2, 166, 42, 21);
                 cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, 46);
                 // Hovering lifts green and blue alone, as red is already at or near full: the
                 // upper green goes from 0.84 to 0.92.
                 double lift = hover ? 0.08 : 0;
                 cairo_pattern_add_color_stop_rgb(g, 0, 1.0, 0.84 + lift, 0.46 + lift);
                 cairo_pattern_add_color_stop_rgb(g, 1, 0.95, 0.62 + lift, 0.22 + lift);
                 cairo_set_source(cr, g);
                 cairo_fill_preserve(cr);
                 cairo_pattern_destroy(g);
                 cairo_set_line_width(cr, hover ? 2.5 : 1.5);
                 cairo_set_source_rgba(cr, 1, 1, 1, hover ? 0.95 : 0.6);
                 cairo_stroke(cr);
                 Text(cr, "Choose", 0, 11, 19, {0.22, 0.14, 0.05}, true, 170);
             }});
    }

    // Main panel.
    const int mainW = 280, mainH = 532;
    // The keyword serves twice, as the action in the layout and as part of the picture names. The
    // loops that paint captions and write buttons count to 8 by hand and must follow the length of
    // the table.
    struct Action {
        const char* keyword;
        const char* caption;
        void (*glyph)(cairo_t*);
    };
    const Action actions[] = {
        {"toggleGravity", "Gravity", GlyphGravity}, {"toggleMute", "Sound", GlyphSound},
        {"resetCharacter", "Reset", GlyphReset},    {"minimizeAll", "Hide", GlyphHide},
        {"showAmalgamizer", "Manage", GlyphManage}, {"installClusterPack", "Install", GlyphInstall},
        {"gotoWeb", "Website", GlyphWeb},           {"getMoreClusters", "More", GlyphMore}};
    // Four buttons to a row, so button 5 is column 1 of row 1: x is 20 + 62 = 82 and y is 56 + 70
    // = 126.
    auto buttonX = [](int i) { return 20 + (i % 4) * 62; };
    auto buttonY = [](int i) { return 56 + (i / 4) * 70; };
    // The index ties these positions and names to the slider actions and values further down, so
    // all four arrays must keep the same order and length.
    const int sliderY[] = {222, 268, 314};
    const char* sliderNames[] = {"Volume", "Gravity", "Antigravity"};
    const int tabsX = 20, tabsY = 396;
    pictures.push_back({"main_panel.png", mainW, mainH, [&](cairo_t* cr) {
                            Panel(cr, mainW, mainH, 22);
                            Logo(cr, 32, 28, 14);
                            Text(cr, "Glimmerons", 52, 16, 18, kText);
                            for (int i = 0; i < 8; ++i) {
                                // The caption box is the 44-pixel button plus 9 on each side, 62
                                // in all, which centres the caption under the icon.
                                Text(cr, actions[i].caption, buttonX(i) - 9, buttonY(i) + 48, 11,
                                     kMuted, false, 62);
                            }
                            for (int i = 0; i < 3; ++i) {
                                Text(cr, sliderNames[i], 22, sliderY[i] - 20, 12, kText);
                                // The track marks where the knob's centre belongs. A 20-pixel knob
                                // with its corner at x 20 has its centre at 30, and 220 further
                                // on, the length in the layout, at 250; the line lies 10 below
                                // sliderY for the same reason.
                                Track(cr, 30, 250, sliderY[i] + 10);
                            }
                            Text(cr, "Colliders", 92, 364, 12, kText);
                        }});
    for (const Action& a : actions) {
        for (bool hover : {false, true}) {
            auto glyph = a.glyph;
            pictures.push_back({std::string("main_") + a.keyword + (hover ? "_hover" : "") + ".png",
                                44, 44,
                                [hover, glyph](cairo_t* cr) { IconButton(cr, 44, hover, glyph); }});
        }
    }
    using Glyph = void (*)(cairo_t*);
    const std::pair<const char*, Glyph> titleButtons[] = {{"close", GlyphClose},
                                                          {"minimizeUi", GlyphMinimise}};
    for (auto [name, glyph] : titleButtons) {
        for (bool hover : {false, true}) {
            // C++17 does not let a lambda capture a name from a structured binding, so the pointer
            // goes through a plain variable first.
            Glyph g = glyph;
            pictures.push_back({std::string("main_") + name + (hover ? "_hover" : "") + ".png", 28,
                                28, [hover, g](cairo_t* cr) { IconButton(cr, 28, hover, g); }});
        }
    }
    pictures.push_back({"main_knob.png", 20, 20, [](cairo_t* cr) { Knob(cr, 20, 20, false); }});
    pictures.push_back({"main_knob_down.png", 20, 20, [](cairo_t* cr) { Knob(cr, 20, 20, true); }});
    for (bool on : {false, true}) {
        pictures.push_back(
            {on ? "main_colliders_on.png" : "main_colliders_off.png", 60, 30, [on](cairo_t* cr) {
                 RoundedRect(cr, 2, 3, 56, 24, 12);
                 if (on)
                     SetRgb(cr, kTeal);
                 else
                     cairo_set_source_rgba(cr, 0.05, 0.06, 0.15, 0.8);
                 cairo_fill_preserve(cr);
                 cairo_set_line_width(cr, 1.5);
                 SetRgb(cr, {0.55, 0.58, 0.95}, 0.9);
                 cairo_stroke(cr);
                 // The pill spans x 2 to 58, so both dot positions lie 14 pixels from the nearer
                 // end.
                 cairo_arc(cr, on ? 44 : 16, 15, 9, 0, 2 * kPi);
                 SetRgb(cr, on ? Rgb{1, 1, 1} : kMuted);
                 cairo_fill(cr);
             }});
    }
    // Tabbed list: one picture per tab, the tab's header lit; the rows are painted by the list.
    const int tabW = 240, tabH = 118, rowX = 8, rowY = 32, rowW = 206, rowH = 80;
    const char* tabNames[] = {"Skins", "Colliders"};
    for (int t = 0; t < 2; ++t) {
        pictures.push_back({t == 0 ? "main_tab_skins.png" : "main_tab_colliders.png", tabW, tabH,
                            [&, t](cairo_t* cr) {
                                // The body starts at y 22 and the headers reach down to 30. Drawn
                                // afterwards, they overlap it by 8 pixels, so header and list read
                                // as one shape.
                                RoundedRect(cr, 0, 22, tabW, tabH - 22, 10);
                                cairo_set_source_rgba(cr, 0.06, 0.07, 0.17, 0.92);
                                cairo_fill(cr);
                                for (int i = 0; i < 2; ++i) {
                                    bool lit = i == t;
                                    // Headers start at x 2 and 122 and are 114 by 30. The tabs
                                    // attribute in the layout repeats these numbers as text and
                                    // has to be kept equal.
                                    RoundedRect(cr, 2 + i * 120, 0, 114, 30, 9);
                                    if (lit)
                                        SetRgb(cr, kAmber);
                                    else
                                        cairo_set_source_rgba(cr, 0.22, 0.24, 0.46, 0.95);
                                    cairo_fill(cr);
                                    Text(cr, tabNames[i], 2 + i * 120, 5, 13,
                                         lit ? Rgb{0.22, 0.14, 0.05} : kMuted, true, 114);
                                }
                                cairo_rectangle(cr, rowX, rowY, rowW, rowH);
                                cairo_set_source_rgb(cr, 1, 1, 1);
                                cairo_fill(cr);
                                VerticalTrack(cr, 228, rowY + 4, rowY + rowH - 4);
                            }});
    }
    pictures.push_back(
        {"main_scroll_knob.png", 12, 22, [](cairo_t* cr) { Knob(cr, 12, 22, false); }});

    // The drawings run here, before the function returns, so the local constants and tables they
    // refer to are still alive.
    for (const Picture& p : pictures) {
        out.WriteBytes(folder + p.file, Png(p.width, p.height, p.draw));
    }

    // Screens.
    {
        XmlText x;
        x.Empty("window", {{"image", "intro_logo.png"}});
        out.WriteText(folder + "Intro.xml", x.str());
    }
    {
        XmlText x;
        x.Open("window", {{"image", "select_panel.png"}});
        // The scroll length is the list height less the knob's height of 26: 112 - 26 = 86. A knob
        // moved that far down from y 196 has its lower edge at 308, level with the list's.
        x.Empty("element", {{"type", "listbox"},
                            {"action", "characterlist"},
                            {"x", std::to_string(listX)},
                            {"y", std::to_string(listY)},
                            {"width", std::to_string(listW)},
                            {"height", std::to_string(listH)},
                            {"scroll", "select_knob.png"},
                            {"scrollx", std::to_string(listX + listW + 11)},
                            {"scrolly", std::to_string(listY)},
                            {"scrolllength", std::to_string(listH - 26)}});
        // Placed at x 95, the 170-pixel button is centred in the panel: (360 - 170) / 2.
        x.Empty("element", {{"type", "button"},
                            {"action", "character"},
                            {"x", "95"},
                            {"y", "356"},
                            {"image", "select_choose.png"},
                            {"imageDown", "select_choose_hover.png"}});
        x.Close();
        out.WriteText(folder + "Select.xml", x.str());
    }
    {
        XmlText x;
        // Top left: the character stands at the bottom right of the screen.
        x.Open("window", {{"image", "main_panel.png"}, {"x", "24"}, {"y", "60"}});
        x.Empty("element", {{"type", "button"},
                            {"action", "minimizeUi"},
                            {"x", "206"},
                            {"y", "10"},
                            {"image", "main_minimizeUi.png"},
                            {"imageDown", "main_minimizeUi_hover.png"}});
        x.Empty("element", {{"type", "button"},
                            {"action", "close"},
                            {"x", "240"},
                            {"y", "10"},
                            {"image", "main_close.png"},
                            {"imageDown", "main_close_hover.png"}});
        for (int i = 0; i < 8; ++i) {
            std::string k = actions[i].keyword;
            x.Empty("element", {{"type", "button"},
                                {"action", k},
                                {"x", std::to_string(buttonX(i))},
                                {"y", std::to_string(buttonY(i))},
                                {"image", "main_" + k + ".png"},
                                {"imageDown", "main_" + k + "_hover.png"}});
        }
        const char* sliderActions[] = {"sound", "gravity", "antigravity"};
        const char* sliderValues[] = {"0.8", "1.0", "0.0"};
        for (int i = 0; i < 3; ++i) {
            x.Empty("element", {{"type", "slider"},
                                {"action", sliderActions[i]},
                                {"x", "20"},
                                {"y", std::to_string(sliderY[i])},
                                {"length", "220"},
                                {"value", sliderValues[i]},
                                {"image", "main_knob.png"},
                                {"imageDown", "main_knob_down.png"}});
        }
        // The off picture is the normal image and the on picture the imageDown one. The switch is
        // 60 wide and ends at x 82, 10 pixels before its painted caption.
        x.Empty("element", {{"type", "togglebutton"},
                            {"action", "collisionObjectsToggle"},
                            {"x", "22"},
                            {"y", "356"},
                            {"image", "main_colliders_off.png"},
                            {"imageDown", "main_colliders_on.png"}});
        // The lists separated by bars run in parallel: the first entry of images, tabs and action
        // belongs to Skins, the second to Colliders. List and scroll positions are the coordinates
        // used inside the tab picture, not those of the panel. The scroll length again leaves out
        // the knob's height, 80 - 22 = 58.
        x.Empty("element", {{"type", "tabbedlist"},
                            {"x", std::to_string(tabsX)},
                            {"y", std::to_string(tabsY)},
                            {"images", "main_tab_skins.png|main_tab_colliders.png"},
                            {"tabs", "2,0,114,30|122,0,114,30"},
                            {"action", "clusters|colliders"},
                            {"listx", std::to_string(rowX)},
                            {"listy", std::to_string(rowY)},
                            {"listwidth", std::to_string(rowW)},
                            {"listheight", std::to_string(rowH)},
                            {"scroll", "main_scroll_knob.png"},
                            {"scrollx", "222"},
                            {"scrolly", std::to_string(rowY)},
                            {"scrolllength", std::to_string(rowH - 22)}});
        x.Close();
        out.WriteText(folder + "Main.xml", x.str());
    }
    {
        // The panel's rounded outline: two crossing boxes and a cylinder in each corner.
        XmlText x;
        x.Open("collision");
        // This must equal the corner radius given to Panel for the main picture. The two boxes
        // leave a 22 by 22 square open in each corner, which a cylinder fills up to the rounded
        // outline.
        const int r = 22;
        x.Empty("region", {{"type", "box"},
                           {"x", "0"},
                           {"y", "0"},
                           {"width", std::to_string(mainW)},
                           {"height", std::to_string(mainH - 2 * r)},
                           {"rotation", "0"}});
        x.Empty("region", {{"type", "box"},
                           {"x", "0"},
                           {"y", "0"},
                           {"width", std::to_string(mainW - 2 * r)},
                           {"height", std::to_string(mainH)},
                           {"rotation", "0"}});
        for (int sx : {-1, 1}) {
            for (int sy : {-1, 1}) {
                // Positions count from the panel's middle, where both boxes are centred. The
                // corner centres lie at 280 / 2 - 22 = 118 and 532 / 2 - 22 = 244, with either
                // sign. The halving is integer division, so an odd panel size would lose half a
                // pixel.
                x.Empty("region", {{"type", "cylinder"},
                                   {"x", std::to_string(sx * (mainW / 2 - r))},
                                   {"y", std::to_string(sy * (mainH / 2 - r))},
                                   {"diameter", std::to_string(2 * r)}});
            }
        }
        x.Close();
        out.WriteText(folder + "MainCollision.xml", x.str());
    }
}

}  // namespace contentgen
