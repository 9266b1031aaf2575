/*
 * Builds small WAVE files for the sound tests, measures what a loopback device plays, and finds a
 * known sound inside a recording. The writers put each number down byte by byte, and the reader
 * walks the chunks the same way and accepts 32-bit float stereo. The search first compares coarse
 * loudness curves to pick a few likely places, then compares the samples themselves around those
 * places. Its result carries the position, how alike the two are, and the gain at which the sound
 * was played.
 */
#include "tests/support/SoundTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace {

void PutLe(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(char((value >> (8 * i)) & 0xFF));
}

std::uint32_t GetLe(const std::string& in, std::size_t at, int bytes) {
    std::uint32_t value = 0;
    // Through an unsigned byte first: where char is signed, a byte such as 0x80 would otherwise
    // spread ones over the higher bits.
    for (int i = 0; i < bytes; ++i) value |= std::uint32_t(std::uint8_t(in[at + i])) << (8 * i);
    return value;
}

// 0.5 becomes 16384 and -1.0 becomes -32768. Levels must stay below 1.0, since 32768 does not fit
// in 16 bits.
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
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string WaveBytes(int channels, int sampleRate, int bitsPerSample, int formatTag,
                      const std::string& data) {
    std::string out = "RIFF";
    // The RIFF size counts what follows it: "WAVE", the format chunk's header and 16 bytes, the
    // data chunk's header and the data, so 36 plus the data.
    PutLe(out, std::uint32_t(4 + 8 + 16 + 8 + data.size()), 4);
    out += "WAVEfmt ";
    PutLe(out, 16, 4);
    PutLe(out, std::uint32_t(formatTag), 2);
    PutLe(out, std::uint32_t(channels), 2);
    PutLe(out, std::uint32_t(sampleRate), 4);
    // Bytes per frame: 2 channels of 16 bits make 4, which at 44100 Hz is 176400 bytes per second.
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

// Averages each channel after the skipped frames, so a constant wave shows its level directly.
// Samples alternate left and right.
Levels RenderLevels(platform::LoopbackAudioDevice& device, std::size_t frames, std::size_t skip) {
    std::vector<float> samples = device.Render(frames);
    Levels levels;
    // Nothing is left to average, and the division below would be by zero.
    if (frames <= skip) return levels;
    for (std::size_t i = skip; i < frames; ++i) {
        levels.left += samples[2 * i];
        levels.right += samples[2 * i + 1];
    }
    levels.left /= double(frames - skip);
    levels.right /= double(frames - skip);
    return levels;
}

std::vector<float> ReadFloatStereoWave(const std::string& path) {
    const std::string bytes = ReadFileText(path);
    std::vector<float> samples;
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return samples;
    bool floatStereo = false;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const std::size_t size = GetLe(bytes, at + 4, 4), body = at + 8;
        // A chunk that claims more bytes than there are ends the walk, which keeps the reads below
        // inside the buffer.
        if (body + size > bytes.size()) break;
        if (id == "fmt " && size >= 16) {
            // Plain float (3) or the extensible header (0xFFFE) the writer uses.
            const std::uint32_t tag = GetLe(bytes, body, 2);
            // Within the format chunk, the channel count is at byte 2 and the bits per sample at
            // byte 14. The data chunk is accepted only after a matching format chunk.
            floatStereo = (tag == 3 || tag == 0xFFFE) && GetLe(bytes, body + 2, 2) == 2 &&
                          GetLe(bytes, body + 14, 2) == 32;
        } else if (id == "data" && floatStereo) {
            samples.resize(size / sizeof(float));
            std::memcpy(samples.data(), bytes.data() + body, samples.size() * sizeof(float));
            return samples;
        }
        // Chunks are padded to an even length: one of 5 bytes is followed by one more before the
        // next header.
        at = body + size + (size & 1);
    }
    return samples;
}

namespace {

// The loudness of each block of `block` samples.
std::vector<double> Envelope(const std::vector<float>& samples, std::size_t block) {
    // Samples after the last whole block are left out.
    std::vector<double> envelope(samples.size() / block);
    for (std::size_t b = 0; b < envelope.size(); ++b) {
        double sum = 0;
        for (std::size_t i = b * block; i < (b + 1) * block; ++i)
            sum += double(samples[i]) * samples[i];
        envelope[b] = std::sqrt(sum / double(block));
    }
    return envelope;
}

// Normalised correlation of a[from, from + b.size()) with b, and the gain that scales b onto
// that stretch.
std::pair<double, double> Correlation(const std::vector<double>& a, std::size_t from,
                                      const std::vector<double>& b) {
    double dot = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        dot += a[from + i] * b[i];
        aa += a[from + i] * a[from + i];
        bb += b[i] * b[i];
    }
    // Silence on either side has no shape to compare and would divide by zero.
    if (aa <= 0 || bb <= 0) return {0.0, 0.0};
    // If the stretch is b at half volume, the likeness is 1 and the gain 0.5.
    return {dot / std::sqrt(aa * bb), dot / bb};
}

}  // namespace

// The recording is interleaved stereo and is mixed to one channel first; the sound is expected as
// a single channel.
Heard FindSound(const std::vector<float>& played, const std::vector<float>& sound) {
    std::vector<float> mid(played.size() / 2);
    for (std::size_t i = 0; i < mid.size(); ++i) mid[i] = (played[2 * i] + played[2 * i + 1]) / 2;
    Heard best;
    if (sound.empty() || mid.size() < sound.size()) return best;
    // Comparing every frame with every other is too slow: the loudness envelopes find a few
    // places where the sound may start, then each is searched frame by frame.
    constexpr std::size_t kBlock = 64;
    const std::vector<double> playedEnvelope = Envelope(mid, kBlock);
    const std::vector<double> soundEnvelope = Envelope(sound, kBlock);
    std::vector<std::pair<double, std::size_t>> places;
    for (std::size_t b = 0; b + soundEnvelope.size() <= playedEnvelope.size(); ++b)
        places.push_back({Correlation(playedEnvelope, b, soundEnvelope).first, b});
    // Sorting through reverse iterators puts the best score first.
    std::sort(places.rbegin(), places.rend());
    const std::vector<double> wanted(sound.begin(), sound.end());
    const std::vector<double> heard(mid.begin(), mid.end());
    std::vector<std::size_t> searched;
    for (const auto& [score, block] : places) {
        if (searched.size() == 4) break;
        // Blocks next to one already searched are passed over, since that search reached one block
        // to either side: after block 10, block 11 is skipped and block 12 is not.
        if (std::any_of(searched.begin(), searched.end(), [block = block](std::size_t other) {
                return block + 2 > other && other + 2 > block;
            }))
            continue;
        searched.push_back(block);
        // Block 5 is searched from frame 256 to 384. Blocks 0 and 1 start at 0, as the unsigned
        // subtraction would wrap for block 0.
        const std::size_t first = block * kBlock > kBlock ? block * kBlock - kBlock : 0;
        // The limit keeps the whole sound inside the recording; the size check above ensures that
        // the subtraction does not wrap.
        const std::size_t last = std::min(block * kBlock + kBlock, heard.size() - wanted.size());
        for (std::size_t frame = first; frame <= last; ++frame) {
            const auto [likeness, gain] = Correlation(heard, frame, wanted);
            if (likeness > best.likeness) best = {frame, likeness, gain};
        }
    }
    return best;
}
