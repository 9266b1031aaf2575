// Fuzz target: a pack's attachment model (".x") as the game takes it: first loaded by the
// checking process (a crash, hang or runaway allocation there only refuses the file), then,
// when it passed, loaded in this process as an attachment of the character.
#include <cstddef>
#include <cstdint>
#include <string>

#include "characters/Attachment.h"
#include "platform/model/ModelCheck.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::WriteInput(data, size, "model.x");
    std::string reason;
    if (!platform::ModelPassesCheck(path, &reason)) return 0;
    fuzz::Pip();  // the device the model's textures are made on
    Attachment attachment("Bip01", "fuzzed", path, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 1.0f,
                          false);
    attachment.UpdateMatrices(nullptr);
    attachment.AdvanceAnimation(0.5);
    return 0;
}
