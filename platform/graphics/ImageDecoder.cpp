/*
 * Hands PNG pictures out through opaque handles: a file is decoded to a pixbuf and copied into a
 * Surface that the picture owns. The decoder handle carries no state and is only checked for null.
 * The pointers ImgGetHandle gives are borrowed and end with the picture.
 */
#include "platform/graphics/ImageDecoder.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string>

#include "platform/graphics/PngFile.h"
#include "platform/system/LogSink.h"

namespace platform {

struct ImgDecoder {};

struct ImgPicture {
    std::unique_ptr<Surface> surface;
};

namespace {

// Copies a decoded pixbuf (RGB or RGBA, 8 bits per sample) into straight-alpha BGRA.
std::unique_ptr<Surface> ToSurface(GdkPixbuf* pixbuf) {
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const bool hasAlpha = gdk_pixbuf_get_has_alpha(pixbuf);
    // The loop below reads in[3] only for pictures with alpha, so RGB needs at least 3 channels
    // and RGBA 4.
    if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || channels < (hasAlpha ? 4 : 3)) {
        return nullptr;
    }
    std::unique_ptr<Surface> surface = Surface::Create(width, height);
    if (!surface) return nullptr;
    const int sourceStride = gdk_pixbuf_get_rowstride(pixbuf);
    const guint8* source = gdk_pixbuf_read_pixels(pixbuf);
    for (int y = 0; y < height; ++y) {
        // Source rows may be padded, so each one is found by the row stride: 3 RGB pixels are 9
        // bytes but may occupy 12.
        const guint8* in = source + static_cast<std::ptrdiff_t>(y) * sourceStride;
        std::uint8_t* out = surface->Row(y);
        for (int x = 0; x < width; ++x, in += channels, out += 4) {
            // Red and blue change places: RGB 10, 20, 30 becomes the bytes 30, 20, 10, 255.
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = hasAlpha ? in[3] : 0xFF;
        }
    }
    surface->MarkDirty();
    return surface;
}

}  // namespace

bool ImgNewDecoder(ImgDecoder** decoder) {
    if (decoder == nullptr) return false;
    *decoder = new ImgDecoder;
    return true;
}

bool ImgNewDIBFromFile(ImgDecoder* decoder, const char* path, ImgPicture** picture) {
    if (picture == nullptr) return false;
    *picture = nullptr;
    if (decoder == nullptr || path == nullptr) return false;
    std::string refusal;
    GdkPixbuf* pixbuf = ReadPngFile(path, &refusal);
    if (pixbuf == nullptr) {
        platform::Log("Cannot decode picture, " + refusal);
        return false;
    }
    std::unique_ptr<Surface> surface = ToSurface(pixbuf);
    // The surface holds its own copy of the pixels, so the pixbuf is released here for both
    // outcomes.
    g_object_unref(pixbuf);
    if (!surface) {
        platform::Log(std::string("Unsupported picture layout: ") + path);
        return false;
    }
    *picture = new ImgPicture{std::move(surface)};
    return true;
}

bool ImgGetHandle(ImgPicture* picture, Surface** bitmap, std::uint8_t** pixels) {
    if (picture == nullptr) return false;
    if (bitmap) *bitmap = picture->surface.get();
    if (pixels) *pixels = picture->surface->Pixels();
    return true;
}

void ImgDeleteDIBSection(ImgPicture* picture) { delete picture; }

void ImgDeleteDecoder(ImgDecoder* decoder) { delete decoder; }

}  // namespace platform
