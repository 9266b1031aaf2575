#pragma once
// Synthesised WAVE files and level measurement of what a loopback output mixed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/LoopbackAudioDevice.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WaveWriter.h"

// A unique, empty folder under the test temp folder, removed with the object.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    // Ends with "/".
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// RIFF WAVE bytes: a "fmt " chunk for PCM (format 1) or float (3) and a "data" chunk.
std::string WaveBytes(int channels, int sampleRate, int bitsPerSample, int formatTag,
                      const std::string& data);
// 16-bit PCM holding the same value in every frame: left and right levels as fractions of
// full scale (mono uses left only).
std::string ConstantWave(double left, double right, std::size_t frames, int channels = 2,
                         int sampleRate = 44100);

// Mean level of each channel over frames [skip, frames) of a freshly rendered block. OpenAL
// moves a voice to a new gain over one mixing block (up to 2048 frames): skip that.
struct Levels {
    double left = 0;
    double right = 0;
};
Levels RenderLevels(platform::LoopbackAudioDevice& device, std::size_t frames,
                    std::size_t skip = 2048);

// The interleaved stereo samples of such a file; empty when it is not one.
std::vector<float> ReadFloatStereoWave(const std::string& path);

// Where a sound is heard in what a program played (interleaved stereo, as read above): the
// frame from which the mean of the two channels follows the sound's samples most closely, how
// closely (their normalised correlation: 1 for a copy at any gain, near 0 for silence or an
// unrelated sound) and at what gain.
struct Heard {
    std::size_t frame = 0;
    double likeness = 0;
    double gain = 0;
};
Heard FindSound(const std::vector<float>& played, const std::vector<float>& sound);
