/*
 * Computes the diagonals of inertia tensors from a shape's size and a mass, with ShapeInertia
 * picking the formula by kind.
 */
#include "platform/physics/PhysicsShape.h"

#include <algorithm>

namespace platform {

Vector3 BoxInertia(const Vector3& size, float mass) {
    const float edge = std::max({size.x, size.y, size.z});
    // A 1 x 2 x 3 box of mass 2 gives 2 * 9 * 2 / 3 = 12 on each axis.
    const float value = 2.0f * edge * edge * mass / 3.0f;
    return {value, value, value};
}

Vector3 SphereInertia(float diameter, float mass) {
    const float r = diameter * 0.5f;
    const float value = 0.4f * mass * r * r;
    return {value, value, value};
}

Vector3 CylinderInertia(float diameter, float height, float mass) {
    const float r = diameter * 0.5f;
    // Diameter 2, height 6 and mass 4 give 1 + 12 = 13 here and 2 about y.
    const float side = mass * r * r / 4.0f + mass * height * height / 12.0f;
    return {side, mass * r * r / 2.0f, side};
}

Vector3 ShapeInertia(const PhysicsShape& shape, float mass) {
    switch (shape.kind) {
        case ShapeKind::kSphere:
            return SphereInertia(shape.size.x, mass);
        case ShapeKind::kCylinder:
            return CylinderInertia(shape.size.x, shape.size.y, mass);
        case ShapeKind::kBox:
            break;
    }
    // The box case breaks out of the switch to here.
    return BoxInertia(shape.size, mass);
}

}  // namespace platform
