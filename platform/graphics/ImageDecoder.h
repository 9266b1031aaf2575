#pragma once
// The picture decoder: reads PNG files, the game's picture format (PngFile.h), into 32-bit
// surfaces. Any other file, whatever its name, is refused.
//
// Every picture decodes to 32 bits per pixel, blue-green-red-alpha, straight (not
// premultiplied) alpha; pictures without alpha get alpha 255. Rows are top-down without gaps
// (see Surface.h). A file that cannot be decoded, or is larger than kMaxPictureSide pixels on
// a side (PictureSize.h), yields no picture. Safe for untrusted files.
#include <cstdint>

#include "platform/graphics/Surface.h"

namespace platform {

struct ImgDecoder;
struct ImgPicture;

// The decoder handle; one per process is enough. False only when out is null.
bool ImgNewDecoder(ImgDecoder** decoder);
// path: narrow file path (UTF-8). On failure *picture is null, false is returned and a line
// is written to the debug log.
bool ImgNewDIBFromFile(ImgDecoder* decoder, const char* path, ImgPicture** picture);
// The picture's bitmap and the address of its first pixel (writable). Either may be null.
bool ImgGetHandle(ImgPicture* picture, Surface** bitmap, std::uint8_t** pixels);
// Releases the picture and its bitmap. Null is ignored.
void ImgDeleteDIBSection(ImgPicture* picture);
void ImgDeleteDecoder(ImgDecoder* decoder);

}  // namespace platform
