#include "platform/audio/WaveFile.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace platform {
namespace {

bool Fail(std::string* error, const std::string& why, WaveSound* sound) {
    *sound = WaveSound{};
    if (error != nullptr) *error = why;
    return false;
}

class SndFileCloser {
  public:
    explicit SndFileCloser(SNDFILE* file) : file_(file) {}
    ~SndFileCloser() { sf_close(file_); }
    SndFileCloser(const SndFileCloser&) = delete;
    SndFileCloser& operator=(const SndFileCloser&) = delete;

  private:
    SNDFILE* file_;
};

bool IsRiffWave(int format) {
    int container = format & SF_FORMAT_TYPEMASK;
    return container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX;
}

// Exact for 8- and 16-bit files (libsndfile divides them by 32768); clipped beyond full scale.
std::int16_t ToSample16(float value) {
    if (!std::isfinite(value)) return 0;
    return std::int16_t(std::clamp(std::lround(double(value) * 32768.0), -32768L, 32767L));
}

}  // namespace

std::size_t WaveFileFrames(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return 0;
    }
    SF_INFO info{};
    SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);  // closes fd, also on failure
    if (file == nullptr) return 0;
    SndFileCloser closer(file);
    if (!IsRiffWave(info.format) || info.frames <= 0) return 0;
    return std::min(std::size_t(info.frames), kMaxWaveFrames);
}

bool ReadWaveFile(const std::string& path, WaveSound* sound, std::string* error) {
    *sound = WaveSound{};
    if (path.empty()) return Fail(error, "no file name", sound);
    // Non-blocking so that a FIFO in place of the file cannot hang us before we look at it.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Fail(error, "cannot open the file", sound);
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return Fail(error, "not a regular file", sound);
    }

    SF_INFO info{};
    SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);  // closes fd, also on failure
    if (file == nullptr)
        return Fail(error, std::string("unreadable: ") + sf_strerror(nullptr), sound);
    SndFileCloser closer(file);

    if (!IsRiffWave(info.format)) return Fail(error, "not a RIFF WAVE file", sound);
    if (info.channels < 1 || info.channels > 2)
        return Fail(error, "unsupported channel count " + std::to_string(info.channels), sound);
    if (info.samplerate < kMinWaveSampleRate || info.samplerate > kMaxWaveSampleRate)
        return Fail(error, "unsupported sample rate " + std::to_string(info.samplerate), sound);

    // The header's frame count is not trusted: read until the data ends, within the limit.
    WaveSound read;
    read.sampleRate = info.samplerate;
    // A hostile header may claim any length; a file holds at least one byte per frame
    // whenever it is not compressed.
    if (info.frames > 0)
        read.samples.reserve(
            2 * std::min({std::size_t(info.frames), std::size_t(status.st_size), kMaxWaveFrames}));
    // Read as floats with full scale at 1.0 whatever the encoding: libsndfile's own float to
    // integer conversion does not scale (0.5 would become 0).
    std::array<float, 2 * 4096> chunk{};
    const sf_count_t chunkFrames = sf_count_t(chunk.size() / 2);
    for (;;) {
        sf_count_t got = sf_readf_float(file, chunk.data(), chunkFrames);
        if (got <= 0) break;
        if (read.Frames() + std::size_t(got) > kMaxWaveFrames)
            return Fail(error, "longer than the limit", sound);
        for (sf_count_t i = 0; i < got; ++i) {
            std::int16_t left = ToSample16(chunk[std::size_t(i * info.channels)]);
            std::int16_t right =
                info.channels == 2 ? ToSample16(chunk[std::size_t(i * 2 + 1)]) : left;
            read.samples.push_back(left);
            read.samples.push_back(right);
        }
    }
    if (sf_error(file) != SF_ERR_NO_ERROR)
        return Fail(error, std::string("broken data: ") + sf_strerror(file), sound);
    if (read.Frames() == 0) return Fail(error, "no samples", sound);
    *sound = std::move(read);
    return true;
}

}  // namespace platform
