// Fuzz target: The check of a path another process hands over.
#include <cstddef>
#include <cstdint>

#include "platform/desktop/FileHandover.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string problem;
    platform::ValidateReceivedPath(std::string(reinterpret_cast<const char*>(data), size),
                                   &problem);
    return 0;
}
