/*
 * Decodes uncompressed 32-bit DDS pictures, either from bytes in memory or straight from a file.
 * Both readers let ReadLayout check the header and work out the sizes, compare the length with
 * those sizes, and only then let StartImage allocate the faces and fill them. The image is
 * untouched until the header and length checks have passed. Faces are found by stepping over whole
 * level chains, because the smaller levels of one face lie before level 0 of the next.
 */
#include "platform/render/DdsImage.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <fstream>

#include "platform/graphics/PictureSize.h"

namespace platform {
namespace {

constexpr std::uint32_t kMagic = 0x20534444;  // "DDS "
constexpr std::uint32_t kHeaderSize = 124;
constexpr std::uint32_t kPixelFormatSize = 32;
constexpr std::uint32_t kFlagMipMapCount = 0x20000;
constexpr std::uint32_t kPixelFormatRgb = 0x40;
constexpr std::uint32_t kPixelFormatFourCc = 0x4;
constexpr std::uint32_t kCaps2CubeMap = 0x200;
// The six face bits together, 0x400 up to 0x8000.
constexpr std::uint32_t kCaps2AllFaces = 0xFC00;

// Builds the little-endian value byte by byte, so host byte order and alignment do not matter. The
// bytes 44 44 53 20 give 0x20534444. The top byte is widened first so that its high bit does not
// land in the sign of an int.
std::uint32_t ReadU32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Returns false so that a caller can store the message and leave in one statement. A null error
// drops the message.
bool Fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

// Sizes are in bytes. A 4 x 4 cube map with three levels has 64 in levelBytes, 64 + 16 + 4 = 84 in
// chainBytes and 128 + 6 * 84 = 632 in FileBytes.
struct DdsLayout {
    std::uint32_t width = 0, height = 0;
    bool cube = false;
    int faceCount = 1;
    std::size_t chainBytes = 0;  // one face's chain of levels
    std::size_t levelBytes = 0;  // level 0 of one face
    std::size_t FileBytes() const { return 4 + kHeaderSize + chainBytes * faceCount; }
};

// Reads the magic and the header (the first 4 + kHeaderSize bytes).
bool ReadLayout(const std::uint8_t* bytes, DdsLayout* layout, std::string* error) {
    // The offsets below count from after the four magic bytes.
    const std::uint8_t* header = bytes + 4;
    if (ReadU32(bytes) != kMagic) return Fail(error, "not a DDS file");
    if (ReadU32(header) != kHeaderSize || ReadU32(header + 72) != kPixelFormatSize) {
        return Fail(error, "DDS header of unknown size");
    }
    const std::uint32_t flags = ReadU32(header + 4);
    const std::uint32_t height = ReadU32(header + 8);
    const std::uint32_t width = ReadU32(header + 12);
    // Without the flag the count field is not read and one level is assumed.
    const std::uint32_t mipCount = (flags & kFlagMipMapCount) ? ReadU32(header + 24) : 1;
    const std::uint8_t* format = header + 72;
    const std::uint32_t formatFlags = ReadU32(format + 4);
    const std::uint32_t bitCount = ReadU32(format + 12);
    const std::uint32_t redMask = ReadU32(format + 16);
    const std::uint32_t greenMask = ReadU32(format + 20);
    const std::uint32_t blueMask = ReadU32(format + 24);
    const std::uint32_t caps2 = ReadU32(header + 108);
    // With these masks the file already holds blue, green, red and then the fourth byte, the order
    // DdsImage promises, so pixels are copied unchanged. The alpha mask is not looked at, which
    // lets both formats pass.
    if ((formatFlags & kPixelFormatFourCc) || !(formatFlags & kPixelFormatRgb) || bitCount != 32 ||
        redMask != 0x00FF0000 || greenMask != 0x0000FF00 || blueMask != 0x000000FF) {
        return Fail(error, "DDS pixel format is not 32-bit A8R8G8B8 or X8R8G8B8");
    }
    constexpr auto kMaxSide = static_cast<std::uint32_t>(kMaxPictureSide);
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) {
        return Fail(error, "DDS picture size out of range");
    }
    // A chain never has more levels than halving the longer side down to 1 gives.
    if (mipCount > std::bit_width(std::max(width, height))) {
        // For a longer side of 256 bit_width gives 9, the levels 256 down to 1, so a count of 10
        // is refused. This also bounds the loop below.
        return Fail(error, "DDS file with more levels than its size allows");
    }
    const bool cube = (caps2 & kCaps2CubeMap) != 0;
    if (cube && ((caps2 & kCaps2AllFaces) != kCaps2AllFaces || width != height)) {
        return Fail(error, "DDS cube map without all six square faces");
    }
    layout->width = width;
    layout->height = height;
    layout->cube = cube;
    layout->faceCount = cube ? 6 : 1;
    layout->chainBytes = 0;
    // A side stops halving at 1: a 4 x 1 picture with three levels takes 16 + 8 + 4 = 28 bytes. A
    // flagged count of 0 is treated as one level.
    for (std::uint32_t level = 0, w = width, h = height; level < std::max(1u, mipCount);
         ++level, w = std::max(1u, w / 2), h = std::max(1u, h / 2)) {
        layout->chainBytes += static_cast<std::size_t>(w) * h * 4;
    }
    layout->levelBytes = static_cast<std::size_t>(width) * height * 4;
    return true;
}

void StartImage(const DdsLayout& layout, DdsImage* image) {
    image->width = static_cast<int>(layout.width);
    image->height = static_cast<int>(layout.height);
    image->isCubeMap = layout.cube;
    // Replaces any faces left from an earlier use of the image.
    image->faces.assign(layout.faceCount, {});
    for (auto& face : image->faces) face.resize(layout.levelBytes);
}

}  // namespace

bool ReadDds(const std::vector<std::uint8_t>& bytes, DdsImage* image, std::string* error) {
    // ReadLayout reads the fixed header without knowing the length, so this check has to come
    // first.
    if (bytes.size() < 4 + kHeaderSize) return Fail(error, "DDS file too short");
    DdsLayout layout;
    if (!ReadLayout(bytes.data(), &layout, error)) return false;
    // The skipped levels must be present too, while extra bytes at the end are accepted.
    if (bytes.size() < layout.FileBytes()) return Fail(error, "DDS file is cut short");
    StartImage(layout, image);
    for (int face = 0; face < layout.faceCount; ++face) {
        // In the 4 x 4 cube map with three levels, face 2 starts at 128 + 2 * 84 = 296.
        const std::uint8_t* start = bytes.data() + 4 + kHeaderSize + layout.chainBytes * face;
        std::copy(start, start + layout.levelBytes, image->faces[face].begin());
    }
    return true;
}

// Reads the header, then level 0 of each face straight from the file: memory stays at the
// size of the picture, whatever the file's length.
bool ReadDdsFile(const std::string& path, DdsImage* image, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail(error, "cannot open " + path);
    std::array<std::uint8_t, 4 + kHeaderSize> header{};
    if (!in.read(reinterpret_cast<char*>(header.data()), header.size())) {
        return Fail(error, "DDS file too short");
    }
    DdsLayout layout;
    if (!ReadLayout(header.data(), &layout, error)) return false;
    // The position at the end is the file's length. The stream is tested first because tellg gives
    // -1 after a failure.
    in.seekg(0, std::ios::end);
    if (!in || static_cast<std::size_t>(in.tellg()) < layout.FileBytes()) {
        return Fail(error, "DDS file is cut short");
    }
    StartImage(layout, image);
    for (int face = 0; face < layout.faceCount; ++face) {
        in.seekg(static_cast<std::streamoff>(4 + kHeaderSize + layout.chainBytes * face));
        if (!in.read(reinterpret_cast<char*>(image->faces[face].data()),
                     static_cast<std::streamsize>(layout.levelBytes))) {
            // A read that fails this late leaves the image sized but only partly filled.
            return Fail(error, "DDS file is cut short");
        }
    }
    return true;
}

}  // namespace platform
