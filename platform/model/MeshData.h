#pragma once
// A triangle mesh as the engine keeps it: one vertex layout (position, normal, texture
// coordinate), 32-bit indices, faces grouped into subsets by material.
#include <cstdint>
#include <glm/vec2.hpp>
#include <memory>
#include <vector>

#include "platform/render/Matrix.h"

namespace platform {

struct Vertex {
    Vector3 position{0.0f, 0.0f, 0.0f};
    Vector3 normal{0.0f, 0.0f, 0.0f};
    glm::vec2 texCoord{0.0f, 0.0f};
};

// Faces [firstFace, firstFace + faceCount) use material `material` of their container.
struct Subset {
    std::uint32_t firstFace = 0;
    std::uint32_t faceCount = 0;
};

struct MeshData {
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;  // three per face
    std::vector<Subset> subsets;         // one per material, in material order
    bool hasNormals = false;             // the file gave normals

    std::uint32_t FaceCount() const { return static_cast<std::uint32_t>(indices.size() / 3); }
    // Bumped by whoever rewrites the vertices, so that the device copy follows.
    std::uint64_t version = 0;
    // The device's copy of the buffers, owned by the renderer; released with the mesh.
    std::shared_ptr<void> deviceBuffers;
};

// Vertex normals as the normalised sum of the area-weighted normals of the faces around
// each vertex (left-handed: clockwise faces face the viewer).
void ComputeNormals(MeshData* mesh);

struct BoundingSphere {
    Vector3 center{0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
};

// Centre = mean of the points, radius = distance to the farthest one. False for no points.
bool ComputeBoundingSphere(const std::vector<Vector3>& points, BoundingSphere* sphere);
bool ComputeBoundingSphere(const std::vector<Vertex>& vertices, BoundingSphere* sphere);

struct RayHit {
    std::uint32_t face = 0;
    float u = 0.0f;  // barycentric weights of the face's second and third vertex
    float v = 0.0f;
    float distance = 0.0f;  // in units of the direction's length
};

// Nearest face hit by the ray (both sides of a face count). False when nothing is hit.
bool Intersect(const MeshData& mesh, const Vector3& origin, const Vector3& direction, RayHit* hit);

}  // namespace platform
