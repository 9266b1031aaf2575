// Fuzz target: A WAVE file.
#include <cstddef>
#include <cstdint>

#include "platform/audio/WaveFile.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::WaveSound sound;
    std::string error;
    // Both outputs are new for each input, so nothing read from one file reaches the next.
    platform::ReadWaveFile(fuzz::WriteInput(data, size, "sound.wav"), &sound, &error);
    return 0;
}
