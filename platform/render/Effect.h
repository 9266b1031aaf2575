#pragma once
// A compiled effect file: its techniques as GL programs and its parameters as values that are
// handed to the program of the current technique when a pass begins. Parameter blocks record
// a set of parameter values once and apply them again later (one per material).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/EffectSource.h"
#include "platform/render/Matrix.h"

namespace platform {

class Texture;
class CubeTexture;

struct EffectParameterBlock {
    struct Entry {
        int parameter = -1;
        std::vector<float> value;
        std::shared_ptr<Texture> texture;
        std::shared_ptr<CubeTexture> cubeTexture;
    };
    std::vector<Entry> entries;
};

class Effect {
  public:
    // Compiles every technique (the device must be current); null with *error otherwise.
    static std::shared_ptr<Effect> Create(const EffectSource& source, std::string* error);
    static std::shared_ptr<Effect> FromFile(const std::string& path, std::string* error);
    ~Effect();
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    bool HasParameter(const std::string& name) const { return FindParameter(name) >= 0; }
    bool SetFloat(const std::string& name, float value);
    bool SetVector(const std::string& name, const Vector4& value);
    bool SetMatrix(const std::string& name, const Matrix4& value);
    // Null clears the texture.
    bool SetTexture(const std::string& name, std::shared_ptr<Texture> texture);
    bool SetCubeTexture(const std::string& name, std::shared_ptr<CubeTexture> texture);

    bool HasTechnique(const std::string& name) const;
    bool SetTechnique(const std::string& name);
    const std::string& Technique() const { return current_; }
    // The first technique of the file (every technique compiled, so every one is valid).
    std::string FirstTechnique() const;

    // Values set between Begin and End are recorded into the returned block too.
    void BeginParameterBlock();
    std::shared_ptr<EffectParameterBlock> EndParameterBlock();
    void ApplyParameterBlock(const EffectParameterBlock& block);

    // Number of passes of the current technique (always 1).
    int Begin();
    // Uses the technique's program with the current parameter values.
    void BeginPass(int pass);
    void EndPass() {}
    void End();

  private:
    struct Parameter {
        EffectParameterSource source;
        std::vector<float> value;
        std::shared_ptr<Texture> texture;
        std::shared_ptr<CubeTexture> cubeTexture;
        int textureUnit = -1;
    };
    struct Program {
        unsigned id = 0;
        std::vector<int> locations;  // per parameter, -1 when the program does not read it
    };

    Effect() = default;
    int FindParameter(const std::string& name) const;
    bool SetFloats(const std::string& name, EffectParameterType type, const float* values);
    void Record(int parameter);

    std::vector<Parameter> parameters_;
    std::map<std::string, Program> programs_;
    std::vector<std::string> techniqueOrder_;
    std::string current_;
    std::shared_ptr<EffectParameterBlock> recording_;
    // Bound for a texture parameter that has no texture: sampling it leaves the colour as it
    // is, like a texture stage without a texture.
    std::shared_ptr<Texture> white_;
};

// One effect per file and creation flags, shared by every user.
class EffectCache {
  public:
    std::shared_ptr<Effect> Get(const std::string& path, std::uint32_t flags, std::string* error);
    void Clear() { effects_.clear(); }

  private:
    std::map<std::pair<std::string, std::uint32_t>, std::shared_ptr<Effect>> effects_;
};

}  // namespace platform
