// Fuzz target: An animation imported from a model file into the character (emos do this).
#include <cstddef>
#include <cstdint>

#include "characters/AnimatedMesh.h"
#include "characters/Character.h"
#include "engine/StringHelpers.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    AnimatedMesh& mesh = *fuzz::Pip().mesh;
    mesh.ImportAnimationSets(NarrowToWide(fuzz::WriteInput(data, size, "emo.x")));
    mesh.ResetAnimations();
    return 0;
}
