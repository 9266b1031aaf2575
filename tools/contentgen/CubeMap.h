// The renderer's environment: an uncompressed A8R8G8B8 cube map in a DDS file (six faces,
// one level each) showing a soft studio: a bright softbox above, a warm floor, a cool rim.
#pragma once

#include <cstdint>
#include <vector>

namespace contentgen {

std::vector<std::uint8_t> StudioCubeMapDds(int faceSize);

}  // namespace contentgen
