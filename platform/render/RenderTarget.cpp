/*
 * Keeps a colour and a depth texture attached to one framebuffer, clears them whole or by box, and
 * copies their pixels into memory. Boxes count rows from the top and OpenGL from the bottom, so a
 * box starts at height_ - box.bottom on the device. Create finds out once which way ClearBox can
 * work. Clear, and ClearBox when it goes through Clear, act on the framebuffer bound at the time,
 * so Bind has to come first; the texture clear and the read-back name their own objects.
 */
#include "platform/render/RenderTarget.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/render/GlApi.h"

namespace platform {
namespace {

// Clearing a part of a texture (OpenGL 4.4, or the extension before it) fills the box in
// memory; a scissored clear instead runs the fragment stage over every pixel of the box.
bool CanClearTextureBoxes() {
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    if (major > 4 || (major == 4 && minor >= 4)) return true;
    GLint extensions = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
    // A core profile gives the extension names only one by one, not as a single string.
    for (GLint i = 0; i < extensions; ++i) {
        const auto* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
        if (name && std::string_view(name) == "GL_ARB_clear_texture") return true;
    }
    return false;
}

unsigned MakeTexture(GLint internalFormat, GLenum format, GLenum type, int width, int height) {
    GLint bound = 0;  // left as it was for whoever draws with it
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    unsigned texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The null pointer reserves storage without filling it; the contents are undefined until the
    // first clear.
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, type, nullptr);
    // With level 0 as the last one the texture is complete without mipmaps.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, GLuint(bound));
    return texture;
}

}  // namespace

// The empty cases must go first: {0,0,0,0} joined by min and max with {5,5,8,8} would give
// {0,0,8,8}, stretched to the corner, instead of {5,5,8,8}.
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
    target->clearsTextureBoxes_ = CanClearTextureBoxes();
    glGenFramebuffers(1, &target->framebuffer_);
    target->color_ = MakeTexture(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, width, height);
    target->depth_ =
        MakeTexture(GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, target->framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target->color_, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, target->depth_, 0);
    // Returning here destroys target, whose destructor deletes the framebuffer and both textures.
    // On success the new framebuffer stays bound.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return nullptr;
    return target;
}

RenderTarget::~RenderTarget() {
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteTextures(1, &color_);
    glDeleteTextures(1, &depth_);
}

void RenderTarget::Bind() {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, width_, height_);
}

void RenderTarget::Clear(std::uint32_t colorBgra, float depth) {
    // Blue is the lowest byte: 0xFF204060 gives red 0x20, green 0x40, blue 0x60 and alpha 0xFF.
    glClearColor(((colorBgra >> 16) & 0xFF) / 255.0f, ((colorBgra >> 8) & 0xFF) / 255.0f,
                 (colorBgra & 0xFF) / 255.0f, ((colorBgra >> 24) & 0xFF) / 255.0f);
    glClearDepth(depth);
    // glClear obeys the depth mask, so a mask left off by earlier drawing would keep the old
    // depths. It obeys the scissor test too, which is how ClearBox limits it.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void RenderTarget::ClearBox(const PixelBox& box, std::uint32_t colorBgra, float depth) {
    if (box.Empty()) return;
    // OpenGL counts rows from the bottom.
    if (clearsTextureBoxes_) {
        const std::uint8_t rgba[4] = {std::uint8_t(colorBgra >> 16), std::uint8_t(colorBgra >> 8),
                                      std::uint8_t(colorBgra), std::uint8_t(colorBgra >> 24)};
        // In a target 100 rows high, a box from top 10 to bottom 30 starts at device row 70 and
        // covers rows 70 to 89.
        glClearTexSubImage(color_, 0, box.left, height_ - box.bottom, 0, box.Width(), box.Height(),
                           1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        glClearTexSubImage(depth_, 0, box.left, height_ - box.bottom, 0, box.Width(), box.Height(),
                           1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        return;
    }
    glScissor(box.left, height_ - box.bottom, box.Width(), box.Height());
    glEnable(GL_SCISSOR_TEST);
    Clear(colorBgra, depth);
    // The test ends switched off whatever it was before, so that later clears and draws reach the
    // whole target.
    glDisable(GL_SCISSOR_TEST);
}

void RenderTarget::ReadBack(std::vector<std::uint8_t>* pixels) {
    pixels->resize(static_cast<std::size_t>(width_) * 4 * height_);
    ReadBackBox({0, 0, width_, height_}, pixels);
}

void RenderTarget::ReadBackBox(const PixelBox& box, std::vector<std::uint8_t>* pixels) {
    const std::size_t stride = static_cast<std::size_t>(width_) * 4;
    // A picture too small for the whole target is left as it is, since the rows below are placed
    // by the target's full stride.
    if (box.Empty() || pixels->size() < stride * height_) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // The row length makes OpenGL step a whole picture row after each box row, so the bytes left
    // and right of the box are not written.
    glPixelStorei(GL_PACK_ROW_LENGTH, width_);
    // The box's rows arrive bottom row first, in the picture rows the box covers.
    std::uint8_t* first = pixels->data() + box.top * stride + box.left * 4;
    glReadPixels(box.left, height_ - box.bottom, box.Width(), box.Height(), GL_BGRA,
                 GL_UNSIGNED_BYTE, first);
    // Pack settings belong to the context; 0 means again that rows are as long as the area read.
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    const std::size_t rowBytes = static_cast<std::size_t>(box.Width()) * 4;
    // Turns the box over in place, swapping only its own columns. With 5 rows, 0 swaps with 4 and
    // 1 with 3, and row 2 stays.
    for (int top = 0, bottom = box.Height() - 1; top < bottom; ++top, --bottom) {
        std::swap_ranges(first + top * stride, first + top * stride + rowBytes,
                         first + bottom * stride);
    }
}

}  // namespace platform
