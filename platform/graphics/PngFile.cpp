/*
 * Checks a file's signature and declared sides, then streams it in 64 KiB blocks through a
 * GdkPixbufLoader bound to PNG. A step that fails ends in null with a reason; success returns a
 * reference the caller owns.
 */
#include "platform/graphics/PngFile.h"

#include <fstream>
#include <vector>

#include "platform/graphics/PictureSize.h"

namespace platform {
namespace {

// A PNG of the largest size, stored without any compression, stays below this.
constexpr std::streamoff kMaxPngFileBytes =
    std::streamoff(kMaxPictureSide) * kMaxPictureSide * 4 + (16 << 20);

}  // namespace

GdkPixbuf* ReadPngFile(const std::string& path, std::string* error) {
    const auto fail = [error](const std::string& why) -> GdkPixbuf* {
        if (error) *error = why;
        return nullptr;
    };
    if (PictureFileFormat(path) != PictureFormat::kPng) return fail("not a PNG picture: " + path);
    // PictureFileFits has already filled *error, so this return bypasses fail, which would
    // overwrite the reason.
    if (!PictureFileFits(path, error)) return nullptr;
    // Opening at the end makes tellg give the file's size; the seek below goes back for reading.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) return fail("cannot read " + path);
    const std::streamoff size = file.tellg();
    if (size < 0 || size > kMaxPngFileBytes) return fail("PNG file too large: " + path);
    file.seekg(0);

    GError* gerror = nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", &gerror);
    bool fed = loader != nullptr;
    std::vector<char> block(64 << 10);
    // The last, partial block fails the stream but has a gcount above 0, so it is still written;
    // the next read gives 0 and ends the loop.
    while (fed &&
           file.read(block.data(), static_cast<std::streamsize>(block.size())).gcount() > 0) {
        fed = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(block.data()),
                                      static_cast<gsize>(file.gcount()), &gerror);
    }
    GdkPixbuf* pixbuf = nullptr;
    if (fed && gdk_pixbuf_loader_close(loader, &gerror)) {
        pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
        // The loader owns the pixbuf, and releasing the loader would take it along without this
        // extra reference.
        if (pixbuf != nullptr) g_object_ref(pixbuf);
    } else if (loader != nullptr) {
        // Closing releases what the loader holds; its error adds nothing to the first one.
        gdk_pixbuf_loader_close(loader, nullptr);
    }
    if (loader != nullptr) g_object_unref(loader);
    if (pixbuf == nullptr) {
        const std::string why = gerror != nullptr ? gerror->message : "no picture decoded";
        if (gerror != nullptr) g_error_free(gerror);
        return fail("cannot decode " + path + " (" + why + ")");
    }
    if (gerror != nullptr) g_error_free(gerror);
    return pixbuf;
}

}  // namespace platform
