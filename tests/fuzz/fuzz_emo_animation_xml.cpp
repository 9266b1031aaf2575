// Fuzz target: the "Animation.xml" of an emo pack, adding its emos, models and attachments
// to Pip as the catalogue rebuild does.
#include <cstddef>
#include <cstdint>

#include "characters/AnimatedMesh.h"
#include "characters/Character.h"
#include "characters/SegBehavior.h"
#include "engine/StringHelpers.h"
#include "interface/EmoPack.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/RenderFixtures.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Character& pip = fuzz::Pip();
    static const bool modelsWritten = [] {
        WriteFile(fuzz::Scratch() + "Wave.x", FixtureModelText());
        WriteFile(fuzz::Scratch() + "hat.x", FixtureModelText());
        return true;
    }();
    (void)modelsWritten;
    pip.behavior->ClearAnimations(false);
    pip.mesh->ResetAnimations();
    fuzz::WriteInput(data, size, "Animation.xml");
    LoadClusterAnimationXml(pip, NarrowToWide(fuzz::Scratch()), L"Fuzz.zcp", L"Animation.xml", 0,
                            false);
    return 0;
}
