/*
 * Scales vectors to unit length and cuts segments with planes, catching a zero divisor before each
 * division.
 */
#include "characters/RagdollGeometry.h"

#include <cmath>
#include <glm/geometric.hpp>

platform::Vector3 Vec3Normalized(float x, float y, float z) {
    const float length = std::sqrt(x * x + y * y + z * z);
    if (length > 0.0f) return {x / length, y / length, z / length};
    return {0.0f, 0.0f, 0.0f};
}

int IntersectSegmentPlane(platform::Vector3* point, const platform::Vector3& normal,
                          const platform::Vector3& planePoint, const platform::Vector3& start,
                          const platform::Vector3& end) {
    const platform::Vector3 d = end - start;
    const float s = glm::dot(normal, d);
    if (s == 0.0f) return -1;
    // With normal (0, 0, 1), a plane at z 5 and start at z 0, an end at z 10 gives t 0.5; an end
    // at z 4 gives 1.25, outside the segment.
    const float t = glm::dot(normal, planePoint - start) / s;
    if (point) *point = start + t * d;
    return (t >= 0.0f && t <= 1.0f) ? 1 : 0;
}
