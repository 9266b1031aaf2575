#include "tools/contentgen/MeshBuilder.h"

#include <algorithm>
#include <cmath>

namespace contentgen {

namespace {

Vec3 CatmullRom(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, double t) {
    double t2 = t * t, t3 = t2 * t;
    return (p1 * 2.0 + (p2 - p0) * t + (p0 * 2.0 - p1 * 5.0 + p2 * 4.0 - p3) * t2 +
            (p1 * 3.0 - p0 - p2 * 3.0 + p3) * t3) *
           0.5;
}

bool SamePoint(Vec3 a, Vec3 b) { return Length(a - b) < 1e-9; }

// The pixels one unit of a model covers: the game draws every figure at this scale on any
// screen (the camera's distance follows the screen's width). Outlines stay within this many
// pixels of the true surface there; each triangle costs the rasteriser whether or not it covers
// a pixel, so finer pieces than that only cost.
constexpr double kPixelsPerUnit = 10.24;
constexpr double kOutlineTolerancePixels = 0.5;

// Segments a full turn of this radius needs so that no chord strays from the arc by more
// than the tolerance on screen, never more than asked and never fewer than six.
int SegmentsPerTurn(double radius, int asked) {
    const double slack = kOutlineTolerancePixels / (kPixelsPerUnit * radius);
    if (slack >= 1.0) return std::min(asked, 6);
    const int needed = static_cast<int>(std::ceil(kPi / std::acos(1.0 - slack)));
    return std::clamp(needed, std::min(asked, 6), asked);
}

}  // namespace

void MeshBuilder::Grid(const std::vector<Vec3>& positions, const std::vector<Vec3>& normals,
                       const std::vector<Weights>& weights, int rings, int sectors, int material,
                       UvRect uv) {
    if (auto mapped = regions_.find(material); mapped != regions_.end()) uv = mapped->second;
    int base = static_cast<int>(mesh_.vertices.size());
    for (int i = 0; i <= rings; ++i) {
        for (int j = 0; j <= sectors; ++j) {
            int k = i * (sectors + 1) + j;
            Vertex v;
            v.position = positions[k];
            v.normal = Normalized(normals[k]);
            v.u = uv.u0 + (uv.u1 - uv.u0) * j / sectors;
            v.v = uv.v0 + (uv.v1 - uv.v0) * i / rings;
            v.weights = weights[k];
            v.weights.Finish();
            mesh_.vertices.push_back(v);
        }
    }
    auto at = [&](int i, int j) { return base + i * (sectors + 1) + j; };
    auto add = [&](int a, int b, int c) {
        const Vec3& pa = mesh_.vertices[a].position;
        const Vec3& pb = mesh_.vertices[b].position;
        const Vec3& pc = mesh_.vertices[c].position;
        if (SamePoint(pa, pb) || SamePoint(pb, pc) || SamePoint(pa, pc)) return;
        mesh_.faces.push_back({a, b, c});
        mesh_.faceMaterials.push_back(material);
    };
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < sectors; ++j) {
            add(at(i, j), at(i, j + 1), at(i + 1, j));
            add(at(i, j + 1), at(i + 1, j + 1), at(i + 1, j));
        }
    }
}

void MeshBuilder::Ellipsoid(Vec3 centre, Vec3 radii, Quat orientation, int material, UvRect uv,
                            const std::function<Weights(Vec3)>& weights, int rings, int sectors) {
    // Sectors go round the y axis, rings over half a turn from pole to pole.
    sectors = SegmentsPerTurn(std::max(radii.x, radii.z), sectors);
    rings = (SegmentsPerTurn(std::max({radii.x, radii.y, radii.z}), rings * 2) + 1) / 2;
    std::vector<Vec3> positions, normals;
    std::vector<Weights> influences;
    for (int i = 0; i <= rings; ++i) {
        double theta = kPi * i / rings;
        for (int j = 0; j <= sectors; ++j) {
            double phi = 2 * kPi * (j % sectors) / sectors;
            Vec3 unit{std::sin(theta) * std::cos(phi), std::cos(theta),
                      std::sin(theta) * std::sin(phi)};
            if (i == 0) unit = {0, 1, 0};
            if (i == rings) unit = {0, -1, 0};
            Vec3 local{unit.x * radii.x, unit.y * radii.y, unit.z * radii.z};
            Vec3 localNormal{unit.x / radii.x, unit.y / radii.y, unit.z / radii.z};
            Vec3 p = centre + Rotate(orientation, local);
            positions.push_back(p);
            normals.push_back(Rotate(orientation, localNormal));
            influences.push_back(weights(p));
        }
    }
    Grid(positions, normals, influences, rings, sectors, material, uv);
}

void MeshBuilder::Tube(const std::vector<TubeNode>& nodes, int material, UvRect uv,
                       const TubeShape& askedShape) {
    // Centre line: Catmull-Rom through the nodes, radius and weights interpolated linearly.
    struct Sample {
        Vec3 centre;
        double radius;
        Weights weights;
    };
    std::vector<Sample> line;
    int count = static_cast<int>(nodes.size());
    for (int n = 0; n + 1 < count; ++n) {
        Vec3 p0 = nodes[n > 0 ? n - 1 : 0].position;
        Vec3 p1 = nodes[n].position;
        Vec3 p2 = nodes[n + 1].position;
        Vec3 p3 = nodes[n + 2 < count ? n + 2 : count - 1].position;
        if (n == 0) p0 = p1 * 2.0 - p2;
        if (n + 2 >= count) p3 = p2 * 2.0 - p1;
        // Radius follows the same smooth curve, so the surface has no creases at the nodes.
        double r0 = nodes[n > 0 ? n - 1 : 0].radius, r1 = nodes[n].radius, r2 = nodes[n + 1].radius,
               r3 = nodes[n + 2 < count ? n + 2 : count - 1].radius;
        if (n == 0) r0 = r1;
        if (n + 2 >= count) r3 = r2;
        int steps = askedShape.stepsPerSegment;
        for (int s = 0; s < steps || (n + 2 == count && s == steps); ++s) {
            double t = static_cast<double>(s) / steps;
            Vec3 radius = CatmullRom({r0, 0, 0}, {r1, 0, 0}, {r2, 0, 0}, {r3, 0, 0}, t);
            line.push_back({CatmullRom(p0, p1, p2, p3, t), std::max(0.02, radius.x),
                            nodes[n].weights.Blend(nodes[n + 1].weights, t)});
        }
    }
    int samples = static_cast<int>(line.size());
    // Round the cross-section, and over a quarter turn on each rounded end.
    double widest = 0;
    for (const Sample& sample : line) widest = std::max(widest, sample.radius);
    TubeShape shape = askedShape;
    widest *= std::max(shape.scaleAcross, shape.scaleDepth);
    shape.sectors = SegmentsPerTurn(widest, shape.sectors);
    shape.capRings = (SegmentsPerTurn(widest, shape.capRings * 4) + 3) / 4;
    std::vector<Vec3> tangents(samples);
    for (int i = 0; i < samples; ++i) {
        Vec3 a = line[i > 0 ? i - 1 : 0].centre;
        Vec3 b = line[i + 1 < samples ? i + 1 : samples - 1].centre;
        tangents[i] = Normalized(b - a);
    }
    // Cross-section frames by parallel transport from the reference direction.
    std::vector<Vec3> across(samples);
    Vec3 n = shape.reference - tangents[0] * Dot(shape.reference, tangents[0]);
    if (Length(n) < 1e-6) n = Cross(tangents[0], {0, 0, 1});
    n = Normalized(n);
    for (int i = 0; i < samples; ++i) {
        n = Normalized(n - tangents[i] * Dot(n, tangents[i]));
        across[i] = n;
    }

    // Rows: cap rings at the start, the line samples, cap rings at the end.
    struct Row {
        Vec3 centre, tangent, across;
        double radius;
        double capBlend;  // 0 on the side of the tube, -1 / +1 toward the start / end tip
        Weights weights;
    };
    std::vector<Row> rows;
    int caps = shape.capRings;
    for (int k = 0; k < caps; ++k) {
        double alpha = 0.5 * kPi * k / caps;  // 0 at the tip
        const Sample& s = line.front();
        rows.push_back({s.centre - tangents.front() * (s.radius * std::cos(alpha)),
                        tangents.front(), across.front(), s.radius * std::sin(alpha),
                        -std::cos(alpha), s.weights});
    }
    for (int i = 0; i < samples; ++i) {
        rows.push_back(
            {line[i].centre, tangents[i], across[i], line[i].radius, 0, line[i].weights});
    }
    for (int k = caps - 1; k >= 0; --k) {
        double alpha = 0.5 * kPi * k / caps;
        const Sample& s = line.back();
        rows.push_back({s.centre + tangents.back() * (s.radius * std::cos(alpha)), tangents.back(),
                        across.back(), s.radius * std::sin(alpha), std::cos(alpha), s.weights});
    }

    int rings = static_cast<int>(rows.size()) - 1;
    int sectors = shape.sectors;
    std::vector<Vec3> positions, normals;
    std::vector<Weights> influences;
    for (int i = 0; i <= rings; ++i) {
        const Row& row = rows[i];
        Vec3 side = Cross(row.tangent, row.across);
        for (int j = 0; j <= sectors; ++j) {
            double phi = 2 * kPi * (j % sectors) / sectors;
            double ca = std::cos(phi) * shape.scaleAcross, cb = std::sin(phi) * shape.scaleDepth;
            Vec3 radial = row.across * ca + side * cb;
            positions.push_back(row.centre + radial * row.radius);
            influences.push_back(row.weights);
            // Normal of the stretched cross-section, tilted toward the tips on the caps.
            Vec3 flat = Normalized(row.across * (std::cos(phi) / shape.scaleAcross) +
                                   side * (std::sin(phi) / shape.scaleDepth));
            double c = row.capBlend;
            normals.push_back(flat * std::sqrt(std::max(0.0, 1 - c * c)) + row.tangent * c);
        }
    }
    // Side normals follow the change of radius along the line.
    for (int i = caps; i <= rings - caps; ++i) {
        int prev = i > 0 ? i - 1 : i, next = i < rings ? i + 1 : i;
        double dr = rows[next].radius - rows[prev].radius;
        double ds = Length(rows[next].centre - rows[prev].centre);
        if (ds < 1e-9) continue;
        for (int j = 0; j <= sectors; ++j) {
            Vec3& nrm = normals[i * (sectors + 1) + j];
            nrm = Normalized(Normalized(nrm) - rows[i].tangent * (dr / ds));
        }
    }
    Grid(positions, normals, influences, rings, sectors, material, uv);
}

}  // namespace contentgen
