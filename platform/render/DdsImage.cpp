#include "platform/render/DdsImage.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace platform {
namespace {

constexpr std::uint32_t kMagic = 0x20534444;  // "DDS "
constexpr std::uint32_t kHeaderSize = 124;
constexpr std::uint32_t kPixelFormatSize = 32;
constexpr std::uint32_t kFlagMipMapCount = 0x20000;
constexpr std::uint32_t kPixelFormatRgb = 0x40;
constexpr std::uint32_t kPixelFormatFourCc = 0x4;
constexpr std::uint32_t kCaps2CubeMap = 0x200;
constexpr std::uint32_t kCaps2AllFaces = 0xFC00;

std::uint32_t ReadU32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool Fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

}  // namespace

bool ReadDds(const std::vector<std::uint8_t>& bytes, DdsImage* image, std::string* error) {
    if (bytes.size() < 4 + kHeaderSize) return Fail(error, "DDS file too short");
    const std::uint8_t* header = bytes.data() + 4;
    if (ReadU32(bytes.data()) != kMagic) return Fail(error, "not a DDS file");
    if (ReadU32(header) != kHeaderSize || ReadU32(header + 72) != kPixelFormatSize) {
        return Fail(error, "DDS header of unknown size");
    }
    const std::uint32_t flags = ReadU32(header + 4);
    const std::uint32_t height = ReadU32(header + 8);
    const std::uint32_t width = ReadU32(header + 12);
    const std::uint32_t mipCount = (flags & kFlagMipMapCount) ? ReadU32(header + 24) : 1;
    const std::uint8_t* format = header + 72;
    const std::uint32_t formatFlags = ReadU32(format + 4);
    const std::uint32_t bitCount = ReadU32(format + 12);
    const std::uint32_t redMask = ReadU32(format + 16);
    const std::uint32_t greenMask = ReadU32(format + 20);
    const std::uint32_t blueMask = ReadU32(format + 24);
    const std::uint32_t caps2 = ReadU32(header + 108);
    if ((formatFlags & kPixelFormatFourCc) || !(formatFlags & kPixelFormatRgb) || bitCount != 32 ||
        redMask != 0x00FF0000 || greenMask != 0x0000FF00 || blueMask != 0x000000FF) {
        return Fail(error, "DDS pixel format is not 32-bit A8R8G8B8 or X8R8G8B8");
    }
    if (width == 0 || height == 0 || width > 16384 || height > 16384) {
        return Fail(error, "DDS picture size out of range");
    }
    const bool cube = (caps2 & kCaps2CubeMap) != 0;
    if (cube && ((caps2 & kCaps2AllFaces) != kCaps2AllFaces || width != height)) {
        return Fail(error, "DDS cube map without all six square faces");
    }
    const int faceCount = cube ? 6 : 1;
    // Bytes of one face's chain of levels.
    std::size_t chainBytes = 0;
    for (std::uint32_t level = 0, w = width, h = height; level < std::max(1u, mipCount);
         ++level, w = std::max(1u, w / 2), h = std::max(1u, h / 2)) {
        chainBytes += static_cast<std::size_t>(w) * h * 4;
    }
    const std::size_t levelBytes = static_cast<std::size_t>(width) * height * 4;
    if (bytes.size() < 4 + kHeaderSize + chainBytes * faceCount) {
        return Fail(error, "DDS file is cut short");
    }
    image->width = static_cast<int>(width);
    image->height = static_cast<int>(height);
    image->isCubeMap = cube;
    image->faces.assign(faceCount, {});
    for (int face = 0; face < faceCount; ++face) {
        const std::uint8_t* start = bytes.data() + 4 + kHeaderSize + chainBytes * face;
        image->faces[face].assign(start, start + levelBytes);
    }
    return true;
}

bool ReadDdsFile(const std::string& path, DdsImage* image, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail(error, "cannot open " + path);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    return ReadDds(bytes, image, error);
}

}  // namespace platform
