#pragma once
// How well the first pose of a get-up fits the way the body lies: the get-up is chosen and
// turned about the vertical so that it starts from the pose the body lies in.
#include <cfloat>

#include "platform/render/Matrix.h"

struct LieFit {
    // From -3 (upside down) to 3 (the same orientation).
    float score = -FLT_MAX;
    // Radians about the vertical (+y) that, added to the mesh's yaw, bring `posed` nearest
    // to `lying`.
    float turn = 0.0f;
};

// `posed` and `lying` are world matrices of the same frame (rows: the images of its axes),
// in a get-up's first pose and as the body lies.
LieFit FitLie(const platform::Matrix4& posed, const platform::Matrix4& lying);
