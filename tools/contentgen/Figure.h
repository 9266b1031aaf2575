// A character figure as the generator builds it: skeleton, skinned mesh and materials. All
// bones have an identity rotation in the bind pose, so a bone's bind placement is the sum of
// the offsets along its chain.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "tools/contentgen/MathTypes.h"

namespace contentgen {

struct Bone {
    std::string name;
    int parent = -1;  // -1: hangs directly below the model's root frame
    Vec3 offset;      // bind translation relative to the parent bone
};

struct Skeleton {
    std::vector<Bone> bones;

    int Add(const std::string& name, const std::string& parent, Vec3 offset);
    int Find(const std::string& name) const;  // -1 when absent
    Vec3 BindPosition(int bone) const;        // model space
    Vec3 BindPosition(const std::string& name) const { return BindPosition(Find(name)); }
};

// Bone influences of one vertex; at most four are kept, normalised to sum 1.
struct Weights {
    std::map<int, double> byBone;

    static Weights One(int bone) { return Weights{{{bone, 1.0}}}; }
    static Weights Mix(int a, int b, double t);  // (1 - t) a + t b
    Weights Blend(const Weights& other, double t) const;
    void Finish();  // keep the four strongest and normalise
};

struct Vertex {
    Vec3 position;
    Vec3 normal;
    double u = 0, v = 0;
    Weights weights;
};

struct Material {
    std::string name;
    double r = 1, g = 1, b = 1, a = 1;
    double power = 20;
    double specular = 0.25;  // grey level of the specular colour
    double emissive = 0.0;   // fraction of the diffuse colour emitted
    // Texture file beside the model; when set, the colour above is painted into the texture
    // and the file's diffuse colour is white, so the texture alone decides the colour.
    std::string texture;
};

struct Mesh {
    std::vector<Vertex> vertices;
    std::vector<std::array<int, 3>> faces;  // clockwise seen from outside (front faces)
    std::vector<int> faceMaterials;
};

// One bone's pose relative to its bind placement.
struct BonePose {
    Quat rotation;
    Vec3 translation;  // added to the bind offset
    Vec3 scale{1, 1, 1};
};

using Pose = std::vector<BonePose>;  // indexed like Skeleton::bones

struct Figure {
    std::string name;
    Skeleton skeleton;
    Mesh mesh;
    std::vector<Material> materials;
    // Turn applied to everything when writing the model (the first character faces +z in
    // its file and is turned round by the launcher's yaw).
    double fileYawDegrees = 0;
};

}  // namespace contentgen
