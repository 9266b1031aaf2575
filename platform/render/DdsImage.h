#pragma once
// Reader of the DDS pictures the content uses: uncompressed 32-bit A8R8G8B8 or X8R8G8B8, a
// plain texture or a cube map with all six faces, level 0 of each face (further levels are
// skipped). Anything else, sides beyond kMaxPictureSide and level counts beyond what the
// size allows (PictureSize.h) are refused with a message.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct DdsImage {
    int width = 0;
    int height = 0;
    bool isCubeMap = false;
    // One entry per face (cube order +X, -X, +Y, -Y, +Z, -Z), BGRA top row first.
    std::vector<std::vector<std::uint8_t>> faces;
};

bool ReadDds(const std::vector<std::uint8_t>& bytes, DdsImage* image, std::string* error);
bool ReadDdsFile(const std::string& path, DdsImage* image, std::string* error);

}  // namespace platform
