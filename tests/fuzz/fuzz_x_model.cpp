// Fuzz target: A model file (".x"): frames, meshes, skin and animation, as the character loads it.
#include <cstddef>
#include <cstdint>

#include "characters/AnimatedMesh.h"
#include "engine/StringHelpers.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    AnimatedMesh mesh;
    mesh.LoadMeshHierarchy(NarrowToWide(fuzz::WriteInput(data, size, "model.x")));
    return 0;
}
