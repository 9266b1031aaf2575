// Small vector, quaternion and matrix types for the content generator. Matrices follow the
// row-vector convention of the model files: a point p is transformed as p * M and the
// translation sits in the last row.
#pragma once

#include <array>
#include <cmath>

namespace contentgen {

constexpr double kPi = 3.14159265358979323846;

inline double Radians(double degrees) { return degrees * kPi / 180.0; }

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
inline Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vec3 operator*(double s, Vec3 a) { return a * s; }
inline double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Length(Vec3 a) { return std::sqrt(Dot(a, a)); }
inline Vec3 Normalized(Vec3 a) {
    double len = Length(a);
    return len > 0 ? a * (1.0 / len) : Vec3{0, 1, 0};
}
inline Vec3 Lerp(Vec3 a, Vec3 b, double t) { return a + (b - a) * t; }

// Rotation quaternion; rotates vectors the usual way (v' = q v q*).
struct Quat {
    double w = 1, x = 0, y = 0, z = 0;
};

inline Quat operator*(Quat a, Quat b) {
    return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z,
            a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

inline Quat AxisAngle(Vec3 axis, double radians) {
    Vec3 n = Normalized(axis);
    double s = std::sin(radians * 0.5);
    return {std::cos(radians * 0.5), n.x * s, n.y * s, n.z * s};
}

// Euler angles in degrees: first about z (roll), then x (pitch), then y (yaw), the order in
// which the model files compose yaw, pitch and roll.
inline Quat EulerDegrees(double pitchX, double yawY, double rollZ) {
    return AxisAngle({0, 1, 0}, Radians(yawY)) * AxisAngle({1, 0, 0}, Radians(pitchX)) *
           AxisAngle({0, 0, 1}, Radians(rollZ));
}

inline Vec3 Rotate(Quat q, Vec3 v) {
    Vec3 u{q.x, q.y, q.z};
    Vec3 t = Cross(u, v) * 2.0;
    return v + t * q.w + Cross(u, t);
}

inline Quat NormalizedQuat(Quat q) {
    double len = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    return {q.w / len, q.x / len, q.y / len, q.z / len};
}

inline Quat Slerp(Quat a, Quat b, double t) {
    double d = a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
    if (d < 0) {
        b = {-b.w, -b.x, -b.y, -b.z};
        d = -d;
    }
    if (d > 0.9995) {
        return NormalizedQuat({a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t,
                               a.z + (b.z - a.z) * t});
    }
    double theta = std::acos(d);
    double sa = std::sin((1 - t) * theta) / std::sin(theta);
    double sb = std::sin(t * theta) / std::sin(theta);
    return {a.w * sa + b.w * sb, a.x * sa + b.x * sb, a.y * sa + b.y * sb, a.z * sa + b.z * sb};
}

struct Mat4 {
    std::array<std::array<double, 4>, 4> m{
        {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
};

inline Mat4 operator*(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    }
    return r;
}

// Rotation, uniform or per-axis scale and translation composed as scale, then rotation,
// then translation.
inline Mat4 Compose(Vec3 scale, Quat q, Vec3 t) {
    Mat4 r;
    Vec3 ex = Rotate(q, {1, 0, 0}) * scale.x;
    Vec3 ey = Rotate(q, {0, 1, 0}) * scale.y;
    Vec3 ez = Rotate(q, {0, 0, 1}) * scale.z;
    r.m[0] = {ex.x, ex.y, ex.z, 0};
    r.m[1] = {ey.x, ey.y, ey.z, 0};
    r.m[2] = {ez.x, ez.y, ez.z, 0};
    r.m[3] = {t.x, t.y, t.z, 1};
    return r;
}

inline Vec3 TransformPoint(Vec3 p, const Mat4& a) {
    return {p.x * a.m[0][0] + p.y * a.m[1][0] + p.z * a.m[2][0] + a.m[3][0],
            p.x * a.m[0][1] + p.y * a.m[1][1] + p.z * a.m[2][1] + a.m[3][1],
            p.x * a.m[0][2] + p.y * a.m[1][2] + p.z * a.m[2][2] + a.m[3][2]};
}

inline double SmoothStep(double e0, double e1, double x) {
    double t = (x - e0) / (e1 - e0);
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return t * t * (3 - 2 * t);
}

inline double Clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

}  // namespace contentgen
