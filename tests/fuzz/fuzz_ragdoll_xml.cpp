// Fuzz target: a character's "Ragdoll.xml", read into the physics bodies and joints of Pip.
#include <cstddef>
#include <cstdint>

#include "characters/Character.h"
#include "characters/Ragdoll.h"
#include "engine/StringHelpers.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/PhysicsBlocks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Every input makes a physics world; none is stepped, so no contact is ever made in the
    // pools that are kept.
    static const bool blocksKept = [] {
        fuzz::KeepLargePhysicsBlocks();
        return true;
    }();
    (void)blocksKept;
    const std::string path = fuzz::WriteInput(data, size, "Ragdoll.xml");
    Ragdoll ragdoll(&fuzz::Pip(), NarrowToWide(path));
    return 0;
}
