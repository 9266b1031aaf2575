#include "tests/support/SoundTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

void PutLe(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(char((value >> (8 * i)) & 0xFF));
}

std::int16_t Sample(double level) { return std::int16_t(std::lround(level * 32768.0)); }

}  // namespace

TempFolder::TempFolder() {
    static std::atomic<int> counter{0};
    path_ = ::testing::TempDir() + "glim-sound-" + std::to_string(getpid()) + "-" +
            std::to_string(counter++) + "/";
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string WaveBytes(int channels, int sampleRate, int bitsPerSample, int formatTag,
                      const std::string& data) {
    std::string out = "RIFF";
    PutLe(out, std::uint32_t(4 + 8 + 16 + 8 + data.size()), 4);
    out += "WAVEfmt ";
    PutLe(out, 16, 4);
    PutLe(out, std::uint32_t(formatTag), 2);
    PutLe(out, std::uint32_t(channels), 2);
    PutLe(out, std::uint32_t(sampleRate), 4);
    int blockAlign = channels * bitsPerSample / 8;
    PutLe(out, std::uint32_t(sampleRate * blockAlign), 4);
    PutLe(out, std::uint32_t(blockAlign), 2);
    PutLe(out, std::uint32_t(bitsPerSample), 2);
    out += "data";
    PutLe(out, std::uint32_t(data.size()), 4);
    out += data;
    return out;
}

std::string ConstantWave(double left, double right, std::size_t frames, int channels,
                         int sampleRate) {
    std::string data;
    for (std::size_t i = 0; i < frames; ++i) {
        PutLe(data, std::uint16_t(Sample(left)), 2);
        if (channels == 2) PutLe(data, std::uint16_t(Sample(right)), 2);
    }
    return WaveBytes(channels, sampleRate, 16, 1, data);
}

Levels RenderLevels(platform::LoopbackAudioDevice& device, std::size_t frames, std::size_t skip) {
    std::vector<float> samples = device.Render(frames);
    Levels levels;
    if (frames <= skip) return levels;
    for (std::size_t i = skip; i < frames; ++i) {
        levels.left += samples[2 * i];
        levels.right += samples[2 * i + 1];
    }
    levels.left /= double(frames - skip);
    levels.right /= double(frames - skip);
    return levels;
}
