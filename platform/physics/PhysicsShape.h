#pragma once
// The one collision shape of a body and the inertia tensors the ragdoll gives its bodies.
#include "platform/render/Matrix.h"

namespace platform {

enum class ShapeKind { kBox, kSphere, kCylinder };

struct PhysicsShape {
    ShapeKind kind = ShapeKind::kBox;
    // Box: edge lengths. Sphere: diameter in x. Cylinder: diameter in x, height in y (the
    // cylinder's axis is its local y).
    Vector3 size{1.0f, 1.0f, 1.0f};
};

// Diagonals of the inertia tensors, in the body's own axes.
// A box takes its largest edge on all three axes: 2 * max^2 * mass / 3.
Vector3 BoxInertia(const Vector3& size, float mass);
// 0.4 * mass * r^2, r half the diameter.
Vector3 SphereInertia(float diameter, float mass);
// mass * r^2 / 4 + mass * h^2 / 12 on x and z, mass * r^2 / 2 on y.
Vector3 CylinderInertia(float diameter, float height, float mass);
Vector3 ShapeInertia(const PhysicsShape& shape, float mass);

}  // namespace platform
