#pragma once
// Drawing without an effect: the classic per-vertex pipeline with lighting on and no light
// other than the global ambient, the material's colours and texture stage 0 modulating.
#include <memory>

#include "platform/model/Material.h"
#include "platform/model/MeshData.h"

namespace platform {

class Texture;

class FixedFunctionProgram {
  public:
    // Needs the device current; null when the built-in shaders do not compile.
    static std::unique_ptr<FixedFunctionProgram> Create();
    ~FixedFunctionProgram();
    FixedFunctionProgram(const FixedFunctionProgram&) = delete;
    FixedFunctionProgram& operator=(const FixedFunctionProgram&) = delete;

    void SetTransforms(const Matrix4& world, const Matrix4& view, const Matrix4& projection);
    void SetAmbient(const Vector4& ambient) { ambient_ = ambient; }
    void SetMaterial(const Material& material) { material_ = material; }
    // Null: no texture on stage 0.
    void SetTexture(std::shared_ptr<Texture> texture) { texture_ = std::move(texture); }
    void Draw(MeshData* mesh, std::size_t subset);

  private:
    FixedFunctionProgram() = default;
    unsigned program_ = 0;
    Matrix4 worldViewProjection_;
    Vector4 ambient_{0.5f, 0.5f, 0.5f, 0.5f};
    Material material_;
    std::shared_ptr<Texture> texture_;
};

}  // namespace platform
