/*
 * Builds the small models a character wears or holds, each as a Prop with a mesh, materials, a PNG
 * painted with cairo and a pose relative to one bone. The builders take the pose, and for the
 * balloon also the size, from the character's body, then add ellipsoids and tubes through a
 * MeshBuilder that writes into the Prop's own mesh. BuildProp picks a builder by the figure's
 * name; BuildBalloon works for any figure. Poses and meshes come out in the unturned model frame.
 * For a model file stored half turned, PlacementInFile converts the pose and Turned the mesh, and
 * the two must agree.
 */
#include "tools/contentgen/Props.h"

#include <cmath>

#include "tools/contentgen/CairoDrawing.h"
#include "tools/contentgen/MeshBuilder.h"

namespace contentgen {

namespace {

// The position is ignored: a prop moves as one rigid piece, so every point gets the same weights
// on index 0.
auto NoBones = [](Vec3) { return Weights::One(0); };

// Opaque, with alpha fixed at 1.0; Textured sets the picture afterwards. The values are
// positional, so they must follow the field order of Material.
Material Plain(const std::string& name, double r, double g, double b, double power = 20,
               double specular = 0.25, double emissive = 0) {
    return {name, r, g, b, 1.0, power, specular, emissive, ""};
}

// A material that lets what lies behind it shine through, glowing in its own colour.
Material Glow(const std::string& name, double r, double g, double b, double alpha) {
    return {name, r, g, b, alpha, 30, 0.4, 0.6, ""};
}

// Changes its own copy, so the material passed in stays as it was. The name has to match the
// fileName in the Prop's texture, as with PartyHat.png below.
Material Textured(Material material, const std::string& texture) {
    material.texture = texture;
    return material;
}

constexpr int kPropTextureSize = 128;

// Bands across the texture's height: rings round a cone or a stick.
std::vector<std::uint8_t> BandTexture(Rgb base, Rgb band, double period, double slant) {
    return Png(kPropTextureSize, kPropTextureSize, [=](cairo_t* cr) {
        SetRgb(cr, base);
        cairo_paint(cr);
        SetRgb(cr, band);
        // Starts one texture height above the picture so that slanted bands still cover the top
        // right corner. With period 32 and slant 48, the band at y = -32 is off the picture on the
        // left but reaches 16 on the right. Two fifths of a period is painted, 9.6 pixels of 24.
        // The period must be positive or the loop would not end.
        for (double y = -kPropTextureSize; y < 2 * kPropTextureSize; y += period) {
            cairo_move_to(cr, 0, y);
            cairo_line_to(cr, kPropTextureSize, y + slant);
            cairo_line_to(cr, kPropTextureSize, y + slant + period * 0.4);
            cairo_line_to(cr, 0, y + period * 0.4);
            cairo_close_path(cr);
            cairo_fill(cr);
        }
    });
}

// Straw: warm base with a woven cross-hatch.
std::vector<std::uint8_t> StrawTexture() {
    return Png(kPropTextureSize, kPropTextureSize, [](cairo_t* cr) {
        SetRgb(cr, {0.96, 0.84, 0.50});
        cairo_paint(cr);
        cairo_set_line_width(cr, 2);
        SetRgb(cr, {0.78, 0.62, 0.30}, 0.8);
        for (double d = 0; d < 2 * kPropTextureSize; d += 8) {
            cairo_move_to(cr, d, 0);
            cairo_line_to(cr, d - kPropTextureSize, kPropTextureSize);
            cairo_move_to(cr, d - kPropTextureSize, 0);
            cairo_line_to(cr, d, kPropTextureSize);
        }
        // One stroke for the whole path: the colour is 80% opaque, and stroking line by line would
        // darken the crossings.
        cairo_stroke(cr);
    });
}

// A shiny balloon with a heart on it.
std::vector<std::uint8_t> BalloonTexture() {
    return Png(kPropTextureSize, kPropTextureSize, [](cairo_t* cr) {
        SetRgb(cr, {0.96, 0.30, 0.42});
        cairo_paint(cr);
        // The centres lie at x + 16, so at 32 and 96, half the picture's width apart.
        for (double x : {16.0, 80.0}) {  // a heart on either side
            const double y = 56;
            // Cairo's y grows downward, so the path starts at the heart's lower tip (78), climbs
            // to the notch (54) and returns to the tip.
            cairo_move_to(cr, x + 16, y + 22);
            cairo_curve_to(cr, x - 6, y + 4, x + 4, y - 14, x + 16, y - 2);
            cairo_curve_to(cr, x + 28, y - 14, x + 38, y + 4, x + 16, y + 22);
            SetRgb(cr, {0.98, 0.72, 0.80});
            cairo_fill(cr);
        }
    });
}

// A cone from a base ring to a point, as a tube with a vanishing radius.
void Cone(MeshBuilder& build, Vec3 base, Vec3 tip, double radius, int material, int sectors) {
    std::vector<TubeNode> nodes;
    for (int i = 0; i <= 4; ++i) {
        double t = i / 4.0;
        // The added 0.05 keeps the last ring from collapsing to a point. A radius of 1.35 gives
        // 1.40, 1.0625, 0.725, 0.3875 and 0.05.
        nodes.push_back({Lerp(base, tip, t), radius * (1 - t) + 0.05, Weights::One(0)});
    }
    TubeShape shape;
    shape.sectors = sectors;
    shape.capRings = 3;
    shape.stepsPerSegment = 2;
    build.Tube(nodes, material, {}, shape);
}

Prop PartyHat(const Character& c) {
    Prop p;
    p.name = "Hat";
    p.fileName = "PartyHat.x";
    p.bone = "Head";
    double top = c.body.headCentreY + c.body.headRadii.y;
    // Worked out in model space from the top of the head, then made relative to the bone by
    // subtracting its bind position. Taking off 0.55 sinks the rim into the head.
    p.position = Vec3{0.6, top - 0.55, -0.6} - c.figure.skeleton.BindPosition("Head");
    p.rotationDegrees = {-12, 0, -14};
    // The builder calls below name a material by its index in this list, so reordering it would
    // recolour the parts.
    p.materials = {Textured(Plain("HatPaper", 0.36, 0.74, 0.98, 30, 0.3), "PartyHat.png"),
                   Plain("HatStripe", 1.0, 0.92, 0.35), Glow("HatPompom", 1.0, 0.45, 0.62, 0.55)};
    p.texture = {"PartyHat.png", BandTexture({0.36, 0.74, 0.98}, {0.55, 0.88, 1.0}, 24, 0)};
    MeshBuilder b(p.mesh);
    Cone(b, {0, 0, 0}, {0, 3.2, 0}, 1.35, 0, 20);
    // Each stripe is a little wider than the cone at its height: here the cone is about 0.96
    // across its radius against 1.02, and at 2.15 about 0.49 against 0.6.
    b.Ellipsoid({0, 1.05, 0}, {1.02, 0.22, 1.02}, Quat{}, 1, {}, NoBones, 6, 20);
    b.Ellipsoid({0, 2.15, 0}, {0.6, 0.18, 0.6}, Quat{}, 1, {}, NoBones, 6, 16);
    b.Ellipsoid({0, 3.4, 0}, {0.55, 0.55, 0.55}, Quat{}, 2, {}, NoBones, 10, 14);
    return p;
}

Prop StrawHat(const Character& c) {
    Prop p;
    p.name = "Hat";
    p.fileName = "StrawHat.x";
    p.bone = "Head";
    double top = c.body.headCentreY + c.body.headRadii.y;
    p.position = Vec3{0, top - 1.35, 0.2} - c.figure.skeleton.BindPosition("Head");
    p.rotationDegrees = {8, 0, 6};
    p.materials = {Textured(Plain("Straw", 0.96, 0.84, 0.50, 12, 0.12), "StrawHat.png"),
                   Plain("HatBand", 0.86, 0.30, 0.28), Plain("HatFlower", 1.0, 0.95, 0.98, 10, 0.1),
                   Plain("FlowerHeart", 1.0, 0.80, 0.22), Glow("Dewdrop", 0.55, 0.85, 1.0, 0.5)};
    p.texture = {"StrawHat.png", StrawTexture()};
    MeshBuilder b(p.mesh);
    b.Ellipsoid({0, 0, 0}, {8.2, 0.3, 8.2}, Quat{}, 0, {}, NoBones, 8, 36);
    b.Ellipsoid({0, 1.1, 0}, {4.3, 2.3, 4.3}, Quat{}, 0, {}, NoBones, 14, 28);
    // Slightly wider than the crown (4.45 against 4.3), so the band shows outside the straw.
    b.Ellipsoid({0, 0.75, 0}, {4.45, 0.55, 4.45}, Quat{}, 1, {}, NoBones, 6, 28);
    Vec3 flower{-3.3, 1.0, -2.6};
    for (int i = 0; i < 5; ++i) {
        double a = 2 * kPi * i / 5;
        // Five petals 72 degrees apart on a circle of 0.55, moved towards -z, off the crown. The
        // flower's heart goes 0.15 further out, so it is not buried between them.
        Vec3 petal = flower + Vec3{std::cos(a) * 0.55, std::sin(a) * 0.55, -0.45};
        b.Ellipsoid(petal, {0.45, 0.45, 0.2}, AxisAngle({0, 1, 0}, Radians(-38)), 2, {}, NoBones, 6,
                    10);
    }
    b.Ellipsoid(flower + Vec3{0, 0, -0.6}, {0.32, 0.32, 0.2}, AxisAngle({0, 1, 0}, Radians(-38)), 3,
                {}, NoBones, 6, 10);
    // A dewdrop resting on the petals.
    b.Ellipsoid(flower + Vec3{0.55, 0.75, -0.75}, {0.42, 0.48, 0.42}, Quat{}, 4, {}, NoBones, 10,
                14);
    return p;
}

Prop StarWand(const Character& c) {
    Prop p;
    p.name = "Wand";
    p.fileName = "StarWand.x";
    p.bone = "Hand_R";
    double a = Radians(c.body.armDownDegrees);
    // At zero degrees the arm direction (-sin a, -cos a) points straight down and at 90 along -x.
    // This is already an offset from the hand bone, so no bind position is subtracted.
    p.position = Vec3{-std::sin(a), -std::cos(a), 0} * 0.55 + Vec3{0, 0, -0.2};
    // The stick continues the forearm, so a raised hand holds the wand up.
    p.rotationDegrees = {-15, 0, 150};
    p.materials = {Textured(Plain("WandStick", 0.96, 0.96, 1.0, 40, 0.6), "StarWand.png"),
                   Plain("WandStar", 1.0, 0.86, 0.28, 40, 0.6, 0.5),
                   Glow("WandGlow", 1.0, 0.80, 0.30, 0.35)};
    p.texture = {"StarWand.png", BandTexture({0.98, 0.98, 1.0}, {0.95, 0.45, 0.70}, 32, 48)};
    MeshBuilder b(p.mesh);
    std::vector<TubeNode> stick = {{{0, -0.8, 0}, 0.16, Weights::One(0)},
                                   {{0, 3.2, 0}, 0.13, Weights::One(0)}};
    TubeShape shape;
    shape.sectors = 10;
    b.Tube(stick, 0, {}, shape);
    // A five-pointed star: a flat core with five pointed rays.
    Vec3 centre{0, 4.0, 0};
    b.Ellipsoid(centre, {0.62, 0.62, 0.32}, Quat{}, 1, {}, NoBones, 8, 14);
    for (int i = 0; i < 5; ++i) {
        // The first ray points straight up and the others follow at 72-degree steps.
        double ang = kPi / 2 + 2 * kPi * i / 5;
        Vec3 dir{std::cos(ang), std::sin(ang), 0};
        // The ray begins 0.2 from the centre, inside the core of radius 0.62, which hides its
        // blunt end.
        std::vector<TubeNode> ray = {{centre + dir * 0.2, 0.38, Weights::One(0)},
                                     {centre + dir * 1.35, 0.04, Weights::One(0)}};
        TubeShape rayShape;
        rayShape.sectors = 8;
        rayShape.scaleAcross = 0.5;
        // The rays lie in the xy plane, so z is at right angles to each and can serve as the
        // reference for all five.
        rayShape.reference = {0, 0, 1};
        rayShape.capRings = 2;
        b.Tube(ray, 1, {}, rayShape);
    }
    // The glowing tip: a halo round the star, drawn over it and whatever lies behind.
    b.Ellipsoid(centre, {1.75, 1.75, 0.9}, Quat{}, 2, {}, NoBones, 12, 18);
    return p;
}

}  // namespace

Prop BuildBalloon(const Character& c) {
    Prop p;
    p.name = "Balloon";
    p.fileName = "Balloon.x";
    p.bone = "Hand_R";
    // Like the wand: the string continues the forearm, so the raised hand holds it up.
    double a = Radians(c.body.armDownDegrees);
    p.position = Vec3{-std::sin(a), -std::cos(a), 0} * 0.4;
    // Turning by 180 minus the arm angle lines the prop's up axis with the arm, before the slight
    // x tilt. An arm at 30 degrees gives 150, the constant the wand uses.
    p.rotationDegrees = {-10, 0, 180 - c.body.armDownDegrees};
    p.materials = {Textured(Plain("Balloon", 0.96, 0.30, 0.42, 40, 0.3), "Balloon.png"),
                   Plain("BalloonString", 0.95, 0.95, 0.95, 10, 0.1)};
    p.texture = {"Balloon.png", BalloonTexture()};
    MeshBuilder b(p.mesh);
    // A head radius of 4.7 gives k = 1; at 3.76, k is 0.8 and the balloon's centre drops from 9.6
    // to 7.68.
    const double k = c.body.headRadii.x / 4.7;  // sized to the head
    std::vector<TubeNode> string = {{{0, -0.3, 0}, 0.06 * k, Weights::One(0)},
                                    {{0.15, 3.5 * k, 0}, 0.05 * k, Weights::One(0)},
                                    {{0, 7.0 * k, 0}, 0.05 * k, Weights::One(0)}};
    TubeShape shape;
    shape.sectors = 6;
    b.Tube(string, 1, {}, shape);
    b.Ellipsoid({0, 9.6 * k, 0}, {2.4 * k, 2.8 * k, 2.4 * k}, Quat{}, 0, {}, NoBones, 16, 22);
    // The knot covers the join: it spans 6.5k to 7.2k, while the string ends at 7.0k and the
    // balloon's underside is at 6.8k.
    b.Ellipsoid({0, 6.85 * k, 0}, {0.35 * k, 0.35 * k, 0.35 * k}, Quat{}, 0, {}, NoBones, 6, 8);
    return p;
}

FilePlacement PlacementInFile(const Character& c, const Prop& prop) {
    // Only a yaw of exactly 180 counts as turned; any other value is handled as unturned.
    const bool half = c.figure.fileYawDegrees == 180;
    auto turn = [half](Vec3 v) { return half ? Vec3{-v.x, v.y, -v.z} : v; };
    Vec3 r = prop.rotationDegrees;
    // Seen from a frame turned half round the y axis, turns about x and z reverse, while a turn
    // about y keeps its sign.
    if (half) r = {-r.x, r.y, -r.z};
    // The file moves the prop before turning it: place it so the turn lands it where wanted.
    Quat q = EulerDegrees(r.x, r.y, r.z);
    // The conjugate of a unit quaternion undoes its turn. The file then computes turn(vertex +
    // position), and the turn cancels out of the position part.
    return {Rotate({q.w, -q.x, -q.y, -q.z}, turn(prop.position)), r};
}

// Any name other than these two gets the wand, including that of a newly added figure.
Prop BuildProp(const Character& character) {
    if (character.figure.name == "Pip") return PartyHat(character);
    if (character.figure.name == "Bramble") return StrawHat(character);
    return StarWand(character);
}

Mesh Turned(Mesh mesh, bool half) {
    if (!half) return mesh;
    for (Vertex& v : mesh.vertices) {
        // Negating two axes is a rotation, not a mirror image, so the triangles keep their
        // winding. Normals must turn along or the lighting would come from the wrong side.
        v.position = {-v.position.x, v.position.y, -v.position.z};
        v.normal = {-v.normal.x, v.normal.y, -v.normal.z};
    }
    return mesh;
}

}  // namespace contentgen
