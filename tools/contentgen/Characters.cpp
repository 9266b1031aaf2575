/*
 * Builds three characters as skinned meshes from numbers in code. Each Build function sets the
 * name and proportions, creates a FigureBuilder, lets it lay out the common skeleton, adds the
 * character's own bones and then calls the shape methods, which append weighted tubes and
 * ellipsoids to the mesh. That order matters: bones are placed from the proportions, and shapes
 * look up bones by name. Everything is in character space, with the hips at the origin, y up, the
 * face towards -z and the left side at +x.
 */
#include "tools/contentgen/Characters.h"

#include <cmath>

#include "tools/contentgen/MeshBuilder.h"
#include "tools/contentgen/SkinTextures.h"

namespace contentgen {

namespace {

// Rotation that turns direction a into direction b.
Quat RotationBetween(Vec3 a, Vec3 b) {
    a = Normalized(a);
    b = Normalized(b);
    Vec3 axis = Cross(a, b);
    double d = Dot(a, b);
    // Parallel vectors have a vanishing cross product and so give no usable axis; they must be
    // caught before the general case.
    if (Length(axis) < 1e-9) return d > 0 ? Quat{} : AxisAngle({0, 1, 0}, kPi);
    // Rounding can push the dot product just past 1, where acos returns NaN, hence the clamp.
    return AxisAngle(axis, std::acos(std::max(-1.0, std::min(1.0, d))));
}

// The Build functions fill this by position, so the order of the fields matters. The names are
// slots rather than fixed body parts: Nova keeps the suit colour in belly, the star in nose and
// the hair in accent.
struct Palette {
    Material skin, belly, eyeWhite, pupil, mouth, cheek, nose, accent, extra;
};

// Callers pass larger power and specular values for shiny parts such as pupils and smaller ones
// for cheeks; only Nova's star sets a glow.
Material Mat(const std::string& name, double r, double g, double b, double power = 18,
             double specular = 0.22, double emissive = 0.0) {
    return {name, r, g, b, 1.0, power, specular, emissive, ""};
}

// Keeps references into the character and writes straight into its skeleton, materials and mesh,
// so the character must outlive the builder and there is no final step to collect the result.
class FigureBuilder {
  public:
    // The name must be set before construction, because the texture file name is derived from it.
    // The materials are listed in slot order, since shapes refer to them by index through kSkin,
    // kBelly and so on.
    FigureBuilder(Character& c, const Palette& palette)
        : c_(c), s_(c.figure.skeleton), build_(c.figure.mesh) {
        c.figure.materials = {palette.skin,  palette.belly,  palette.eyeWhite,
                              palette.pupil, palette.mouth,  palette.cheek,
                              palette.nose,  palette.accent, palette.extra};
        // Body colours come from the character's texture, so that a skin can repaint them;
        // the face keeps its own colours under any skin.
        for (int slot : kTexturedSlots) {
            c.figure.materials[slot].texture = CharacterTextureName(c.figure.name);
            build_.MapMaterialTo(slot, SkinTextureRegion(slot));
        }
    }

    int B(const std::string& name) const { return s_.Find(name); }
    // Gives a position in character space, whereas Add takes an offset from the parent; that is
    // why callers subtract the head's position when they hang a bone on it.
    Vec3 P(const std::string& name) const { return s_.BindPosition(name); }

    void Skeleton() {
        const Proportions& p = c_.body;
        // Heights are fractions of the torso's top. Nova's 6.6 gives spine 1.98, chest 4.09 and
        // neck 6.07; the Add calls pass differences because each bone is relative to its parent.
        double spineY = p.bodyTop * 0.3, chestY = p.bodyTop * 0.62, neckY = p.bodyTop * 0.92;
        // The head bone sits 0.72 of the height radius under the head's centre, so the head nods
        // about its base and not its middle.
        double headBaseY = p.headCentreY - p.headRadii.y * 0.72;
        s_.Add("Hips", "", {0, 0, 0});
        s_.Add("Spine", "Hips", {0, spineY, 0});
        s_.Add("Chest", "Spine", {0, chestY - spineY, 0});
        s_.Add("Neck", "Chest", {0, neckY - chestY, 0});
        s_.Add("Head", "Neck", {0, headBaseY - neckY, 0});
        double a = Radians(p.armDownDegrees);
        for (int side : {1, -1}) {
            std::string sfx = side > 0 ? "_L" : "_R";
            // Measured from straight down: 0 hangs vertically, and Nova's 30 degrees give (0.5,
            // -0.87) on the left. Both arm bones use it, so the bind-pose arm is straight, which
            // the ragdoll's arm boxes rely on.
            Vec3 dir{side * std::sin(a), -std::cos(a), 0};
            s_.Add("UpperArm" + sfx, "Chest", {side * p.shoulderX, p.shoulderY - chestY, 0});
            s_.Add("LowerArm" + sfx, "UpperArm" + sfx, dir * p.upperArm);
            s_.Add("Hand" + sfx, "LowerArm" + sfx, dir * p.lowerArm);
        }
        for (int side : {1, -1}) {
            std::string sfx = side > 0 ? "_L" : "_R";
            // The 0.3 drop of the hip joint is also the first term of legLength in each Build
            // function, so change them together.
            s_.Add("UpperLeg" + sfx, "Hips", {side * p.hipHalfWidth, -0.3, 0});
            s_.Add("LowerLeg" + sfx, "UpperLeg" + sfx, {0, -p.upperLeg, 0});
            s_.Add("Foot" + sfx, "LowerLeg" + sfx, {0, -p.lowerLeg, 0});
        }
        for (int side : {1, -1}) {
            // Must be the same point as the eyeball's centre in Eyes(), or the eyes would swing
            // around the bone instead of turning in place.
            Vec3 eye = FacePoint(side * 0.36, 0.08, -0.35);
            s_.Add(side > 0 ? "Eye_L" : "Eye_R", "Head", eye - P("Head"));
        }
    }

    // A point on the front of the head: fx, fy as fractions of the radii, pushed along the
    // surface normal by `out`.
    Vec3 FacePoint(double fx, double fy, double out, Vec3* normal = nullptr) const {
        const Proportions& p = c_.body;
        Vec3 r = p.headRadii;
        Vec3 centre{0, p.headCentreY, 0};
        // Solves the unit sphere for the depth. For Pip's eye, 0.36 and 0.08 give 0.93, so the
        // point lies at about (1.76, 0.34, -4.0) from the head's centre. The squares of fx and fy
        // must not add up to more than 1; beyond that the clamp prevents a NaN, but the point
        // leaves the surface.
        double fz = std::sqrt(std::max(0.0, 1 - fx * fx - fy * fy));
        Vec3 local{fx * r.x, fy * r.y, -fz * r.z};
        // The normal of an ellipsoid is the position divided by the squared radii; the position
        // alone would be right only for a sphere.
        Vec3 n = Normalized({local.x / (r.x * r.x), local.y / (r.y * r.y), local.z / (r.z * r.z)});
        if (normal) *normal = n;
        return centre + local + n * out;
    }

    // Blends neighbouring bones by height so that the body bends softly. Around the neck the share
    // of Neck stops at 0.5, so the top of the torso still follows Chest at least by half.
    Weights BodyWeights(double y) const {
        double spine = P("Spine").y, chest = P("Chest").y, neck = P("Neck").y;
        if (y < spine)
            return Weights::Mix(B("Hips"), B("Spine"), SmoothStep(spine - 1.2, spine + 0.3, y));
        if (y < chest)
            return Weights::Mix(B("Spine"), B("Chest"), SmoothStep(spine + 0.3, chest + 0.3, y));
        return Weights::Mix(B("Chest"), B("Neck"), 0.5 * SmoothStep(neck - 0.6, neck + 0.8, y));
    }

    // Each profile pair is a height and a radius, listed from bottom to top; the tube is flattened
    // front to back by bodyDepth.
    void Torso(const std::vector<std::pair<double, double>>& profile, UvRect uv,
               int material = kSkin) {
        std::vector<TubeNode> nodes;
        for (auto [y, r] : profile) nodes.push_back({{0, y, 0}, r, BodyWeights(y)});
        TubeShape shape;
        shape.sectors = 28;
        shape.stepsPerSegment = 5;
        shape.capRings = 7;
        shape.scaleDepth = c_.body.bodyDepth;
        build_.Tube(nodes, material, uv, shape);
    }

    void Belly(Vec3 centre, Vec3 radii, int material = kBelly) {
        // The patch shares the torso's weight function, so it bends with the skin underneath; a
        // rigid one would sink in or stand off when the spine moves.
        build_.Ellipsoid(
            centre, radii, Quat{}, material, {0, 0.5, 0.25, 0.75},
            [this](Vec3 p) { return BodyWeights(p.y); }, 16, 24);
    }

    void Head(int material = kSkin) {
        const Proportions& p = c_.body;
        double base = P("Head").y;
        build_.Ellipsoid(
            {0, p.headCentreY, 0}, p.headRadii, Quat{}, material, {0.5, 0, 1, 0.5},
            [this, base](Vec3 q) {
                // The change from Neck to Head runs from 1.0 below the head bone to 0.6 above it.
                // For Nova, with the bone at 7.83, that is 6.83 to 8.43.
                return Weights::Mix(B("Neck"), B("Head"), SmoothStep(base - 1.0, base + 0.6, q.y));
            },
            26, 36);
    }

    void Eyes(double size) {
        for (int side : {1, -1}) {
            int eye = B(side > 0 ? "Eye_L" : "Eye_R");
            Vec3 n;
            Vec3 centre = FacePoint(side * 0.36, 0.08, -0.35, &n);
            // Turns the thin z axis of the ellipsoid along the surface normal, so that each eye
            // lies flat on the curved head.
            Quat facing = RotationBetween({0, 0, -1}, n);
            // Full weight on the eye bone lets eyeball, pupil and glint turn as one.
            auto rigid = [eye](Vec3) { return Weights::One(eye); };
            build_.Ellipsoid(centre, {size * 0.92, size * 1.12, size * 0.55}, facing, kEyeWhite,
                             {0.25, 0.5, 0.375, 0.625}, rigid, 14, 20);
            // The layers are stacked so that each breaks through the one below. In units of size,
            // the eyeball's front is at 0.55, the pupil's at 0.34 + 0.3 = 0.64 and the glint's at
            // 0.34 + 0.26 + 0.1 = 0.70, so changing one depth means checking the others. The small
            // shift moves each pupil inwards and down.
            Vec3 pupil = centre + n * (size * 0.34) + Vec3{side * -0.06 * size, -0.06 * size, 0};
            build_.Ellipsoid(pupil, {size * 0.62, size * 0.8, size * 0.3}, facing, kPupil,
                             {0.375, 0.5, 0.5, 0.625}, rigid, 12, 18);
            // The mirrored and the constant part add up to 0.30 on the left and -0.12 + 0.18 =
            // 0.06 on the right, so both glints sit to the +x side, as if lit by one lamp.
            Vec3 glint =
                pupil + n * (size * 0.26) + Vec3{side * 0.12 * size + 0.18 * size, 0.32 * size, 0};
            build_.Ellipsoid(glint, {size * 0.2, size * 0.22, size * 0.1}, facing, kEyeWhite,
                             {0.25, 0.5, 0.375, 0.625}, rigid, 8, 10);
        }
    }

    void Smile(double width, double fy, double depth, double radius) {
        std::vector<TubeNode> nodes;
        int head = B("Head");
        for (int i = 0; i <= 6; ++i) {
            double t = -1 + 2.0 * i / 6;
            double fx = t * width;
            // A parabola: the corners stay at fy and the middle drops by depth. Pip's -0.5 and
            // 0.07 put the middle at -0.57, in fractions of the head's height radius.
            double y = fy - depth * (1 - t * t);
            nodes.push_back({FacePoint(fx, y, radius * 0.1), radius, Weights::One(head)});
        }
        TubeShape shape;
        shape.sectors = 8;
        shape.stepsPerSegment = 3;
        shape.capRings = 3;
        build_.Tube(nodes, kMouth, {0.5, 0.5, 0.625, 0.625}, shape);
    }

    void Cheeks(double fx, double fy, Vec3 radii) {
        int head = B("Head");
        for (int side : {1, -1}) {
            Vec3 n;
            // Sunk by 0.55 of the cheek's own depth radius, so that a shallow cap shows above the
            // skin.
            Vec3 centre = FacePoint(side * fx, fy, -radii.z * 0.55, &n);
            build_.Ellipsoid(
                centre, radii, RotationBetween({0, 0, -1}, n), kCheek, {0.625, 0.5, 0.75, 0.625},
                [head](Vec3) { return Weights::One(head); }, 10, 14);
        }
    }

    // Arm from inside the shoulder down to a mitten hand.
    void Arms(double radius, Vec3 handRadii, int handMaterial) {
        for (const char* sfx : {"_L", "_R"}) {
            std::string s = sfx;
            int chest = B("Chest"), upper = B("UpperArm" + s), lower = B("LowerArm" + s),
                hand = B("Hand" + s);
            Vec3 sh = P("UpperArm" + s), el = P("LowerArm" + s), wr = P("Hand" + s);
            Vec3 dir = Normalized(wr - el);
            // Starts the tube towards the midline and a little higher, so its end cap is hidden in
            // the torso. Pip's left arm begins at x = 2.3 - 0.56 = 1.74.
            Vec3 inside = sh + Vec3{-(sh.x > 0 ? 1.0 : -1.0) * radius * 0.8, radius * 0.3, 0};
            // The radius tapers towards the wrist while the weights pass from chest to upper arm,
            // lower arm and hand; the even split at the elbow spreads the bend over both sides.
            std::vector<TubeNode> nodes = {
                {inside, radius * 1.05, Weights::Mix(chest, upper, 0.35)},
                {sh, radius, Weights::Mix(chest, upper, 0.6)},
                {Lerp(sh, el, 0.55), radius * 0.92, Weights::One(upper)},
                {el, radius * 0.86, Weights::Mix(upper, lower, 0.5)},
                {Lerp(el, wr, 0.5), radius * 0.82, Weights::One(lower)},
                {wr, radius * 0.8, Weights::Mix(lower, hand, 0.4)},
            };
            TubeShape shape;
            shape.sectors = 16;
            shape.stepsPerSegment = 5;
            shape.capRings = 4;
            build_.Tube(nodes, kSkin, {0, 0.75, 0.25, 1}, shape);
            // Less than a full radius past the wrist, so the mitten overlaps the end of the arm
            // and no gap opens.
            Vec3 handCentre = wr + dir * (handRadii.y * 0.85);
            build_.Ellipsoid(
                handCentre, handRadii, RotationBetween({0, -1, 0}, dir), handMaterial,
                {0.25, 0.75, 0.5, 1},
                [wr, dir, lower, hand](Vec3 q) {
                    // Measures along the arm, not by height, so it holds at any arm angle: 0.3
                    // before the wrist is all lower arm, 0.4 beyond it all hand.
                    return Weights::Mix(lower, hand, SmoothStep(-0.3, 0.4, Dot(q - wr, dir)));
                },
                12, 16);
        }
    }

    void Legs(double radius, Vec3 footRadii, int footMaterial, int legMaterial = kSkin) {
        for (const char* sfx : {"_L", "_R"}) {
            std::string s = sfx;
            int hips = B("Hips"), upper = B("UpperLeg" + s), lower = B("LowerLeg" + s),
                foot = B("Foot" + s);
            Vec3 hip = P("UpperLeg" + s), knee = P("LowerLeg" + s), ankle = P("Foot" + s);
            // The first node lies 0.9 above the hip joint and follows Hips alone, which holds the
            // top of the leg in the torso when the leg swings.
            std::vector<TubeNode> nodes = {
                {hip + Vec3{0, 0.9, 0}, radius * 1.1, Weights::One(hips)},
                {hip, radius * 1.05, Weights::Mix(hips, upper, 0.5)},
                {Lerp(hip, knee, 0.5), radius, Weights::One(upper)},
                {knee, radius * 0.92, Weights::Mix(upper, lower, 0.5)},
                {Lerp(knee, ankle, 0.5), radius * 0.88, Weights::One(lower)},
                {ankle, radius * 0.85, Weights::Mix(lower, foot, 0.5)},
            };
            TubeShape shape;
            shape.sectors = 16;
            shape.stepsPerSegment = 4;
            shape.capRings = 4;
            build_.Tube(nodes, legMaterial, {0.5, 0.75, 0.75, 1}, shape);
            // Moved forward (-z) by 0.45 of the length radius, which leaves a short heel behind
            // the ankle: for Pip 0.56 forward against a radius of 1.25.
            Vec3 footCentre = ankle + Vec3{0, -footRadii.y * 0.35, -footRadii.z * 0.45};
            build_.Ellipsoid(
                footCentre, footRadii, Quat{}, footMaterial, {0.75, 0.75, 1, 1},
                [ankle, lower, foot](Vec3 q) {
                    // The edges are given high to low, so the foot's share grows downwards: none
                    // at 0.5 above the ankle, all of it from 0.2 below.
                    return Weights::Mix(lower, foot, SmoothStep(0.5, -0.2, q.y - ankle.y));
                },
                12, 18);
        }
    }

    // A tube along a chain of bones (ears, tails, antennas), each node rigid to its bone and
    // blended at the joints.
    void Chain(const std::vector<std::pair<std::string, double>>& bonesAndRadii, Vec3 tip,
               double tipRadius, int material, TubeShape shape, UvRect uv) {
        // Each bone yields a node at its joint and one halfway to the next, and the tip closes the
        // tube, so Pip's two tail bones make five nodes with radii 0.7, 1.075, 1.45, 1.225 and
        // 1.0. The list must not be empty, and its bones must run from root to tip.
        std::vector<TubeNode> nodes;
        for (std::size_t i = 0; i < bonesAndRadii.size(); ++i) {
            int bone = B(bonesAndRadii[i].first);
            // Every bone of a chain needs a parent, since the weight at its joint is shared with
            // it.
            int parent = s_.bones[bone].parent;
            Weights w = i == 0 ? Weights::Mix(parent, bone, 0.7) : Weights::Mix(parent, bone, 0.5);
            nodes.push_back({P(bonesAndRadii[i].first), bonesAndRadii[i].second, w});
            Vec3 next = i + 1 < bonesAndRadii.size() ? P(bonesAndRadii[i + 1].first) : tip;
            double nextRadius =
                i + 1 < bonesAndRadii.size() ? bonesAndRadii[i + 1].second : tipRadius;
            nodes.push_back({Lerp(P(bonesAndRadii[i].first), next, 0.5),
                             (bonesAndRadii[i].second + nextRadius) * 0.5, Weights::One(bone)});
        }
        nodes.push_back({tip, tipRadius, Weights::One(B(bonesAndRadii.back().first))});
        build_.Tube(nodes, material, uv, shape);
    }

    void Blob(Vec3 centre, Vec3 radii, Quat orientation, int material, const std::string& bone,
              int rings = 12, int sectors = 16) {
        int b = B(bone);
        build_.Ellipsoid(
            centre, radii, orientation, material, {0.75, 0.5, 1, 0.75},
            [b](Vec3) { return Weights::One(b); }, rings, sectors);
    }

    // A flat five-pointed star facing -z (a badge on the figure).
    void Star(Vec3 centre, double size, int material, const std::string& bone) {
        int b = B(bone);
        auto rigid = [b](Vec3) { return Weights::One(b); };
        build_.Ellipsoid(centre, {size * 0.42, size * 0.42, size * 0.2}, Quat{}, material,
                         {0.75, 0.5, 1, 0.75}, rigid, 8, 14);
        for (int i = 0; i < 5; ++i) {
            // The first ray points straight up and the others follow in steps of 72 degrees: 90,
            // 162, 234, 306 and 378.
            double a = kPi / 2 + 2 * kPi * i / 5;
            Vec3 dir{std::cos(a), std::sin(a), 0};
            // Rays start at 0.15 of the size, inside the centre blob's 0.42, so their inner ends
            // are hidden.
            std::vector<TubeNode> ray = {
                {centre + dir * (size * 0.15), size * 0.26, Weights::One(b)},
                {centre + dir * size, size * 0.03, Weights::One(b)}};
            TubeShape shape;
            shape.sectors = 8;
            shape.scaleAcross = 0.55;
            shape.reference = {0, 0, 1};
            shape.capRings = 2;
            build_.Tube(ray, material, {0.75, 0.5, 1, 0.75}, shape);
        }
    }

    Character& c_;
    // The qualified name is needed because the method Skeleton() hides the type of that name
    // inside this class.
    contentgen::Skeleton& s_;
    MeshBuilder build_;
};

}  // namespace

Character BuildPip() {
    Character c;
    c.figure.name = "Pip";
    // The geometry below still faces -z. The folder writer compares this value with exactly 180 to
    // decide on the half turn for ragdoll and prop.
    c.figure.fileYawDegrees = 180;
    Proportions& p = c.body;
    p.hipHalfWidth = 1.35;
    p.bodyTop = 5.2;
    p.bodyRadius = 3.1;
    p.bodyDepth = 0.9;
    p.headRadii = {4.9, 4.3, 4.3};
    p.headCentreY = 9.0;
    p.upperArm = 1.7;
    p.lowerArm = 1.45;
    p.armRadius = 0.7;
    p.upperLeg = 1.25;
    p.lowerLeg = 1.2;
    p.legRadius = 0.78;
    p.shoulderY = 4.1;
    p.shoulderX = 2.3;
    // Hip drop, both leg bones and a share for the foot: 0.3 + 1.25 + 1.2 + 0.45 = 3.2. The
    // ragdoll puts the sole at minus this value. Compute it after upperLeg and lowerLeg are set.
    p.legLength = 0.3 + p.upperLeg + p.lowerLeg + 0.45;
    c.wearsProp = true;
    // These bones do not exist yet; the names must match the Add calls further down.
    c.swayBones = {"Ear_L", "Ear_R", "Tail1", "Tail2"};
    c.idleSeconds = 3.6;  // a quick, bouncy little one
    c.bounce = 1.6;

    Palette pal{Mat("PipFur", 0.98, 0.56, 0.22),
                Mat("PipCream", 1.0, 0.93, 0.80),
                Mat("PipEyeWhite", 1.0, 1.0, 1.0, 40, 0.5),
                Mat("PipPupil", 0.10, 0.07, 0.12, 60, 0.8),
                Mat("PipMouth", 0.42, 0.14, 0.14),
                Mat("PipCheek", 1.0, 0.55, 0.55, 10, 0.05),
                Mat("PipNose", 0.25, 0.14, 0.12, 50, 0.6),
                Mat("PipInnerEar", 1.0, 0.74, 0.72),
                Mat("PipPaw", 0.50, 0.28, 0.16)};
    FigureBuilder f(c, pal);
    f.Skeleton();
    Skeleton& s = c.figure.skeleton;
    double headTop = p.headCentreY + p.headRadii.y;
    for (int side : {1, -1}) {
        std::string sfx = side > 0 ? "_L" : "_R";
        // The ear's height of 12.3 less the head bone's 5.904 gives an offset of 6.396.
        s.Add("Ear" + sfx, "Head", Vec3{side * 2.2, headTop - 1.0, 0.4} - f.P("Head"));
    }
    s.Add("Tail1", "Hips", {0, 0.2, 2.3});
    s.Add("Tail2", "Tail1", {1.0, 1.9, 1.1});

    f.Torso({{-0.9, 2.3}, {0.4, 3.0}, {1.8, 3.1}, {3.4, 2.6}, {4.8, 1.9}}, {0, 0, 0.5, 0.5});
    f.Belly({0, 1.5, -1.75}, {2.05, 2.5, 1.4});
    f.Head();
    // Cream muzzle and a button nose.
    f.Blob(f.FacePoint(0, -0.38, -1.2), {2.2, 1.45, 1.45}, Quat{}, kBelly, "Head", 14, 20);
    f.Blob(f.FacePoint(0, -0.2, 0.05), {0.55, 0.4, 0.4}, Quat{}, kNose, "Head");
    f.Eyes(1.2);
    f.Smile(0.17, -0.5, 0.07, 0.13);
    f.Cheeks(0.58, -0.22, {0.75, 0.5, 0.3});
    f.Arms(p.armRadius, {0.8, 0.88, 0.68}, kExtra);
    f.Legs(p.legRadius, {0.85, 0.5, 1.25}, kExtra);
    // Tall ears with a pink inner face.
    for (int side : {1, -1}) {
        std::string ear = side > 0 ? "Ear_L" : "Ear_R";
        Vec3 base = f.P(ear);
        Vec3 tip = base + Vec3{side * 1.6, 4.6, 0.3};
        TubeShape shape;
        shape.sectors = 14;
        shape.scaleAcross = 1.0;
        // Less than half as deep as it is wide, which makes the tube a flat ear instead of a horn.
        shape.scaleDepth = 0.45;
        shape.reference = {1, 0, 0};
        f.Chain({{ear, 1.25}}, tip, 0.35, kSkin, shape, {0.75, 0, 1, 0.25});
        // Slightly below the ear's middle and 0.38 forward, so that the thin pink face stands out
        // from the flattened tube.
        Vec3 mid = Lerp(base, tip, 0.45) + Vec3{0, 0, -0.38};
        f.Blob(mid, {0.62, 1.8, 0.2}, RotationBetween({0, 1, 0}, tip - base), kAccent, ear, 10, 14);
    }
    // Bushy tail with a cream tip.
    {
        TubeShape shape;
        shape.sectors = 16;
        Vec3 tip = f.P("Tail2") + Vec3{1.1, 2.0, 0.2};
        f.Chain({{"Tail1", 0.7}, {"Tail2", 1.45}}, tip, 1.0, kSkin, shape, {0.75, 0.25, 1, 0.5});
        // Its radii exceed the tube's last radius of 1.0, so the ball covers the end of the tail.
        f.Blob(tip + Vec3{0.25, 0.3, 0.05}, {1.05, 1.1, 1.05}, Quat{}, kBelly, "Tail2", 12, 16);
    }
    return c;
}

Character BuildBramble() {
    Character c;
    c.figure.name = "Bramble";
    Proportions& p = c.body;
    p.hipHalfWidth = 2.2;
    p.bodyTop = 8.6;
    p.bodyRadius = 5.4;
    p.bodyDepth = 0.82;
    p.headRadii = {5.8, 5.0, 5.0};
    p.headCentreY = 14.2;
    p.upperArm = 2.6;
    p.lowerArm = 2.4;
    p.armRadius = 1.25;
    p.upperLeg = 2.0;
    p.lowerLeg = 2.0;
    p.legRadius = 1.45;
    p.shoulderY = 7.0;
    p.shoulderX = 4.3;
    p.armDownDegrees = 28;
    p.legLength = 0.3 + p.upperLeg + p.lowerLeg + 0.7;
    c.wearsProp = true;
    c.swayBones = {"Sprout1", "Sprout2", "Ear_L", "Ear_R"};
    c.idleSeconds = 4.8;  // big and calm
    c.bounce = 0.7;

    Palette pal{Mat("BrambleMoss", 0.42, 0.63, 0.36),
                Mat("BrambleTan", 0.90, 0.82, 0.62),
                Mat("BrambleEyeWhite", 1.0, 1.0, 1.0, 40, 0.5),
                Mat("BramblePupil", 0.12, 0.08, 0.06, 60, 0.8),
                Mat("BrambleMouth", 0.36, 0.16, 0.12),
                Mat("BrambleCheek", 0.98, 0.58, 0.50, 10, 0.05),
                Mat("BrambleNose", 0.22, 0.15, 0.12, 50, 0.6),
                Mat("BrambleLeaf", 0.46, 0.86, 0.34),
                Mat("BrambleBark", 0.50, 0.36, 0.24)};
    FigureBuilder f(c, pal);
    f.Skeleton();
    Skeleton& s = c.figure.skeleton;
    double headTop = p.headCentreY + p.headRadii.y;
    // Starting 0.4 below the top of the head lets the stem grow out of the skin instead of just
    // touching it.
    s.Add("Sprout1", "Head", Vec3{0, headTop - 0.4, 0.3} - f.P("Head"));
    s.Add("Sprout2", "Sprout1", {0.2, 1.6, 0});
    for (int side : {1, -1}) {
        std::string sfx = side > 0 ? "_L" : "_R";
        s.Add("Ear" + sfx, "Head", Vec3{side * 4.1, p.headCentreY + 3.2, 0.4} - f.P("Head"));
    }

    f.Torso({{-1.8, 3.9}, {0.0, 5.0}, {2.4, 5.4}, {5.0, 5.0}, {7.4, 4.0}, {8.7, 3.0}},
            {0, 0, 0.5, 0.5});
    f.Belly({0, 2.6, -2.9}, {3.8, 4.2, 2.1});
    f.Head();
    f.Blob(f.FacePoint(0, -0.4, -1.4), {2.7, 1.8, 1.7}, Quat{}, kBelly, "Head", 14, 20);
    f.Blob(f.FacePoint(0, -0.22, 0.15), {0.9, 0.6, 0.55}, Quat{}, kNose, "Head");
    f.Eyes(1.3);
    f.Smile(0.15, -0.52, 0.06, 0.16);
    f.Cheeks(0.56, -0.24, {0.9, 0.6, 0.35});
    f.Arms(p.armRadius, {1.25, 1.25, 1.05}, kSkin);
    f.Legs(p.legRadius, {1.45, 0.75, 1.8}, kExtra);
    for (int side : {1, -1}) {
        std::string ear = side > 0 ? "Ear_L" : "Ear_R";
        Vec3 base = f.P(ear);
        f.Blob(base + Vec3{side * 0.3, 0.5, 0}, {1.45, 1.45, 0.8}, Quat{}, kSkin, ear, 12, 16);
        // Its front reaches 0.45 + 0.45 = 0.9 against the outer ear's 0.8, so the tan patch shows;
        // both follow the same bone.
        f.Blob(base + Vec3{side * 0.3, 0.5, -0.45}, {0.85, 0.85, 0.45}, Quat{}, kBelly, ear, 10,
               12);
    }
    // A little sprout: a stem with two leaves.
    {
        TubeShape shape;
        shape.sectors = 8;
        Vec3 tip = f.P("Sprout2") + Vec3{0.1, 1.2, 0};
        f.Chain({{"Sprout1", 0.28}, {"Sprout2", 0.24}}, tip, 0.18, kAccent, shape,
                {0.75, 0, 1, 0.25});
        for (int side : {1, -1}) {
            Vec3 dir = Normalized({side * 1.0, 0.55, 0});
            // Multiplying by side keeps the target direction on the +x half, so each leaf turns by
            // about 29 degrees instead of one turning by 151; an ellipsoid looks the same either
            // way round. The centre is 1.3 out with a half length of 1.5, so the inner end
            // overlaps the stem.
            f.Blob(tip + dir * 1.3, {1.5, 0.22, 0.75}, RotationBetween({1, 0, 0}, dir * side),
                   kAccent, "Sprout2", 10, 14);
        }
    }
    return c;
}

Character BuildNova() {
    Character c;
    c.figure.name = "Nova";
    Proportions& p = c.body;
    p.hipHalfWidth = 1.3;
    p.bodyTop = 6.6;
    p.bodyRadius = 2.7;
    p.bodyDepth = 0.85;
    p.headRadii = {4.7, 4.4, 4.3};
    p.headCentreY = 11.0;
    p.upperArm = 2.2;
    p.lowerArm = 2.0;
    p.armRadius = 0.6;
    p.upperLeg = 2.2;
    p.lowerLeg = 2.2;
    p.legRadius = 0.8;
    p.shoulderY = 5.6;
    p.shoulderX = 2.2;
    p.armDownDegrees = 30;
    p.legLength = 0.3 + p.upperLeg + p.lowerLeg + 0.5;
    c.wearsProp = false;
    c.swayBones = {"Antenna1", "Antenna2", "Ponytail1", "Ponytail2"};

    // Nova gets no nose; that slot carries the glowing material of the chest star and the antenna
    // ball.
    Palette pal{Mat("NovaSkin", 0.80, 0.76, 1.0),
                Mat("NovaSuit", 0.30, 0.38, 0.86, 30, 0.35),
                Mat("NovaEyeWhite", 1.0, 1.0, 1.0, 40, 0.5),
                Mat("NovaPupil", 0.16, 0.10, 0.34, 60, 0.8),
                Mat("NovaMouth", 0.45, 0.16, 0.30),
                Mat("NovaCheek", 1.0, 0.56, 0.72, 10, 0.05),
                Mat("NovaStar", 1.0, 0.86, 0.30, 40, 0.6, 0.45),
                Mat("NovaHair", 0.94, 0.42, 0.70),
                Mat("NovaBoot", 0.98, 0.98, 1.0, 40, 0.5)};
    FigureBuilder f(c, pal);
    f.Skeleton();
    Skeleton& s = c.figure.skeleton;
    double headTop = p.headCentreY + p.headRadii.y;
    s.Add("Antenna1", "Head", Vec3{0.4, headTop - 0.3, 0} - f.P("Head"));
    s.Add("Antenna2", "Antenna1", {0.5, 1.8, 0});
    // At this height the head reaches back to about 3.83, so a root at 3.4 lies under the surface.
    s.Add("Ponytail1", "Head", Vec3{0, p.headCentreY + 2.0, 3.4} - f.P("Head"));
    s.Add("Ponytail2", "Ponytail1", {0, -1.6, 1.6});

    // Body suit: the torso in the suit colour, skin shows on head and hands.
    f.Torso({{-1.2, 2.2}, {0.4, 2.6}, {2.4, 2.45}, {4.4, 2.5}, {6.2, 1.8}}, {0, 0, 0.5, 0.5},
            kBelly);
    f.Head();
    // Hair cap over the back and top of the head, with a fringe.
    f.Blob({0, p.headCentreY + 0.5, 0.35},
           {p.headRadii.x * 1.04, p.headRadii.y * 0.98, p.headRadii.z * 0.98},
           EulerDegrees(-28, 0, 0), kAccent, "Head", 22, 30);
    for (int i = -1; i <= 1; ++i) {
        Vec3 n;
        // Three tufts form the fringe: the middle one at height 0.64, the outer two lower at 0.57
        // and 0.3 to each side.
        Vec3 at = f.FacePoint(0.3 * i, 0.64 - 0.07 * std::abs(i), -0.2, &n);
        // Quaternion products do not commute, so the roll of 0.35 radians must stay the right-hand
        // factor.
        f.Blob(at, {1.3, 0.6, 0.4},
               RotationBetween({0, 0, -1}, n) * AxisAngle({0, 0, 1}, -0.35 * i), kAccent, "Head",
               10, 14);
    }
    f.Eyes(1.2);
    f.Smile(0.13, -0.45, 0.06, 0.12);
    f.Cheeks(0.56, -0.2, {0.7, 0.45, 0.28});
    f.Arms(p.armRadius, {0.62, 0.72, 0.55}, kSkin);
    f.Legs(p.legRadius, {0.9, 0.62, 1.35}, kExtra, kBelly);
    // Star emblem on the chest.
    f.Star({0, 3.9, -2.05}, 1.15, kNose, "Chest");
    // Antenna with a glowing star ball.
    {
        TubeShape shape;
        shape.sectors = 8;
        Vec3 tip = f.P("Antenna2") + Vec3{0.3, 1.6, 0};
        f.Chain({{"Antenna1", 0.2}, {"Antenna2", 0.17}}, tip, 0.15, kAccent, shape,
                {0.75, 0, 1, 0.25});
        // Centred about 0.5 from the tip with a radius of 0.95, so the ball swallows the end of
        // the antenna.
        f.Blob(tip + Vec3{0.1, 0.5, 0}, {0.95, 0.95, 0.95}, Quat{}, kNose, "Antenna2", 12, 16);
    }
    // Ponytail.
    {
        TubeShape shape;
        shape.sectors = 12;
        Vec3 tip = f.P("Ponytail2") + Vec3{0, -2.2, 0.9};
        f.Chain({{"Ponytail1", 1.1}, {"Ponytail2", 1.2}}, tip, 0.45, kAccent, shape,
                {0.75, 0.25, 1, 0.5});
    }
    return c;
}

}  // namespace contentgen
