// Fuzz target: a character's "Ragdoll.xml", read into the physics bodies and joints of Pip.
#include <cstddef>
#include <cstdint>

#include "characters/Character.h"
#include "characters/Ragdoll.h"
#include "engine/StringHelpers.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::WriteInput(data, size, "Ragdoll.xml");
    Ragdoll ragdoll(&fuzz::Pip(), NarrowToWide(path));
    return 0;
}
