#pragma once
// 4x4 matrices in row-vector order (a point transforms as p' = p * M; the translation sits in
// the fourth row; A * B applies A first), left-handed, with a depth range of 0 to 1. This is
// the convention every frame, camera and skin matrix of the engine is written in.
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace platform {

using Vector3 = glm::vec3;
using Vector4 = glm::vec4;

struct Matrix4 {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    static Matrix4 Identity() { return Matrix4{}; }
    static Matrix4 Zero();
    static Matrix4 Translation(float x, float y, float z);
    static Matrix4 Scaling(float x, float y, float z);
    static Matrix4 RotationY(float radians);
    // Rotation of the unit quaternion (x, y, z, w), in the engine's quaternion convention.
    static Matrix4 RotationQuaternion(const Vector4& q);
    // Eye looking at a point with an up direction (left-handed).
    static Matrix4 LookAtLH(const Vector3& eye, const Vector3& at, const Vector3& up);
    // Off-centre left-handed perspective projection; the frustum's near-plane rectangle is
    // (left, bottom) - (right, top) at distance zn; depth maps zn -> 0 and zf -> 1.
    static Matrix4 PerspectiveOffCenterLH(float left, float right, float bottom, float top,
                                          float zn, float zf);

    Matrix4 operator*(const Matrix4& other) const;
    bool operator==(const Matrix4& other) const = default;

    Vector3 Translation() const { return {m[3][0], m[3][1], m[3][2]}; }
    void SetTranslation(const Vector3& t) {
        m[3][0] = t.x;
        m[3][1] = t.y;
        m[3][2] = t.z;
    }
};

// False (and result untouched) when the matrix is singular.
bool Inverse(const Matrix4& matrix, Matrix4* result);
Matrix4 Transpose(const Matrix4& matrix);
// p * M with the division by w.
Vector3 TransformCoord(const Vector3& point, const Matrix4& matrix);
// d * M without the translation.
Vector3 TransformNormal(const Vector3& direction, const Matrix4& matrix);
Vector4 Transform(const Vector4& vector, const Matrix4& matrix);

struct Viewport {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    float minZ = 0.0f;
    float maxZ = 1.0f;
};

// World point to viewport pixel (x, y) and depth (z), through world * view * projection.
Vector3 Project(const Vector3& point, const Viewport& viewport, const Matrix4& projection,
                const Matrix4& view, const Matrix4& world);
// The inverse of Project.
Vector3 Unproject(const Vector3& screenPoint, const Viewport& viewport, const Matrix4& projection,
                  const Matrix4& view, const Matrix4& world);

}  // namespace platform
