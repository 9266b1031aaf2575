// Fuzz target: a skin's picture file (PNG or DDS, told apart by its first bytes) read into
// texture pixels, as the game reads a skin of a pack before it makes the texture.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/render/Texture.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    int width = 0, height = 0;
    std::vector<std::uint8_t> bgra;
    std::string error;
    platform::ReadTexturePicture(fuzz::WriteInput(data, size, "skin.png"), &width, &height, &bgra,
                                 &error);
    return 0;
}
