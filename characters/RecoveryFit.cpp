#include "characters/RecoveryFit.h"

#include <cmath>
#include <glm/geometric.hpp>

namespace {

constexpr float kQuarterTurn = 1.5707964f;
constexpr float kHalfTurn = 3.1415927f;

platform::Vector3 UnitRow(const platform::Matrix4& m, int r) {
    const platform::Vector3 row(m.m[r][0], m.m[r][1], m.m[r][2]);
    const float length = glm::length(row);
    return length > 0.0f ? row / length : row;
}

// The sum over the three axes of how far `posed` turned by `turn` points along `lying`.
float Agreement(const platform::Matrix4& posed, const platform::Matrix4& lying, float turn) {
    const platform::Matrix4 turned = platform::Matrix4::RotationY(turn);
    float sum = 0.0f;
    for (int r = 0; r < 3; ++r)
        sum += glm::dot(platform::TransformNormal(UnitRow(posed, r), turned), UnitRow(lying, r));
    return sum;
}

}  // namespace

LieFit FitLie(const platform::Matrix4& posed, const platform::Matrix4& lying) {
    // The agreement is c + a cos(turn) + b sin(turn): three samples give it whole, and its
    // greatest value lies at atan2(b, a).
    const float at0 = Agreement(posed, lying, 0.0f);
    const float at90 = Agreement(posed, lying, kQuarterTurn);
    const float at180 = Agreement(posed, lying, kHalfTurn);
    const float c = 0.5f * (at0 + at180);
    const float a = 0.5f * (at0 - at180);
    const float b = at90 - c;
    LieFit fit;
    fit.turn = std::atan2(b, a);
    fit.score = c + std::hypot(a, b);
    return fit;
}
