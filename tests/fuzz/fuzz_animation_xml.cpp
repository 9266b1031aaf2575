// Fuzz target: A character's "Animation.xml" (its segments).
#include <cstddef>
#include <cstdint>

#include "characters/AnimationXml.h"
#include "engine/StringHelpers.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::unique_ptr<AnimationSegment>> segments;
    // The list is new for each input, so segments read from one file can't affect the next; the
    // file itself is overwritten.
    ReadSegmentsXml(NarrowToWide(fuzz::WriteInput(data, size, "Animation.xml")), &segments);
    return 0;
}
