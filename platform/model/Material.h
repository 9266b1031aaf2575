#pragma once
// A mesh material as the model file gives it.
#include <string>

#include "platform/render/Matrix.h"

namespace platform {

struct Material {
    Vector4 diffuse{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 ambient{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 specular{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 emissive{0.0f, 0.0f, 0.0f, 0.0f};
    float power = 0.0f;
    std::string textureFileName;  // empty when the material names none
    std::string effectFileName;   // the file its effect instance names; empty when none
};

}  // namespace platform
