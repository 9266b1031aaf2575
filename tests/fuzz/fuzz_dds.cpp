// Fuzz target: A DDS picture (skins, the lobby cube).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/render/DdsImage.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::DdsImage image;
    std::string error;
    platform::ReadDds(std::vector<std::uint8_t>(data, data + size), &image, &error);
    return 0;
}
