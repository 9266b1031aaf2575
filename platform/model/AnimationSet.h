#pragma once
// Keyframe animation of a model, kept as the file gives it: one channel per animated frame
// (by frame name), times in ticks. Rotations are unit quaternions (x, y, z, w) in the
// engine's convention: Matrix4::RotationQuaternion of a key is the frame's rotation matrix.
#include <string>
#include <vector>

#include "platform/render/Matrix.h"

namespace platform {

struct VectorKey {
    double time = 0.0;
    Vector3 value{0.0f, 0.0f, 0.0f};
};

struct QuaternionKey {
    double time = 0.0;
    Vector4 value{0.0f, 0.0f, 0.0f, 1.0f};
};

struct AnimationChannel {
    std::string frameName;
    std::vector<VectorKey> scaleKeys;
    std::vector<QuaternionKey> rotationKeys;
    std::vector<VectorKey> positionKeys;
};

struct AnimationSet {
    std::string name;
    double ticksPerSecond = 0.0;
    double durationTicks = 0.0;
    std::vector<AnimationChannel> channels;
};

}  // namespace platform
