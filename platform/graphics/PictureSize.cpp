/*
 * Tells PNG from DDS and finds the picture's sides from at most the first 24 bytes of a file. The
 * signature picks the format, and the format picks the offsets and the byte order. PictureFileFits
 * applies the size limit to that result, so a picture can be refused before it is decoded.
 */
#include "platform/graphics/PictureSize.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>

namespace platform {
namespace {

constexpr unsigned char kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Signature, then the first chunk: length, "IHDR", width and height big-endian.
constexpr std::size_t kPngHeaderBytes = 24;
// "DDS ", then the header: size, flags, height, width (little-endian).
constexpr std::size_t kDdsHeaderBytes = 20;

// Each byte is widened before the shift, because a plain int shifted by 24 could reach the sign
// bit. Bytes 00 00 10 00 give 4096.
std::uint32_t BigEndian32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
           std::uint32_t(p[3]);
}

// Here 4096 is stored as 00 10 00 00.
std::uint32_t LittleEndian32(const unsigned char* p) {
    return std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 |
           std::uint32_t(p[0]);
}

// The file's first bytes; fewer when it is shorter.
std::size_t ReadHead(const std::string& path, std::array<unsigned char, kPngHeaderBytes>* head) {
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened counts as 0 bytes and so ends up as kUnknown, like an empty
    // one.
    if (!file) return 0;
    file.read(reinterpret_cast<char*>(head->data()), head->size());
    // A short file puts the stream in a failed state, but gcount still tells how many bytes
    // arrived.
    return static_cast<std::size_t>(file.gcount());
}

PictureFormat FormatOf(const unsigned char* head, std::size_t size) {
    if (size >= sizeof kPngSignature && std::memcmp(head, kPngSignature, sizeof kPngSignature) == 0)
        return PictureFormat::kPng;
    if (size >= 4 && std::memcmp(head, "DDS ", 4) == 0) return PictureFormat::kDds;
    return PictureFormat::kUnknown;
}

}  // namespace

PictureFormat PictureFileFormat(const std::string& path) {
    std::array<unsigned char, kPngHeaderBytes> head{};
    const std::size_t size = ReadHead(path, &head);
    return FormatOf(head.data(), size);
}

bool ReadPictureSize(const std::string& path, int* width, int* height, std::string* error) {
    std::array<unsigned char, kPngHeaderBytes> head{};
    const std::size_t size = ReadHead(path, &head);
    std::uint32_t w = 0, h = 0;
    switch (FormatOf(head.data(), size)) {
        case PictureFormat::kPng:
            // Bytes 8 to 11 hold the chunk length and 12 to 15 its type, so the sides follow at 16
            // and 20.
            if (size < kPngHeaderBytes || std::memcmp(head.data() + 12, "IHDR", 4) != 0) {
                if (error) *error = "PNG without its header: " + path;
                return false;
            }
            w = BigEndian32(head.data() + 16);
            h = BigEndian32(head.data() + 20);
            break;
        case PictureFormat::kDds:
            if (size < kDdsHeaderBytes) {
                if (error) *error = "DDS without its header: " + path;
                return false;
            }
            // The magic, size and flags take 12 bytes; height then comes before width, the reverse
            // of PNG.
            h = LittleEndian32(head.data() + 12);
            w = LittleEndian32(head.data() + 16);
            break;
        case PictureFormat::kUnknown:
            if (error) *error = "not a PNG or DDS picture: " + path;
            return false;
    }
    // Sides are held as int: anything beyond is reported as beyond the limit.
    constexpr std::uint32_t kHeld = 1u << 30;
    *width = static_cast<int>(w < kHeld ? w : kHeld);
    *height = static_cast<int>(h < kHeld ? h : kHeld);
    return true;
}

bool PictureFileFits(const std::string& path, std::string* error) {
    int width = 0, height = 0;
    if (!ReadPictureSize(path, &width, &height, error)) return false;
    // Zero sides pass ReadPictureSize and are refused here. A declared side of 3000000000 arrives
    // as 1073741824, still beyond the limit.
    if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide) {
        if (error) {
            *error = "picture of " + std::to_string(width) + "x" + std::to_string(height) +
                     " beyond " + std::to_string(kMaxPictureSide) + " a side: " + path;
        }
        return false;
    }
    return true;
}

}  // namespace platform
