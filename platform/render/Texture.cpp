/*
 * Turns picture files into OpenGL textures in two steps: the file is decoded into BGRA rows in
 * memory, then uploaded as a single level. ReadTexturePicture is the first step alone and makes no
 * OpenGL call, while the FromFile methods do both and stop before touching the device when
 * decoding fails. A texture object owns one OpenGL name and deletes it when the last shared
 * pointer goes. Uploading leaves the new texture bound to its target.
 */
#include "platform/render/Texture.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "platform/graphics/PictureSize.h"
#include "platform/graphics/PngFile.h"
#include "platform/render/DdsImage.h"
#include "platform/render/GlApi.h"

namespace platform {
namespace {

// Straight-alpha RGBA or RGB rows of the image library into BGRA.
bool ReadPicture(const std::string& path, int* width, int* height, std::vector<std::uint8_t>* bgra,
                 std::string* error) {
    // The pixbuf is owned here from now on and has to be unreferenced once its pixels are copied.
    GdkPixbuf* pixbuf = ReadPngFile(path, error);
    if (!pixbuf) return false;
    *width = gdk_pixbuf_get_width(pixbuf);
    *height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    // Rows may be padded, so the step from row to row is the stride and not width * channels.
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    bgra->resize(static_cast<std::size_t>(*width) * *height * 4);
    for (int y = 0; y < *height; ++y) {
        for (int x = 0; x < *width; ++x) {
            const guchar* from = pixels + y * stride + x * channels;
            std::uint8_t* to = bgra->data() + (static_cast<std::size_t>(y) * *width + x) * 4;
            // Red and blue change places: source bytes 10, 20, 30 become 30, 20, 10.
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
            // A picture without an alpha channel becomes fully opaque.
            to[3] = channels == 4 ? from[3] : 255;
        }
    }
    g_object_unref(pixbuf);
    return true;
}

// The default minifying filter wants mipmaps, and with level 0 alone the texture would be
// incomplete; linear filtering does without them. Repeating lets coordinates outside 0 to 1 tile
// the picture.
void SetSampling(GLenum target) {
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

}  // namespace

std::shared_ptr<Texture> Texture::FromPixels(int width, int height,
                                             const std::vector<std::uint8_t>& bgra) {
    std::shared_ptr<Texture> texture(new Texture);
    glGenTextures(1, &texture->id_);
    glBindTexture(GL_TEXTURE_2D, texture->id_);
    SetSampling(GL_TEXTURE_2D);
    // A BGRA row is a multiple of 4 bytes long, so this alignment expects no padding between rows.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Row 0 of the picture is its top; texture coordinate v = 0 is the top as well.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 bgra.data());
    return texture;
}

bool ReadTexturePicture(const std::string& path, int* width, int* height,
                        std::vector<std::uint8_t>* bgra, std::string* error) {
    // The file's first bytes decide, not its name.
    if (PictureFileFormat(path) != PictureFormat::kDds)
        return ReadPicture(path, width, height, bgra, error);
    DdsImage image;
    if (!ReadDdsFile(path, &image, error)) return false;
    // A cube map has six faces, and taking the first would quietly show a wrong picture, so it is
    // refused.
    if (image.isCubeMap) {
        if (error) *error = path + " is a cube map, not a plain texture";
        return false;
    }
    *width = image.width;
    *height = image.height;
    *bgra = std::move(image.faces[0]);
    return true;
}

std::shared_ptr<Texture> Texture::FromFile(const std::string& path, std::string* error) {
    int width = 0, height = 0;
    std::vector<std::uint8_t> bgra;
    if (!ReadTexturePicture(path, &width, &height, &bgra, error)) return nullptr;
    return FromPixels(width, height, bgra);
}

Texture::~Texture() { glDeleteTextures(1, &id_); }

std::shared_ptr<CubeTexture> CubeTexture::FromFile(const std::string& path, std::string* error) {
    DdsImage image;
    if (!ReadDdsFile(path, &image, error)) return nullptr;
    if (!image.isCubeMap) {
        if (error) *error = path + " is not a cube map";
        return nullptr;
    }
    std::shared_ptr<CubeTexture> texture(new CubeTexture);
    glGenTextures(1, &texture->id_);
    glBindTexture(GL_TEXTURE_CUBE_MAP, texture->id_);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Clamping keeps linear filtering at a face's border from mixing in texels of the opposite
    // border.
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // The six face targets have consecutive values in the order +X, -X, +Y, -Y, +Z, -Z, so
    // image.faces must be in that order.
    for (int face = 0; face < 6; ++face) {
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA8, image.width, image.height,
                     0, GL_BGRA, GL_UNSIGNED_BYTE, image.faces[face].data());
    }
    return texture;
}

CubeTexture::~CubeTexture() { glDeleteTextures(1, &id_); }

}  // namespace platform
