/*
 * Draws the figure and its prop into one buffer at three times the final size per axis, then
 * averages that down. Triangles are placed, projected by dropping z and tested sample by sample
 * against a shared depth buffer, so drawing order matters only at equal depth. Samples that pass
 * are shaded at once from interpolated normals and marked covered; the share of covered samples in
 * a pixel becomes its alpha.
 */
#include "tools/contentgen/Portrait.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace contentgen {

namespace {

struct Piece {
    const Mesh* mesh;
    const std::vector<Material>* materials;
    Quat turn;    // applied to the piece's own coordinates
    Vec3 offset;  // then moved by this
};

}  // namespace

std::vector<std::uint32_t> RenderPortrait(const Character& character, const Prop& prop, int size) {
    const int ss = 3;  // supersampling per axis
    const int n = size * ss;
    const Proportions& p = character.body;
    // Frame the head and the top of the body.
    Vec3 centre{0, p.headCentreY - p.headRadii.y * 0.25, 0};
    // The frame is three horizontal head radii wide. At size 96, n is 288, so the head's two radii
    // span 192 samples, or 64 final pixels.
    double scale = n / (p.headRadii.x * 3.0);
    std::vector<double> depth(static_cast<std::size_t>(n) * n, std::numeric_limits<double>::max());
    std::vector<Vec3> colour(static_cast<std::size_t>(n) * n);
    std::vector<bool> covered(static_cast<std::size_t>(n) * n, false);
    Vec3 light = Normalized({-0.45, 0.75, -0.55});
    // The view runs along +z, so (0, 0, -1) points back to the viewer. The highlight peaks where
    // the normal lies halfway between that and the light.
    Vec3 half = Normalized(light + Vec3{0, 0, -1});
    Vec3 r = prop.rotationDegrees;
    const Piece pieces[] = {{&character.figure.mesh, &character.figure.materials, Quat{}, Vec3{}},
                            {&prop.mesh, &prop.materials, EulerDegrees(r.x, r.y, r.z),
                             character.figure.skeleton.BindPosition(prop.bone) + prop.position}};
    for (const Piece& piece : pieces) {
        const Mesh& mesh = *piece.mesh;
        for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
            const Material& m = (*piece.materials)[mesh.faceMaterials[f]];
            struct {
                Vec3 position, normal;
            } corner[3], *v[3];
            double sx[3], sy[3];
            for (int k = 0; k < 3; ++k) {
                const Vertex& source = mesh.vertices[mesh.faces[f][k]];
                corner[k].position = Rotate(piece.turn, source.position) + piece.offset;
                corner[k].normal = Rotate(piece.turn, source.normal);
                v[k] = &corner[k];
                sx[k] = n / 2.0 + (v[k]->position.x - centre.x) * scale;
                // Subtracted because picture rows count downwards while model y points up.
                sy[k] = n / 2.0 - (v[k]->position.y - centre.y) * scale;
            }
            // Twice the signed area. Its sign isn't tested: dividing by it gives positive weights
            // inside the triangle for either winding, so back faces are drawn too and the depth
            // test sorts them out. Triangles seen edge-on are skipped, as they would divide by
            // almost zero.
            double area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]);
            if (std::fabs(area) < 1e-9) continue;
            int x0 = std::max(0, static_cast<int>(std::floor(std::min({sx[0], sx[1], sx[2]}))));
            int x1 = std::min(n - 1, static_cast<int>(std::ceil(std::max({sx[0], sx[1], sx[2]}))));
            int y0 = std::max(0, static_cast<int>(std::floor(std::min({sy[0], sy[1], sy[2]}))));
            int y1 = std::min(n - 1, static_cast<int>(std::ceil(std::max({sy[0], sy[1], sy[2]}))));
            for (int y = y0; y <= y1; ++y) {
                for (int x = x0; x <= x1; ++x) {
                    double px = x + 0.5, py = y + 0.5;
                    // Each weight is the area opposite its corner as a share of the whole. For
                    // corners (0,0), (4,0), (0,4) the area is 16; pixel (1,1) is tested at
                    // (1.5,1.5), so w0 is (6.25 - 2.25) / 16 = 0.25 and w1 and w2 are 0.375.
                    double w0 = ((sx[1] - px) * (sy[2] - py) - (sx[2] - px) * (sy[1] - py)) / area;
                    double w1 = ((sx[2] - px) * (sy[0] - py) - (sx[0] - px) * (sy[2] - py)) / area;
                    double w2 = 1 - w0 - w1;
                    if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                    double z =
                        w0 * v[0]->position.z + w1 * v[1]->position.z + w2 * v[2]->position.z;
                    std::size_t i = static_cast<std::size_t>(y) * n + x;
                    // Smaller z is nearer. On a tie the earlier triangle stays, so the figure wins
                    // over the prop.
                    if (z >= depth[i]) continue;
                    depth[i] = z;
                    Vec3 nrm =
                        Normalized(v[0]->normal * w0 + v[1]->normal * w1 + v[2]->normal * w2);
                    double lambert = std::max(0.0, Dot(nrm, light));
                    double spec =
                        std::pow(std::max(0.0, Dot(nrm, half)), m.power + 10) * m.specular;
                    // Brightens the outline: 0.18 where the normal is square to the view, nothing
                    // where it faces the viewer.
                    double rim = std::pow(1 - std::fabs(nrm.z), 3.0) * 0.18;
                    double k = 0.45 + 0.65 * lambert;
                    colour[i] = {std::min(1.0, m.r * k + spec + rim + m.r * m.emissive),
                                 std::min(1.0, m.g * k + spec + rim + m.g * m.emissive),
                                 std::min(1.0, m.b * k + spec + rim + m.b * m.emissive)};
                    covered[i] = true;
                }
            }
        }
    }
    std::vector<std::uint32_t> out(static_cast<std::size_t>(size) * size, 0);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            Vec3 sum;
            int hits = 0;
            for (int j = 0; j < ss; ++j) {
                for (int i = 0; i < ss; ++i) {
                    std::size_t k = static_cast<std::size_t>(y * ss + j) * n + (x * ss + i);
                    if (!covered[k]) continue;
                    sum = sum + colour[k];
                    ++hits;
                }
            }
            // With 6 of 9 samples covered, alpha is 0.667 and is stored as 170. Full red on those
            // samples also sums to 6/9, so red is 170 and doesn't exceed alpha.
            double alpha = static_cast<double>(hits) / (ss * ss);
            auto byte = [](double value) {
                return static_cast<std::uint32_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255));
            };
            // Premultiplied: the colour sum over all samples is the covered colour times alpha.
            double inv = 1.0 / (ss * ss);
            out[static_cast<std::size_t>(y) * size + x] =
                byte(alpha) << 24 | byte(sum.x * inv) << 16 | byte(sum.y * inv) << 8 |
                byte(sum.z * inv);
        }
    }
    return out;
}

}  // namespace contentgen
