#include "platform/render/RenderTarget.h"

#include <cstring>

#include "platform/render/GlApi.h"

namespace platform {

std::unique_ptr<RenderTarget> RenderTarget::Create(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    std::unique_ptr<RenderTarget> target(new RenderTarget);
    target->width_ = width;
    target->height_ = height;
    glGenFramebuffers(1, &target->framebuffer_);
    glGenRenderbuffers(1, &target->color_);
    glGenRenderbuffers(1, &target->depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, target->color_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, target->depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, target->framebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              target->color_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, target->depth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return nullptr;
    return target;
}

RenderTarget::~RenderTarget() {
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteRenderbuffers(1, &color_);
    glDeleteRenderbuffers(1, &depth_);
}

void RenderTarget::Bind() {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, width_, height_);
}

void RenderTarget::Clear(std::uint32_t colorBgra, float depth) {
    glClearColor(((colorBgra >> 16) & 0xFF) / 255.0f, ((colorBgra >> 8) & 0xFF) / 255.0f,
                 (colorBgra & 0xFF) / 255.0f, ((colorBgra >> 24) & 0xFF) / 255.0f);
    glClearDepth(depth);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void RenderTarget::ReadBack(std::vector<std::uint8_t>* pixels) {
    const std::size_t stride = static_cast<std::size_t>(width_) * 4;
    pixels->resize(stride * height_);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width_, height_, GL_BGRA, GL_UNSIGNED_BYTE, pixels->data());
    // OpenGL's first row is the bottom one.
    std::vector<std::uint8_t> row(stride);
    for (int top = 0, bottom = height_ - 1; top < bottom; ++top, --bottom) {
        std::uint8_t* a = pixels->data() + top * stride;
        std::uint8_t* b = pixels->data() + bottom * stride;
        std::memcpy(row.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, row.data(), stride);
    }
}

}  // namespace platform
