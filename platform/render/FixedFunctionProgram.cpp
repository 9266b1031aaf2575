/*
 * Draws mesh subsets with one small built-in GL program. The setters only store values; Draw
 * uploads all of them as uniforms each time and then leaves the geometry to DrawSubset, so a
 * setter takes effect at the next Draw.
 */
#include "platform/render/FixedFunctionProgram.h"

#include <string>

#include "platform/render/GlApi.h"
#include "platform/render/MeshBuffers.h"
#include "platform/render/Texture.h"

namespace platform {
namespace {

// The input locations match the attributes set up in MeshBuffers.cpp. The matrix yields depth from
// 0 to w while GL clips from -w to w, hence 2z - w: with w = 1, depth 0 becomes -1 and 1 stays 1.
constexpr const char* kVertex = R"(#version 330 core
layout(location = 0) in vec3 inPosition;
layout(location = 2) in vec2 inTexCoord;
uniform mat4 worldViewProjection;
out vec2 texCoord;
void main() {
    vec4 p = worldViewProjection * vec4(inPosition, 1.0);
    gl_Position = vec4(p.x, p.y, 2.0 * p.z - p.w, p.w);
    texCoord = inTexCoord;
}
)";

constexpr const char* kFragment = R"(#version 330 core
in vec2 texCoord;
uniform vec4 ambient;
uniform vec4 materialAmbient;
uniform vec4 materialDiffuse;
uniform vec4 materialEmissive;
uniform bool textured;
uniform sampler2D stage0;
out vec4 outColor;
void main() {
    vec4 color = vec4(materialEmissive.rgb + ambient.rgb * materialAmbient.rgb,
                      materialDiffuse.a);
    if (textured) color *= texture(stage0, texCoord);
    outColor = clamp(color, 0.0, 1.0);
}
)";

unsigned Compile(GLenum stage, const char* text) {
    const unsigned shader = glCreateShader(stage);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

std::unique_ptr<FixedFunctionProgram> FixedFunctionProgram::Create() {
    const unsigned vertex = Compile(GL_VERTEX_SHADER, kVertex);
    const unsigned fragment = Compile(GL_FRAGMENT_SHADER, kFragment);
    if (!vertex || !fragment) {
        // GL ignores the name 0, so the stage that failed needs no test of its own.
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        return nullptr;
    }
    std::unique_ptr<FixedFunctionProgram> program(new FixedFunctionProgram);
    program->program_ = glCreateProgram();
    glAttachShader(program->program_, vertex);
    glAttachShader(program->program_, fragment);
    glLinkProgram(program->program_);
    // Attached shaders are only marked here and go away together with the program.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = GL_FALSE;
    glGetProgramiv(program->program_, GL_LINK_STATUS, &linked);
    // The unique_ptr runs the destructor, which deletes the unlinked program.
    if (linked != GL_TRUE) return nullptr;
    return program;
}

FixedFunctionProgram::~FixedFunctionProgram() { glDeleteProgram(program_); }

void FixedFunctionProgram::SetTransforms(const Matrix4& world, const Matrix4& view,
                                         const Matrix4& projection) {
    worldViewProjection_ = world * view * projection;
}

void FixedFunctionProgram::Draw(MeshData* mesh, std::size_t subset) {
    glUseProgram(program_);
    auto location = [&](const char* name) { return glGetUniformLocation(program_, name); };
    // No transpose: GL reads the rows as columns, so M * v in the shader equals the row-vector v *
    // M.
    glUniformMatrix4fv(location("worldViewProjection"), 1, GL_FALSE, &worldViewProjection_.m[0][0]);
    glUniform4fv(location("ambient"), 1, &ambient_.x);
    glUniform4fv(location("materialAmbient"), 1, &material_.ambient.x);
    glUniform4fv(location("materialDiffuse"), 1, &material_.diffuse.x);
    glUniform4fv(location("materialEmissive"), 1, &material_.emissive.x);
    glUniform1i(location("textured"), texture_ ? 1 : 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture_ ? texture_->Id() : 0);
    // A sampler takes the number of the texture unit, not the texture's id.
    glUniform1i(location("stage0"), 0);
    DrawSubset(mesh, subset);
    glUseProgram(0);
}

}  // namespace platform
