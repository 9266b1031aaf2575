// What holds up a standing character: the floor, or the top of an obstacle under its middle.
#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <glm/geometric.hpp>

#include "characters/Character.h"
#include "characters/Ragdoll.h"

namespace {

using platform::Vector3;

// How far the lowest body may hang above what holds it up, and sink into it, in pixels at the
// character's depth: the pose a get-up ends in may lift the feet off what it lay on or press
// them in; it then comes onto the top.
constexpr float kFootingAbove = 40.0f;
constexpr float kFootingBelow = 40.0f;
// Above the floor nothing can lie between it and the feet: a get-up that ends higher than a
// limb's length over it is still on it. Beside a raised obstacle it is much higher.
constexpr float kFloorAbove = 120.0f;

// The highest point of the obstacle's outline on the vertical line through x, or -FLT_MAX
// where the line misses it.
float TopAt(const platform::AnimatedBody& body, int kind, float x) {
    const Vector3 centre = body.Position();
    const Vector3 size = body.Size();
    if (kind == kRegionCylinder) {
        const float r = size.x * 0.5f;
        const float dx = x - centre.x;
        return std::fabs(dx) <= r ? centre.y + std::sqrt(r * r - dx * dx) : -FLT_MAX;
    }
    const platform::Matrix4 axes = body.WorldTransform();
    const Vector3 u = Vector3(axes.m[0][0], axes.m[0][1], 0.0f) * (size.x * 0.5f);
    const Vector3 v = Vector3(axes.m[1][0], axes.m[1][1], 0.0f) * (size.y * 0.5f);
    const std::array<Vector3, 4> corners{centre + u + v, centre - u + v, centre - u - v,
                                         centre + u - v};
    float top = -FLT_MAX;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const Vector3& a = corners[i];
        const Vector3& b = corners[(i + 1) % corners.size()];
        if (x < std::min(a.x, b.x) || x > std::max(a.x, b.x)) continue;
        const float t = b.x == a.x ? 1.0f : (x - a.x) / (b.x - a.x);
        top = std::max(top, a.y + t * (b.y - a.y));
    }
    return top;
}

}  // namespace

float Ragdoll::LowestBodyPoint() const {
    float lowest = FLT_MAX;
    for (const platform::RigidBody* body : bodies) {
        if (!body) continue;
        const platform::Matrix4 axes = body->WorldTransform();
        const platform::PhysicsShape& shape = body->Shape();
        Vector3 half = shape.size * 0.5f;
        if (shape.kind == platform::ShapeKind::kSphere) half = Vector3(shape.size.x * 0.5f);
        if (shape.kind == platform::ShapeKind::kCylinder) half.z = half.x;
        float reach = 0.0f;
        for (int axis = 0; axis < 3; ++axis) reach += std::fabs(axes.m[axis][1]) * half[axis];
        lowest = std::min(lowest, body->Position().y - reach);
    }
    return lowest;
}

Footing Ragdoll::FindFooting(float* lift) const {
    if (bodies.empty() || !bodies[0] || environment.empty()) return Footing::kNothing;
    const Vector3 middle = bodies[0]->Position();
    const float unitsPerPixel =
        glm::length(ScreenToCharacterPlane(1.0f, 0.0f) - ScreenToCharacterPlane(0.0f, 0.0f));
    const float above = kFootingAbove * unitsPerPixel;
    const float below = kFootingBelow * unitsPerPixel;
    const float feet = LowestBodyPoint();
    for (const auto& [key, entries] : obstacles) {
        for (const ObstacleEntry& entry : entries) {
            if (!entry.body) continue;
            const float top = TopAt(*entry.body, entry.region.kind, middle.x);
            if (feet > top + above || feet < top - below) continue;
            if (lift) *lift = top - feet;
            return Footing::kObstacle;
        }
    }
    const platform::AnimatedBody& floor = *environment[kFloorBody];
    const float floorTop = floor.Position().y + floor.Size().y * 0.5f;
    return feet <= floorTop + kFloorAbove * unitsPerPixel ? Footing::kFloor : Footing::kNothing;
}
