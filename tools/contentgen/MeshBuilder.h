// Smooth surface pieces that together make one skinned mesh: ellipsoids for heads, bodies,
// hands and eyes, and swept tubes with rounded ends for limbs, ears, tails and mouths.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "tools/contentgen/Figure.h"

namespace contentgen {

// The part of the texture square that one piece's coordinates cover.
struct UvRect {
    double u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

struct TubeNode {
    Vec3 position;
    double radius = 1;
    Weights weights;
};

struct TubeShape {
    int sectors = 16;
    int stepsPerSegment = 6;
    int capRings = 5;
    double scaleAcross = 1;   // cross-section stretch along the reference direction
    double scaleDepth = 1;    // and across it
    Vec3 reference{1, 0, 0};  // direction the cross-section's first axis leans to
};

class MeshBuilder {
  public:
    explicit MeshBuilder(Mesh& mesh) : mesh_(mesh) {}

    // Every later piece of this material covers `region` of the texture, whatever square the
    // piece asks for: the material's pieces share the region its texture paints for it.
    void MapMaterialTo(int material, UvRect region) { regions_[material] = region; }

    void Ellipsoid(Vec3 centre, Vec3 radii, Quat orientation, int material, UvRect uv,
                   const std::function<Weights(Vec3)>& weights, int rings = 20, int sectors = 28);
    void Tube(const std::vector<TubeNode>& nodes, int material, UvRect uv,
              const TubeShape& shape = {});

  private:
    // Adds a (rings + 1) x (sectors + 1) grid whose first and last rows may be poles.
    void Grid(const std::vector<Vec3>& positions, const std::vector<Vec3>& normals,
              const std::vector<Weights>& weights, int rings, int sectors, int material, UvRect uv);

    Mesh& mesh_;
    std::map<int, UvRect> regions_;
};

}  // namespace contentgen
