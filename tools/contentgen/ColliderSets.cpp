#include "tools/contentgen/ColliderSets.h"

#include <algorithm>
#include <cmath>

#include "tools/contentgen/CairoDrawing.h"
#include "tools/contentgen/MathTypes.h"
#include "tools/contentgen/SoundSynth.h"

namespace contentgen {

namespace {

const Rgb kWood{0.62, 0.40, 0.24}, kWoodDark{0.40, 0.25, 0.15}, kWoodLight{0.80, 0.58, 0.36};

void Outline(cairo_t* cr, Rgb colour, double width) {
    cairo_set_line_width(cr, width);
    SetRgb(cr, colour);
    cairo_stroke(cr);
}

void Gradient(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom, double alpha = 1) {
    cairo_pattern_t* g = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgba(g, 0, top.r, top.g, top.b, alpha);
    cairo_pattern_add_color_stop_rgba(g, 1, bottom.r, bottom.g, bottom.b, alpha);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
}

// A wall shelf, 260 x 120: a plank (top at 82) on two brackets with four books and a potted
// sprout on top.
constexpr double kBookHeights[] = {58, 48, 62, 52};
constexpr double kBookWidth = 20;
double BookLeft(int i) { return 22 + 22 * i; }

std::vector<std::uint8_t> ShelfPicture() {
    return Png(260, 120, [](cairo_t* cr) {
        for (double x : {40.0, 220.0}) {  // brackets under the plank
            cairo_move_to(cr, x - 8, 98);
            cairo_line_to(cr, x + 8, 98);
            cairo_line_to(cr, x, 118);
            cairo_close_path(cr);
            Gradient(cr, 98, 118, kWood, kWoodDark);
            Outline(cr, kWoodDark, 1.5);
        }
        RoundedRect(cr, 4, 82, 252, 16, 5);
        Gradient(cr, 82, 98, kWoodLight, kWood);
        Outline(cr, kWoodDark, 2);
        const Rgb books[] = {{0.36, 0.45, 0.86}, kAmber, kTeal, {0.86, 0.40, 0.55}};
        for (int i = 0; i < 4; ++i) {
            const double x = BookLeft(i), height = kBookHeights[i];
            RoundedRect(cr, x, 82 - height, kBookWidth, height, 3);
            Gradient(cr, 82 - height, 82, books[i],
                     {books[i].r * 0.7, books[i].g * 0.7, books[i].b * 0.7});
            Outline(cr, {0.15, 0.15, 0.3}, 1.5);
            cairo_rectangle(cr, x + 4, 82 - height + 10, 12, 3);
            SetRgb(cr, {1, 1, 1}, 0.7);
            cairo_fill(cr);
        }
        // Pot with a sprout.
        cairo_move_to(cr, 178, 52);
        cairo_line_to(cr, 222, 52);
        cairo_line_to(cr, 214, 82);
        cairo_line_to(cr, 186, 82);
        cairo_close_path(cr);
        Gradient(cr, 52, 82, {0.90, 0.52, 0.36}, {0.70, 0.34, 0.24});
        Outline(cr, {0.45, 0.20, 0.15}, 1.5);
        for (int side : {-1, 1}) {
            cairo_move_to(cr, 200, 52);
            cairo_curve_to(cr, 200 + side * 4, 38, 200 + side * 22, 30, 200 + side * 26, 22);
            cairo_curve_to(cr, 200 + side * 12, 26, 200 + side * 4, 36, 200, 52);
            SetRgb(cr, {0.46, 0.80, 0.36});
            cairo_fill_preserve(cr);
            Outline(cr, {0.22, 0.45, 0.18}, 1.2);
        }
        Sparkle(cr, 236, 30, 8, kAmber, 0.9);
    });
}

// A stack of three crates, 170 x 150.
std::vector<std::uint8_t> CratesPicture() {
    return Png(170, 150, [](cairo_t* cr) {
        auto crate = [cr](double x, double y, double size) {
            RoundedRect(cr, x, y, size, size, 4);
            Gradient(cr, y, y + size, kWoodLight, kWood);
            Outline(cr, kWoodDark, 2.5);
            cairo_rectangle(cr, x + 6, y + 6, size - 12, size - 12);
            Outline(cr, kWoodDark, 2);
            cairo_move_to(cr, x + 6, y + 6);
            cairo_line_to(cr, x + size - 6, y + size - 6);
            cairo_move_to(cr, x + size - 6, y + 6);
            cairo_line_to(cr, x + 6, y + size - 6);
            Outline(cr, kWoodDark, 3);
        };
        crate(4, 76, 72);
        crate(84, 76, 72);
        crate(44, 4, 72);
        Sparkle(cr, 140, 40, 10, kTeal, 0.85);
    });
}

// A cloud bank shaped like a couch: a big puff at each end and a flat, scalloped top of
// smaller puffs between them, on a rounded body with small puffs underneath. What lands on it
// lies there as on a cushion, the end puffs keeping it from sliding off, instead of rolling off
// a dome. The picture and its collision regions are made from the same outline.
struct Cloud {
    double width, height;
    static constexpr double kMargin = 6;  // room for the glow around the outline
    double EndRadius() const { return height * 0.36; }
    double Radius() const { return height * 0.22; }
    double LowerRadius() const { return height * 0.2; }
    double Left() const { return kMargin; }
    double Right() const { return width - kMargin; }
    double Bottom() const { return height - kMargin; }
    // The centre line of the upper puffs, the end puffs' centres on it, and the body from it
    // down to the lower puffs' centre line.
    double PuffY() const { return kMargin + EndRadius(); }
    double LeftEnd() const { return Left() + EndRadius(); }
    double RightEnd() const { return Right() - EndRadius(); }
    double BodyBottom() const { return Bottom() - LowerRadius(); }
    double CornerRadius() const { return std::min(EndRadius(), (BodyBottom() - PuffY()) / 2); }
    // Centres of a row of puffs from one end puff's centre to the other's, about `spacing`
    // apart.
    std::vector<double> Row(double spacing) const {
        const int gaps =
            std::max(1, static_cast<int>(std::lround((RightEnd() - LeftEnd()) / spacing)));
        std::vector<double> xs;
        for (int i = 0; i <= gaps; ++i)
            xs.push_back(LeftEnd() + (RightEnd() - LeftEnd()) * i / gaps);
        return xs;
    }
    std::vector<double> UpperPuffs() const { return Row(1.25 * Radius()); }
    std::vector<double> LowerPuffs() const { return Row(1.6 * LowerRadius()); }
    // How far the dips between two neighbours of the row lie from their outer edges.
    static double Dip(const std::vector<double>& xs, double radius) {
        const double half = xs.size() > 1 ? (xs[1] - xs[0]) / 2 : 0;
        return radius - std::sqrt(radius * radius - half * half);
    }
    // The resting surface and the underside: level between the puffs' edges and the dips.
    double Top() const { return PuffY() - Radius() + Dip(UpperPuffs(), Radius()) / 2; }
    double Underside() const { return Bottom() - Dip(LowerPuffs(), LowerRadius()) / 2; }
};

std::vector<std::uint8_t> CloudPicture(const Cloud& cloud) {
    return Png(
        static_cast<int>(cloud.width), static_cast<int>(cloud.height), [&cloud](cairo_t* cr) {
            auto outline = [&](double grow) {
                cairo_new_path(cr);
                for (double x : cloud.UpperPuffs()) {
                    cairo_new_sub_path(cr);
                    cairo_arc(cr, x, cloud.PuffY(), cloud.Radius() + grow, 0, 2 * kPi);
                }
                for (double x : {cloud.LeftEnd(), cloud.RightEnd()}) {
                    cairo_new_sub_path(cr);
                    cairo_arc(cr, x, cloud.PuffY(), cloud.EndRadius() + grow, 0, 2 * kPi);
                }
                for (double x : cloud.LowerPuffs()) {
                    cairo_new_sub_path(cr);
                    cairo_arc(cr, x, cloud.BodyBottom(), cloud.LowerRadius() + grow, 0, 2 * kPi);
                }
                cairo_new_sub_path(cr);
                RoundedRect(cr, cloud.Left() - grow, cloud.PuffY() - grow,
                            cloud.Right() - cloud.Left() + 2 * grow,
                            cloud.BodyBottom() - cloud.PuffY() + 2 * grow,
                            cloud.CornerRadius() + grow);
            };
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
            outline(4);
            SetRgb(cr, {0.55, 0.58, 0.95}, 0.8);
            cairo_fill(cr);
            outline(0);
            cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, cloud.Bottom());
            cairo_pattern_add_color_stop_rgb(g, 0, 1.0, 1.0, 1.0);
            cairo_pattern_add_color_stop_rgb(g, 1, 0.84, 0.85, 0.98);
            cairo_set_source(cr, g);
            cairo_fill(cr);
            cairo_pattern_destroy(g);
            Sparkle(cr, cloud.RightEnd() - cloud.EndRadius() * 0.9, cloud.BodyBottom() - 2, 9,
                    kAmber, 0.9);
        });
}

// A big, chubby amber star, 120 x 120: its round middle is its collision region.
std::vector<std::uint8_t> StarPicture() {
    return Png(120, 120, [](cairo_t* cr) {
        for (int i = 0; i < 10; ++i) {
            const double a = -kPi / 2 + kPi * i / 5;
            const double r = i % 2 == 0 ? 54 : 36;
            if (i == 0)
                cairo_move_to(cr, 60 + r * std::cos(a), 62 + r * std::sin(a));
            else
                cairo_line_to(cr, 60 + r * std::cos(a), 62 + r * std::sin(a));
        }
        cairo_close_path(cr);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        Gradient(cr, 6, 118, {1.0, 0.90, 0.50}, {0.98, 0.66, 0.20});
        Outline(cr, {0.70, 0.42, 0.10}, 3);
        Sparkle(cr, 46, 48, 8, {1, 1, 1}, 0.9);
    });
}

ColliderRegion Box(int x, int y, double width, double height, double rotation = 0) {
    return {"box", x, y, width, height, rotation, 0};
}

ColliderRegion Cylinder(int x, int y, double diameter) {
    return {"cylinder", x, y, 0, 0, 0, diameter};
}

// As drawn (without the glow): the middle as one box from the resting surface to the
// underside between the end puffs' centres, the end puffs and the body's lower corners as
// cylinders, the body's sides as a box between them.
std::vector<ColliderRegion> CloudRegions(const Cloud& cloud) {
    const double cx = cloud.width / 2, cy = cloud.height / 2;
    const auto at = [](double v) { return static_cast<int>(std::lround(v)); };
    const double corner = cloud.CornerRadius(), cornerY = cloud.BodyBottom() - corner;
    std::vector<ColliderRegion> regions;
    regions.push_back(Box(at((cloud.LeftEnd() + cloud.RightEnd()) / 2 - cx),
                          at((cloud.Top() + cloud.Underside()) / 2 - cy),
                          cloud.RightEnd() - cloud.LeftEnd(), cloud.Underside() - cloud.Top()));
    for (double x : {cloud.LeftEnd(), cloud.RightEnd()})
        regions.push_back(Cylinder(at(x - cx), at(cloud.PuffY() - cy), 2 * cloud.EndRadius()));
    for (double x : {cloud.Left() + corner, cloud.Right() - corner})
        regions.push_back(Cylinder(at(x - cx), at(cornerY - cy), 2 * corner));
    regions.push_back(Box(at((cloud.Left() + cloud.Right()) / 2 - cx),
                          at((cloud.PuffY() + cornerY) / 2 - cy), cloud.Right() - cloud.Left(),
                          cornerY - cloud.PuffY()));
    return regions;
}

}  // namespace

std::vector<ColliderSet> DefaultColliderSets() {
    ColliderSet shelf;
    shelf.packName = "Cozy Shelf";
    // Picture centre (130, 60): the plank, each book, and the pot at its middle width.
    std::vector<ColliderRegion> shelfRegions{Box(0, 30, 252, 16), Box(70, 7, 36, 30)};
    for (int i = 0; i < 4; ++i) {
        const double height = kBookHeights[i];
        shelfRegions.push_back(Box(static_cast<int>(BookLeft(i) + kBookWidth / 2 - 130),
                                   static_cast<int>(82 - height / 2 - 60), kBookWidth, height));
    }
    shelf.clusters.push_back(
        {"Images/Shelf.png", ShelfPicture(), -170, -200, shelfRegions, {"Sounds/Wood.wav"}});
    shelf.clusters.push_back({"Images/Crates.png",
                              CratesPicture(),
                              260,
                              130,
                              {Box(-45, 37, 72, 72), Box(35, 37, 72, 72), Box(-5, -35, 72, 72)},
                              {"Sounds/Crate.wav"}});
    shelf.soundFiles = {{"Sounds/Wood.wav", WoodKnockSound(420)},
                        {"Sounds/Crate.wav", WoodKnockSound(180)}};

    ColliderSet sky;
    sky.packName = "Cloud Hop";
    const Cloud cloud{440, 120}, smallCloud{260, 80};
    sky.clusters.push_back({"Images/Cloud.png",
                            CloudPicture(cloud),
                            -220,
                            -300,
                            CloudRegions(cloud),
                            {"Sounds/Puff.wav"}});
    sky.clusters.push_back({"Images/SmallCloud.png",
                            CloudPicture(smallCloud),
                            20,
                            -130,
                            CloudRegions(smallCloud),
                            {"Sounds/Puff.wav"}});
    sky.clusters.push_back(
        {"Images/Star.png", StarPicture(), 300, -40, {Cylinder(0, 2, 76)}, {"Sounds/Ping.wav"}});
    sky.soundFiles = {{"Sounds/Puff.wav", CloudPuffSound()}, {"Sounds/Ping.wav", StarPingSound()}};
    return {shelf, sky};
}

}  // namespace contentgen
