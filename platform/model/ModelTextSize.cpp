#include "platform/model/ModelTextSize.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace platform {

namespace {

constexpr std::size_t kHeaderBytes = 16;
// After the header: four bytes of total size and two of the first block's inflated size.
constexpr std::size_t kCompressedPreludeBytes = 6;
constexpr unsigned kBlockMagic = 0x4B43;  // "CK"

unsigned ReadU16(const unsigned char* bytes) { return bytes[0] | (unsigned(bytes[1]) << 8); }

}  // namespace

std::optional<std::uint64_t> ModelTextBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) return std::nullopt;
    const std::streamoff size = file.tellg();
    if (size < 0) return std::nullopt;
    const auto fileBytes = static_cast<std::uint64_t>(size);
    char header[kHeaderBytes] = {};
    file.seekg(0);
    if (!file.read(header, kHeaderBytes)) return fileBytes;
    const bool compressed =
        std::memcmp(header, "xof ", 4) == 0 &&
        (std::memcmp(header + 8, "tzip", 4) == 0 || std::memcmp(header + 8, "bzip", 4) == 0);
    if (!compressed) return fileBytes;
    // The reader walks the same headers: a block starts with the length of its data and the
    // magic; it stops at the first place with fewer than four bytes left.
    std::uint64_t blocks = 0;
    std::uint64_t at = kHeaderBytes + kCompressedPreludeBytes;
    while (at + 4 <= fileBytes) {
        unsigned char block[4] = {};
        file.seekg(static_cast<std::streamoff>(at));
        if (!file.read(reinterpret_cast<char*>(block), 4)) return fileBytes;
        const unsigned length = ReadU16(block);
        if (length >= kModelBlockBytes || ReadU16(block + 2) != kBlockMagic) return fileBytes;
        ++blocks;
        at += 4 + length;
    }
    return std::max(fileBytes, blocks * kModelBlockBytes + 1);
}

}  // namespace platform
