#pragma once
// The effect file: our own small text format holding GLSL programs by technique name and the
// parameters they read.
//
//   // a comment line
//   [parameters]
//   float4x4 g_mWorldViewProjection
//   float4   g_vLightColor 1.5 1.5 1.5 1.5      (a default value may follow the name)
//   texture2d g_txScene
//   [common]                 GLSL put in front of every shader of the file
//   [vertex RenderScene]     GLSL of the vertex stage of technique "RenderScene"
//   [fragment RenderScene]   GLSL of its fragment stage
//
// Parameter types: float, float4, float4x4, texture2d, texturecube. Every parameter becomes a
// uniform of the same name in every shader; vertex inputs are inPosition, inNormal and
// inTexCoord; the fragment output is outColor. Matrices are row-vector: write M * v in GLSL
// for the row-vector product v * M, and pass the clip position through ToClip().
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace platform {

enum class EffectParameterType { Float, Float4, Float4x4, Texture2D, TextureCube };

struct EffectParameterSource {
    std::string name;
    EffectParameterType type = EffectParameterType::Float;
    std::vector<float> defaultValue;  // empty: zero
};

struct EffectTechniqueSource {
    std::string name;
    std::string vertex;
    std::string fragment;
};

struct EffectSource {
    std::vector<EffectParameterSource> parameters;
    std::string common;
    std::vector<EffectTechniqueSource> techniques;  // in file order
};

// False with a message naming the line for anything the format does not allow; a technique
// needs both stages.
bool ParseEffectSource(const std::string& text, EffectSource* source, std::string* error);

// No effect file of the game comes near this; a larger one is not read.
inline constexpr std::size_t kMaxEffectFileBytes = 1u << 20;

// Reads and parses the file; false with a message when it cannot be read, is larger than
// kMaxEffectFileBytes or does not parse.
bool ReadEffectFile(const std::string& path, EffectSource* source, std::string* error);

// Number of floats a value of the type holds (0 for textures).
int FloatCount(EffectParameterType type);

}  // namespace platform
