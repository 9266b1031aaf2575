/*
 * Builds and applies row-vector matrices, leaving products, inverses and the look-at matrix to
 * glm. Matrices cross over by plain memory copy, which turns each row into a glm column; this is
 * why factors swap places in operator* while single matrices need no transpose.
 */
#include "platform/render/Matrix.h"

#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>

namespace platform {
namespace {

// A glm matrix with the same memory as a row-vector matrix is its column-vector twin:
// glm's M * v equals the row-vector v * M, and glm's B * A equals the row-vector A * B.
glm::mat4 ToGlm(const Matrix4& matrix) {
    glm::mat4 result;
    std::memcpy(&result[0][0], matrix.m, sizeof(matrix.m));
    return result;
}

Matrix4 FromGlm(const glm::mat4& matrix) {
    Matrix4 result;
    std::memcpy(result.m, &matrix[0][0], sizeof(result.m));
    return result;
}

}  // namespace

Matrix4 Matrix4::Zero() {
    Matrix4 result;
    std::memset(result.m, 0, sizeof(result.m));
    return result;
}

Matrix4 Matrix4::Translation(float x, float y, float z) {
    Matrix4 result;
    result.SetTranslation({x, y, z});
    return result;
}

Matrix4 Matrix4::Scaling(float x, float y, float z) {
    Matrix4 result;
    result.m[0][0] = x;
    result.m[1][1] = y;
    result.m[2][2] = z;
    return result;
}

// Row 2 is where +z goes: at 90 degrees it is (1, 0, 0), so +z turns to +x and +x to -z.
Matrix4 Matrix4::RotationY(float radians) {
    Matrix4 result;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    result.m[0][0] = c;
    result.m[0][2] = -s;
    result.m[2][0] = s;
    result.m[2][2] = c;
    return result;
}

// Holds for unit length only. (0, 0.7071, 0, 0.7071) gives m[0][2] = -1 and m[2][0] = 1, the same
// as RotationY at 90 degrees.
Matrix4 Matrix4::RotationQuaternion(const Vector4& q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    Matrix4 r;
    r.m[0][0] = 1 - 2 * (y * y + z * z);
    r.m[0][1] = 2 * (x * y + z * w);
    r.m[0][2] = 2 * (x * z - y * w);
    r.m[1][0] = 2 * (x * y - z * w);
    r.m[1][1] = 1 - 2 * (x * x + z * z);
    r.m[1][2] = 2 * (y * z + x * w);
    r.m[2][0] = 2 * (x * z + y * w);
    r.m[2][1] = 2 * (y * z - x * w);
    r.m[2][2] = 1 - 2 * (x * x + y * y);
    return r;
}

Matrix4 Matrix4::LookAtLH(const Vector3& eye, const Vector3& at, const Vector3& up) {
    return FromGlm(glm::lookAtLH(eye, at, up));
}

Matrix4 Matrix4::PerspectiveOffCenterLH(float left, float right, float bottom, float top, float zn,
                                        float zf) {
    // Starts from zero because m[3][3] must be 0: w is then the view depth alone, through m[2][3].
    Matrix4 r = Zero();
    r.m[0][0] = 2 * zn / (right - left);
    r.m[1][1] = 2 * zn / (top - bottom);
    r.m[2][0] = (left + right) / (left - right);
    r.m[2][1] = (top + bottom) / (bottom - top);
    // With zn = 1 and zf = 101 these are 1.01 and -1.01 (in m[3][2]): depth 1 gives 0 / 1 = 0,
    // depth 101 gives 101 / 101 = 1. The two planes must differ.
    r.m[2][2] = zf / (zf - zn);
    r.m[2][3] = 1;
    r.m[3][2] = zn * zf / (zn - zf);
    return r;
}

Matrix4 Matrix4::operator*(const Matrix4& other) const {
    return FromGlm(ToGlm(other) * ToGlm(*this));
}

bool Inverse(const Matrix4& matrix, Matrix4* result) {
    const glm::mat4 source = ToGlm(matrix);
    const float determinant = glm::determinant(source);
    // Only an exact zero, an overflow or a NaN is refused; a nearly singular matrix still gets an
    // inverse.
    if (determinant == 0.0f || !std::isfinite(determinant)) return false;
    *result = FromGlm(glm::inverse(source));
    return true;
}

Matrix4 Transpose(const Matrix4& matrix) { return FromGlm(glm::transpose(ToGlm(matrix))); }

Vector4 Transform(const Vector4& vector, const Matrix4& matrix) { return ToGlm(matrix) * vector; }

// The w after the transform must not be 0, as it is for a point in the eye's plane under a
// perspective matrix.
Vector3 TransformCoord(const Vector3& point, const Matrix4& matrix) {
    const Vector4 v = Transform(Vector4(point, 1.0f), matrix);
    return Vector3(v) / v.w;
}

// A w of 0 cancels the translation row. The result is not normalized, so scaling in the matrix
// changes its length.
Vector3 TransformNormal(const Vector3& direction, const Matrix4& matrix) {
    return Vector3(Transform(Vector4(direction, 0.0f), matrix));
}

Vector3 Project(const Vector3& point, const Viewport& viewport, const Matrix4& projection,
                const Matrix4& view, const Matrix4& world) {
    const Vector3 clip = TransformCoord(point, world * view * projection);
    // Clip y points up and pixel y down, hence the sign change: in an 800 x 600 viewport at the
    // origin, clip (0, 1) lands on pixel (400, 0).
    return {viewport.x + (1.0f + clip.x) * viewport.width * 0.5f,
            viewport.y + (1.0f - clip.y) * viewport.height * 0.5f,
            viewport.minZ + clip.z * (viewport.maxZ - viewport.minZ)};
}

Vector3 Unproject(const Vector3& screenPoint, const Viewport& viewport, const Matrix4& projection,
                  const Matrix4& view, const Matrix4& world) {
    Matrix4 inverse;
    // A singular product yields the origin, which a caller cannot tell from a real result.
    if (!Inverse(world * view * projection, &inverse)) return {0.0f, 0.0f, 0.0f};
    // Undoes the viewport mapping of Project, so width, height and the depth range must not be
    // zero.
    const Vector3 clip{(screenPoint.x - viewport.x) * 2.0f / viewport.width - 1.0f,
                       1.0f - (screenPoint.y - viewport.y) * 2.0f / viewport.height,
                       (screenPoint.z - viewport.minZ) / (viewport.maxZ - viewport.minZ)};
    return TransformCoord(clip, inverse);
}

}  // namespace platform
