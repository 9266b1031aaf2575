// Fuzz target: The interface's collision file.
#include <cstddef>
#include <cstdint>

#include "interface/CollisionFile.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ReadCollisionFile(fuzz::WriteInput(data, size, "MainCollision.xml"));
    return 0;
}
