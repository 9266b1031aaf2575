#include "platform/render/RenderTarget.h"

#include <algorithm>
#include <cstring>

#include "platform/render/GlApi.h"

namespace platform {

PixelBox Union(const PixelBox& a, const PixelBox& b) {
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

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

void RenderTarget::ClearBox(const PixelBox& box, std::uint32_t colorBgra, float depth) {
    if (box.Empty()) return;
    // OpenGL counts rows from the bottom.
    glScissor(box.left, height_ - box.bottom, box.Width(), box.Height());
    glEnable(GL_SCISSOR_TEST);
    Clear(colorBgra, depth);
    glDisable(GL_SCISSOR_TEST);
}

void RenderTarget::ReadBack(std::vector<std::uint8_t>* pixels) {
    pixels->resize(static_cast<std::size_t>(width_) * 4 * height_);
    ReadBackBox({0, 0, width_, height_}, pixels);
}

void RenderTarget::ReadBackBox(const PixelBox& box, std::vector<std::uint8_t>* pixels) {
    const std::size_t stride = static_cast<std::size_t>(width_) * 4;
    if (box.Empty() || pixels->size() < stride * height_) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, width_);
    // The box's rows arrive bottom row first, in the picture rows the box covers.
    std::uint8_t* first = pixels->data() + box.top * stride + box.left * 4;
    glReadPixels(box.left, height_ - box.bottom, box.Width(), box.Height(), GL_BGRA,
                 GL_UNSIGNED_BYTE, first);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    const std::size_t rowBytes = static_cast<std::size_t>(box.Width()) * 4;
    for (int top = 0, bottom = box.Height() - 1; top < bottom; ++top, --bottom) {
        std::swap_ranges(first + top * stride, first + top * stride + rowBytes,
                         first + bottom * stride);
    }
}

}  // namespace platform
