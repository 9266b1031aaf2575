// Fuzz target: an emo's animation model as the game takes it from a pack: first loaded by the
// checking process (a crash, hang or runaway allocation there only refuses the file), then,
// when it passed, imported into the character in this process.
#include <cstddef>
#include <cstdint>
#include <string>

#include "characters/AnimatedMesh.h"
#include "characters/Character.h"
#include "engine/StringHelpers.h"
#include "platform/model/ModelCheck.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::WriteInput(data, size, "emo.x");
    std::string reason;
    if (!platform::ModelPassesCheck(path, &reason)) return 0;
    AnimatedMesh& mesh = *fuzz::Pip().mesh;
    mesh.ImportAnimationSets(NarrowToWide(path));
    mesh.ResetAnimations();
    return 0;
}
