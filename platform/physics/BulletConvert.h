#pragma once
// Conversions between the engine's vectors and Bullet's.
#include <LinearMath/btQuaternion.h>
#include <LinearMath/btVector3.h>

#include "platform/render/Matrix.h"

namespace platform {

inline btVector3 ToBullet(const Vector3& v) { return {v.x, v.y, v.z}; }
inline Vector3 FromBullet(const btVector3& v) {
    return {static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z())};
}

}  // namespace platform
