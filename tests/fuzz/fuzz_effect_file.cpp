// Fuzz target: the effect file read and parsed into its parameters and techniques.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/render/EffectSource.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::EffectSource source;
    std::string error;
    platform::ReadEffectFile(fuzz::WriteInput(data, size, "EffectParam.fx"), &source, &error);
    return 0;
}
