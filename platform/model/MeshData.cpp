/*
 * Geometry computed on the CPU from a mesh's vertex and index arrays: smooth normals, a bounding
 * sphere and a ray test. The normal and ray functions skip a face whose index lies beyond the
 * vertices, so a damaged index list does not read out of bounds.
 */
#include "platform/model/MeshData.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace platform {

void ComputeNormals(MeshData* mesh) {
    for (Vertex& vertex : mesh->vertices) vertex.normal = Vector3(0.0f);
    const std::size_t vertexCount = mesh->vertices.size();
    // An incomplete last triple is ignored: with 7 indices the loop runs for i = 0 and 3 and stops
    // at 6.
    for (std::size_t i = 0; i + 2 < mesh->indices.size(); i += 3) {
        const std::uint32_t a = mesh->indices[i], b = mesh->indices[i + 1],
                            c = mesh->indices[i + 2];
        if (a >= vertexCount || b >= vertexCount || c >= vertexCount) continue;
        const Vector3& pa = mesh->vertices[a].position;
        // Left-handed, clockwise front faces: (b - a) x (c - a) points toward the viewer.
        const Vector3 faceNormal =
            glm::cross(mesh->vertices[b].position - pa, mesh->vertices[c].position - pa);
        // The cross product is left unnormalised because its length is twice the face's area; that
        // is what weights large faces more.
        mesh->vertices[a].normal += faceNormal;
        mesh->vertices[b].normal += faceNormal;
        mesh->vertices[c].normal += faceNormal;
    }
    for (Vertex& vertex : mesh->vertices) {
        const float length = glm::length(vertex.normal);
        // A vertex without a usable face keeps a zero normal instead of being divided by zero.
        if (length > 0.0f) vertex.normal /= length;
    }
    ++mesh->version;
}

bool ComputeBoundingSphere(const std::vector<Vector3>& points, BoundingSphere* sphere) {
    if (points.empty()) return false;
    Vector3 sum(0.0f);
    for (const Vector3& p : points) sum += p;
    sphere->center = sum / static_cast<float>(points.size());
    float radius = 0.0f;
    for (const Vector3& p : points) radius = std::max(radius, glm::length(p - sphere->center));
    sphere->radius = radius;
    return true;
}

bool ComputeBoundingSphere(const std::vector<Vertex>& vertices, BoundingSphere* sphere) {
    std::vector<Vector3> points;
    points.reserve(vertices.size());
    for (const Vertex& vertex : vertices) points.push_back(vertex.position);
    return ComputeBoundingSphere(points, sphere);
}

// Möller-Trumbore test: solves for u, v and the distance together, leaving each face as soon as
// one is out of range. With direction (0, 0, 2) and a face 6 units ahead, distance is 3. *hit is
// written only when a face is hit.
bool Intersect(const MeshData& mesh, const Vector3& origin, const Vector3& direction, RayHit* hit) {
    bool found = false;
    const std::size_t vertexCount = mesh.vertices.size();
    for (std::uint32_t face = 0; face < mesh.FaceCount(); ++face) {
        const std::uint32_t ia = mesh.indices[face * 3], ib = mesh.indices[face * 3 + 1],
                            ic = mesh.indices[face * 3 + 2];
        if (ia >= vertexCount || ib >= vertexCount || ic >= vertexCount) continue;
        const Vector3& a = mesh.vertices[ia].position;
        const Vector3 edge1 = mesh.vertices[ib].position - a;
        const Vector3 edge2 = mesh.vertices[ic].position - a;
        const Vector3 p = glm::cross(direction, edge2);
        const float determinant = glm::dot(edge1, p);
        // Near zero the ray runs parallel to the face or the face has no area. The sign is
        // ignored, which lets back faces count.
        if (std::fabs(determinant) < 1e-12f) continue;
        const float inverse = 1.0f / determinant;
        const Vector3 t = origin - a;
        const float u = glm::dot(t, p) * inverse;
        if (u < 0.0f || u > 1.0f) continue;
        const Vector3 q = glm::cross(t, edge1);
        const float v = glm::dot(direction, q) * inverse;
        if (v < 0.0f || u + v > 1.0f) continue;
        const float distance = glm::dot(edge2, q) * inverse;
        if (distance < 0.0f) continue;
        // Strictly nearer, so of two faces at equal distance the one with the lower index stays.
        if (!found || distance < hit->distance) {
            *hit = RayHit{face, u, v, distance};
            found = true;
        }
    }
    return found;
}

}  // namespace platform
