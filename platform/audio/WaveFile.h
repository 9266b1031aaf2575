#pragma once
// Reading RIFF WAVE files that may come from content packs: anything that is not a regular
// file holding a RIFF WAVE with 1 or 2 channels, a usable sample rate and at least one frame
// is refused, and no file may make us hold more than kMaxWaveFrames frames.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

inline constexpr int kMinWaveSampleRate = 100;
inline constexpr int kMaxWaveSampleRate = 200000;
inline constexpr std::size_t kMaxWaveFrames = std::size_t(1) << 24;  // 64 MiB decoded

struct WaveSound {
    int sampleRate = 0;
    std::vector<std::int16_t> samples;  // interleaved stereo; a mono file is spread on both

    std::size_t Frames() const { return samples.size() / 2; }
};

// The number of frames the file's header gives, which bounds what ReadWaveFile reads (at most
// kMaxWaveFrames): 0 for a file it would refuse. Reads the header only.
std::size_t WaveFileFrames(const std::string& path);

// Reads the file at path (UTF-8). On failure returns false, leaves *sound empty and, when
// error is given, says why.
bool ReadWaveFile(const std::string& path, WaveSound* sound, std::string* error = nullptr);

}  // namespace platform
