/*
 * Turns an effect description into one OpenGL program per technique and feeds it parameter values
 * at draw time. Create fixes the parameter order, and stored values, uniform locations and
 * recorded block entries all share that index. Setters only change stored values; BeginPass
 * uploads them to the current technique's program, so a value set after BeginPass waits for the
 * next one. Building, drawing and destroying an effect all make OpenGL calls and need its context
 * current. EffectCache hands out shared effects by path and flags.
 */
#include "platform/render/Effect.h"

#include <utility>

#include "platform/render/GlApi.h"
#include "platform/render/Texture.h"

namespace platform {
namespace {

const char* GlslType(EffectParameterType type) {
    switch (type) {
        case EffectParameterType::Float:
            return "float";
        case EffectParameterType::Float4:
            return "vec4";
        case EffectParameterType::Float4x4:
            return "mat4";
        case EffectParameterType::Texture2D:
            return "sampler2D";
        case EffectParameterType::TextureCube:
            return "samplerCube";
    }
    return "float";
}

// Builds the text placed before a technique's stage code. The version line has to come first; the
// uniforms follow, generated from the parameter list, so the effect's own code need not declare
// them.
std::string Prelude(const EffectSource& source, bool vertexStage) {
    std::string text = "#version 330 core\n";
    for (const EffectParameterSource& p : source.parameters) {
        text += std::string("uniform ") + GlslType(p.type) + " " + p.name + ";\n";
    }
    if (vertexStage) {
        // The fixed locations are the ones vertex data must be bound to. In ToClip, with w = 1,
        // depth 0 becomes -1, 0.5 becomes 0 and 1 stays 1.
        text +=
            "layout(location = 0) in vec3 inPosition;\n"
            "layout(location = 1) in vec3 inNormal;\n"
            "layout(location = 2) in vec2 inTexCoord;\n"
            // Depth 0..1 of the projection into OpenGL's -1..1.
            "vec4 ToClip(vec4 p) { return vec4(p.x, p.y, 2.0 * p.z - p.w, p.w); }\n";
    } else {
        text += "out vec4 outColor;\n";
    }
    // The line directive restarts numbering, so compiler messages count from the start of the
    // common code and not from the generated text.
    return text + "#line 1\n" + source.common;
}

// Returns the shader, or 0 after deleting it and storing the compiler's log. OpenGL never uses 0
// as the name of a shader, so callers can test the result directly.
unsigned CompileStage(GLenum stage, const std::string& text, std::string* error) {
    const unsigned shader = glCreateShader(stage);
    const char* sources[] = {text.c_str()};
    glShaderSource(shader, 1, sources, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        if (error) *error = log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

std::shared_ptr<Effect> Effect::Create(const EffectSource& source, std::string* error) {
    std::shared_ptr<Effect> effect(new Effect);
    int nextUnit = 0;
    for (const EffectParameterSource& p : source.parameters) {
        Parameter parameter;
        parameter.source = p;
        parameter.value = p.defaultValue;
        // Pads a short default with zeros and cuts a long one, so that BeginPass can pass the data
        // to OpenGL without checking its length.
        parameter.value.resize(FloatCount(p.type), 0.0f);
        if (p.type == EffectParameterType::Texture2D ||
            p.type == EffectParameterType::TextureCube) {
            // 2D and cube textures draw from one count, so no two samplers share a unit. A 2D
            // texture, a float and a cube texture get units 0, none and 1.
            parameter.textureUnit = nextUnit++;
        }
        effect->parameters_.push_back(std::move(parameter));
    }
    const std::string vertexPrelude = Prelude(source, true);
    const std::string fragmentPrelude = Prelude(source, false);
    for (const EffectTechniqueSource& technique : source.techniques) {
        std::string stageError;
        const unsigned vertex =
            CompileStage(GL_VERTEX_SHADER, vertexPrelude + technique.vertex, &stageError);
        // The fragment stage is skipped when the vertex stage failed, which keeps the vertex log
        // in stageError.
        const unsigned fragment =
            vertex ? CompileStage(GL_FRAGMENT_SHADER, fragmentPrelude + technique.fragment,
                                  &stageError)
                   : 0;
        if (!vertex || !fragment) {
            // Only the vertex shader can be left over here. Programs of earlier techniques are
            // deleted by the effect's destructor when this return drops it.
            if (vertex) glDeleteShader(vertex);
            if (error) *error = "technique " + technique.name + ": " + stageError;
            return nullptr;
        }
        Program program;
        program.id = glCreateProgram();
        glAttachShader(program.id, vertex);
        glAttachShader(program.id, fragment);
        glLinkProgram(program.id);
        // A shader attached to a program is only marked for deletion and goes when the program
        // does.
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        GLint linked = GL_FALSE;
        glGetProgramiv(program.id, GL_LINK_STATUS, &linked);
        if (linked != GL_TRUE) {
            char log[2048] = {};
            glGetProgramInfoLog(program.id, sizeof log, nullptr, log);
            glDeleteProgram(program.id);
            if (error) *error = "technique " + technique.name + ": " + log;
            return nullptr;
        }
        // A uniform this program does not use gets location -1. It is stored all the same, to keep
        // the locations aligned with the parameters.
        for (const Parameter& parameter : effect->parameters_) {
            program.locations.push_back(
                glGetUniformLocation(program.id, parameter.source.name.c_str()));
        }
        effect->programs_[technique.name] = program;
        effect->techniqueOrder_.push_back(technique.name);
    }
    if (effect->techniqueOrder_.empty()) {
        if (error) *error = "the effect has no technique";
        return nullptr;
    }
    // The first technique in the source is the starting one. From here on current_ always names an
    // entry of programs_, since SetTechnique refuses unknown names.
    effect->current_ = effect->techniqueOrder_.front();
    // Stands in for a 2D texture that is not set: sampling it gives 1 in each channel, so
    // multiplying by it changes nothing.
    effect->white_ = Texture::FromPixels(1, 1, {0xFF, 0xFF, 0xFF, 0xFF});
    return effect;
}

std::shared_ptr<Effect> Effect::FromFile(const std::string& path, std::string* error) {
    EffectSource source;
    if (!ReadEffectFile(path, &source, error)) return nullptr;
    return Create(source, error);
}

Effect::~Effect() {
    for (auto& [name, program] : programs_) glDeleteProgram(program.id);
}

int Effect::FindParameter(const std::string& name) const {
    for (std::size_t i = 0; i < parameters_.size(); ++i) {
        if (parameters_[i].source.name == name) return static_cast<int>(i);
    }
    return -1;
}

// Setters call this after storing, so the entry holds the new state. Setting a parameter twice
// records two entries, and the later one wins on replay.
void Effect::Record(int parameter) {
    if (!recording_) return;
    const Parameter& p = parameters_[parameter];
    recording_->entries.push_back({parameter, p.value, p.texture, p.cubeTexture});
}

// The values must hold FloatCount(type) floats. An unknown name or a different type changes and
// records nothing.
bool Effect::SetFloats(const std::string& name, EffectParameterType type, const float* values) {
    const int index = FindParameter(name);
    if (index < 0 || parameters_[index].source.type != type) return false;
    parameters_[index].value.assign(values, values + FloatCount(type));
    Record(index);
    return true;
}

bool Effect::SetFloat(const std::string& name, float value) {
    return SetFloats(name, EffectParameterType::Float, &value);
}

bool Effect::SetVector(const std::string& name, const Vector4& value) {
    const float values[4] = {value.x, value.y, value.z, value.w};
    return SetFloats(name, EffectParameterType::Float4, values);
}

bool Effect::SetMatrix(const std::string& name, const Matrix4& value) {
    return SetFloats(name, EffectParameterType::Float4x4, &value.m[0][0]);
}

bool Effect::SetTexture(const std::string& name, std::shared_ptr<Texture> texture) {
    const int index = FindParameter(name);
    if (index < 0 || parameters_[index].source.type != EffectParameterType::Texture2D) {
        return false;
    }
    // A null texture is accepted and clears the parameter, which makes BeginPass fall back to the
    // white one.
    parameters_[index].texture = std::move(texture);
    Record(index);
    return true;
}

bool Effect::SetCubeTexture(const std::string& name, std::shared_ptr<CubeTexture> texture) {
    const int index = FindParameter(name);
    if (index < 0 || parameters_[index].source.type != EffectParameterType::TextureCube) {
        return false;
    }
    parameters_[index].cubeTexture = std::move(texture);
    Record(index);
    return true;
}

bool Effect::HasTechnique(const std::string& name) const { return programs_.count(name) != 0; }

bool Effect::SetTechnique(const std::string& name) {
    if (!HasTechnique(name)) return false;
    current_ = name;
    return true;
}

std::string Effect::FirstTechnique() const { return techniqueOrder_.front(); }

// Setters still change the live values while recording. Starting again before the end drops what
// was recorded so far.
void Effect::BeginParameterBlock() { recording_ = std::make_shared<EffectParameterBlock>(); }

std::shared_ptr<EffectParameterBlock> Effect::EndParameterBlock() {
    // Hands the block over and stops recording in one step. Without a matching begin the result is
    // null.
    return std::exchange(recording_, nullptr);
}

void Effect::ApplyParameterBlock(const EffectParameterBlock& block) {
    for (const EffectParameterBlock::Entry& entry : block.entries) {
        // Entries go by index, not by name, so a block belongs with the effect that recorded it.
        // Indices outside this effect's list are skipped.
        if (entry.parameter < 0 || entry.parameter >= static_cast<int>(parameters_.size())) {
            continue;
        }
        Parameter& p = parameters_[entry.parameter];
        // Written directly and not through the setters, so a replay is not recorded into a block
        // that is still open.
        p.value = entry.value;
        p.texture = entry.texture;
        p.cubeTexture = entry.cubeTexture;
    }
}

// The number of passes. Each technique has just one, which is why BeginPass ignores its argument.
int Effect::Begin() { return 1; }

void Effect::BeginPass(int) {
    const Program& program = programs_.at(current_);
    glUseProgram(program.id);
    for (std::size_t i = 0; i < parameters_.size(); ++i) {
        const int location = program.locations[i];
        if (location < 0) continue;
        const Parameter& p = parameters_[i];
        switch (p.source.type) {
            case EffectParameterType::Float:
                glUniform1f(location, p.value[0]);
                break;
            case EffectParameterType::Float4:
                glUniform4fv(location, 1, p.value.data());
                break;
            case EffectParameterType::Float4x4:
                // Same memory as the row-vector matrix: the shader's M * v is v * M.
                glUniformMatrix4fv(location, 1, GL_FALSE, p.value.data());
                break;
            case EffectParameterType::Texture2D:
                glActiveTexture(GL_TEXTURE0 + p.textureUnit);
                glBindTexture(GL_TEXTURE_2D, p.texture ? p.texture->Id()
                                             : white_  ? white_->Id()
                                                       : 0);
                glUniform1i(location, p.textureUnit);
                break;
            case EffectParameterType::TextureCube:
                glActiveTexture(GL_TEXTURE0 + p.textureUnit);
                // Cube maps have no white fallback, so an unset one binds texture 0.
                glBindTexture(GL_TEXTURE_CUBE_MAP, p.cubeTexture ? p.cubeTexture->Id() : 0);
                glUniform1i(location, p.textureUnit);
                break;
        }
    }
}

// Only the program is released; the textures stay bound to their units.
void Effect::End() { glUseProgram(0); }

std::shared_ptr<Effect> EffectCache::Get(const std::string& path, std::uint32_t flags,
                                         std::string* error) {
    // The flags only separate entries and do not affect loading. The same path under two flags
    // gives two effects, each with its own parameter values.
    const auto key = std::make_pair(path, flags);
    const auto it = effects_.find(key);
    if (it != effects_.end()) return it->second;
    std::shared_ptr<Effect> effect = Effect::FromFile(path, error);
    // Failures are not stored, so the next call tries the file again. Callers with the same key
    // share one effect, including its parameter values and current technique.
    if (effect) effects_[key] = effect;
    return effect;
}

}  // namespace platform
