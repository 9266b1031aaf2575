#include "tools/contentgen/ColliderSets.h"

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

// A wall shelf, 260 x 120: a plank on two brackets with books and a potted sprout on top.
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
        const double heights[] = {58, 48, 62, 52};
        double x = 22;
        for (int i = 0; i < 4; ++i) {
            RoundedRect(cr, x, 82 - heights[i], 20, heights[i], 3);
            Gradient(cr, 82 - heights[i], 82, books[i],
                     {books[i].r * 0.7, books[i].g * 0.7, books[i].b * 0.7});
            Outline(cr, {0.15, 0.15, 0.3}, 1.5);
            cairo_rectangle(cr, x + 4, 82 - heights[i] + 10, 12, 3);
            SetRgb(cr, {1, 1, 1}, 0.7);
            cairo_fill(cr);
            x += 22;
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

// A fluffy cloud bank: three puffs of nearly one height on a rounded base, so that what lands
// on it can stay. The picture and its collision regions are made from the same outline.
struct Cloud {
    double width, height;
    double Bottom() const { return height * 0.78; }
    double Radius() const { return height * 0.28; }
    struct Puff {
        double x, y, r;
    };
    std::vector<Puff> Puffs(double grow) const {
        const double r = Radius() + grow;
        return {{width * 0.25, Bottom() - Radius() * 0.9, r},
                {width * 0.50, Bottom() - Radius() * 0.99, Radius() * 1.1 + grow},
                {width * 0.75, Bottom() - Radius() * 0.9, r}};
    }
    // The base under the puffs: left, top, width, height.
    std::vector<double> Base(double grow) const {
        const double r = Radius() + grow;
        return {width * 0.12 - grow, Bottom() - r * 0.9 - grow, width * 0.76 + 2 * grow,
                r * 0.9 + 2 * grow};
    }
};

std::vector<std::uint8_t> CloudPicture(const Cloud& cloud) {
    return Png(
        static_cast<int>(cloud.width), static_cast<int>(cloud.height), [&cloud](cairo_t* cr) {
            auto puffs = [&](double grow) {
                cairo_new_path(cr);
                for (const Cloud::Puff& puff : cloud.Puffs(grow)) {
                    cairo_new_sub_path(cr);
                    cairo_arc(cr, puff.x, puff.y, puff.r, 0, 2 * kPi);
                }
                cairo_new_sub_path(cr);
                const std::vector<double> base = cloud.Base(grow);
                RoundedRect(cr, base[0], base[1], base[2], base[3], (cloud.Radius() + grow) * 0.45);
            };
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
            puffs(4);
            SetRgb(cr, {0.55, 0.58, 0.95}, 0.8);
            cairo_fill(cr);
            puffs(0);
            cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, cloud.Bottom());
            cairo_pattern_add_color_stop_rgb(g, 0, 1.0, 1.0, 1.0);
            cairo_pattern_add_color_stop_rgb(g, 1, 0.84, 0.85, 0.98);
            cairo_set_source(cr, g);
            cairo_fill(cr);
            cairo_pattern_destroy(g);
            Sparkle(cr, cloud.width * 0.86, cloud.height * 0.2, 9, kAmber, 0.9);
        });
}

// A big amber star, 120 x 120.
std::vector<std::uint8_t> StarPicture() {
    return Png(120, 120, [](cairo_t* cr) {
        for (int i = 0; i < 10; ++i) {
            const double a = -kPi / 2 + kPi * i / 5;
            const double r = i % 2 == 0 ? 56 : 24;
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

// One cylinder per puff, a box for the fluff between them and one for the base, as drawn
// (without the glow).
std::vector<ColliderRegion> CloudRegions(const Cloud& cloud) {
    const double cx = cloud.width / 2, cy = cloud.height / 2;
    std::vector<ColliderRegion> regions;
    for (const Cloud::Puff& puff : cloud.Puffs(0)) {
        regions.push_back(Cylinder(static_cast<int>(std::lround(puff.x - cx)),
                                   static_cast<int>(std::lround(puff.y - cy)), 2 * puff.r));
    }
    // The fluff between the outer puffs' centres, level with their tops.
    const std::vector<Cloud::Puff> puffs = cloud.Puffs(0);
    const double top = puffs[0].y - puffs[0].r;
    regions.push_back(Box(static_cast<int>(std::lround((puffs[0].x + puffs[2].x) / 2 - cx)),
                          static_cast<int>(std::lround((top + cloud.Bottom()) / 2 - cy)),
                          puffs[2].x - puffs[0].x, cloud.Bottom() - top));
    const std::vector<double> base = cloud.Base(0);
    regions.push_back(Box(static_cast<int>(std::lround(base[0] + base[2] / 2 - cx)),
                          static_cast<int>(std::lround(base[1] + base[3] / 2 - cy)), base[2],
                          base[3]));
    return regions;
}

}  // namespace

std::vector<ColliderSet> DefaultColliderSets() {
    ColliderSet shelf;
    shelf.packName = "Cozy Shelf";
    // Picture centre (130, 60): the plank and the books' tops as the character can land on.
    shelf.clusters.push_back({"Images/Shelf.png",
                              ShelfPicture(),
                              -170,
                              -200,
                              {Box(0, 30, 252, 16), Box(-64, -5, 88, 54), Box(70, 7, 44, 30)},
                              {"Sounds/Wood.wav"}});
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
    const Cloud cloud{220, 110}, smallCloud{160, 80};
    sky.clusters.push_back({"Images/Cloud.png",
                            CloudPicture(cloud),
                            -160,
                            -300,
                            CloudRegions(cloud),
                            {"Sounds/Puff.wav"}});
    sky.clusters.push_back({"Images/SmallCloud.png",
                            CloudPicture(smallCloud),
                            60,
                            -120,
                            CloudRegions(smallCloud),
                            {"Sounds/Puff.wav"}});
    sky.clusters.push_back(
        {"Images/Star.png", StarPicture(), 300, -40, {Cylinder(0, 4, 76)}, {"Sounds/Ping.wav"}});
    sky.soundFiles = {{"Sounds/Puff.wav", CloudPuffSound()}, {"Sounds/Ping.wav", StarPingSound()}};
    return {shelf, sky};
}

}  // namespace contentgen
