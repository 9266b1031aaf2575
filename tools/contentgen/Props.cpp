#include "tools/contentgen/Props.h"

#include <cmath>

#include "tools/contentgen/MeshBuilder.h"

namespace contentgen {

namespace {

auto NoBones = [](Vec3) { return Weights::One(0); };

Material Plain(const std::string& name, double r, double g, double b, double power = 20,
               double specular = 0.25, double emissive = 0) {
    return {name, r, g, b, 1.0, power, specular, emissive, ""};
}

// A cone from a base ring to a point, as a tube with a vanishing radius.
void Cone(MeshBuilder& build, Vec3 base, Vec3 tip, double radius, int material, int sectors) {
    std::vector<TubeNode> nodes;
    for (int i = 0; i <= 4; ++i) {
        double t = i / 4.0;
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
    p.position = Vec3{0.6, top - 0.55, -0.6} - c.figure.skeleton.BindPosition("Head");
    p.rotationDegrees = {-12, 0, -14};
    p.materials = {Plain("HatPaper", 0.36, 0.74, 0.98, 30, 0.3),
                   Plain("HatStripe", 1.0, 0.92, 0.35),
                   Plain("HatPompom", 1.0, 0.45, 0.62, 8, 0.1)};
    MeshBuilder b(p.mesh);
    Cone(b, {0, 0, 0}, {0, 3.2, 0}, 1.35, 0, 20);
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
    p.materials = {Plain("Straw", 0.96, 0.84, 0.50, 12, 0.12), Plain("HatBand", 0.86, 0.30, 0.28),
                   Plain("HatFlower", 1.0, 0.95, 0.98, 10, 0.1),
                   Plain("FlowerHeart", 1.0, 0.80, 0.22)};
    MeshBuilder b(p.mesh);
    b.Ellipsoid({0, 0, 0}, {8.2, 0.3, 8.2}, Quat{}, 0, {}, NoBones, 8, 36);
    b.Ellipsoid({0, 1.1, 0}, {4.3, 2.3, 4.3}, Quat{}, 0, {}, NoBones, 14, 28);
    b.Ellipsoid({0, 0.75, 0}, {4.45, 0.55, 4.45}, Quat{}, 1, {}, NoBones, 6, 28);
    Vec3 flower{-3.3, 1.0, -2.6};
    for (int i = 0; i < 5; ++i) {
        double a = 2 * kPi * i / 5;
        Vec3 petal = flower + Vec3{std::cos(a) * 0.55, std::sin(a) * 0.55, -0.45};
        b.Ellipsoid(petal, {0.45, 0.45, 0.2}, AxisAngle({0, 1, 0}, Radians(-38)), 2, {}, NoBones, 6,
                    10);
    }
    b.Ellipsoid(flower + Vec3{0, 0, -0.6}, {0.32, 0.32, 0.2}, AxisAngle({0, 1, 0}, Radians(-38)), 3,
                {}, NoBones, 6, 10);
    return p;
}

Prop StarWand(const Character& c) {
    Prop p;
    p.name = "Wand";
    p.fileName = "StarWand.x";
    p.bone = "Hand_R";
    double a = Radians(c.body.armDownDegrees);
    p.position = Vec3{-std::sin(a), -std::cos(a), 0} * 0.55 + Vec3{0, 0, -0.2};
    // The stick continues the forearm, so a raised hand holds the wand up.
    p.rotationDegrees = {-15, 0, 150};
    p.materials = {Plain("WandStick", 0.96, 0.96, 1.0, 40, 0.6),
                   Plain("WandStar", 1.0, 0.86, 0.28, 40, 0.6, 0.5)};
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
        double ang = kPi / 2 + 2 * kPi * i / 5;
        Vec3 dir{std::cos(ang), std::sin(ang), 0};
        std::vector<TubeNode> ray = {{centre + dir * 0.2, 0.38, Weights::One(0)},
                                     {centre + dir * 1.35, 0.04, Weights::One(0)}};
        TubeShape rayShape;
        rayShape.sectors = 8;
        rayShape.scaleAcross = 0.5;
        rayShape.reference = {0, 0, 1};
        rayShape.capRings = 2;
        b.Tube(ray, 1, {}, rayShape);
    }
    return p;
}

}  // namespace

Prop BuildProp(const Character& character) {
    if (character.figure.name == "Pip") return PartyHat(character);
    if (character.figure.name == "Bramble") return StrawHat(character);
    return StarWand(character);
}

}  // namespace contentgen
