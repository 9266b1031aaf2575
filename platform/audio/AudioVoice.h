#pragma once
// One playable sound: an OpenAL source playing a buffer that other voices of the same file
// share, made by AudioDevice::LoadVoice.
#include <AL/al.h>
#include <AL/alc.h>

#include <memory>

#include "platform/audio/AudioBuffer.h"

namespace platform {

// Volumes are hundredths of a decibel, kept within [kSilentVolume, kFullVolume].
inline constexpr int kSilentVolume = -10000;
inline constexpr int kFullVolume = 0;

// The gain of a volume: 10^(volume / 2000), with kSilentVolume (and below) exactly 0.
float GainOfVolume(int hundredthsOfDecibel);

class AudioVoice {
  public:
    // Takes ownership of the source, which lives in context and plays buffer.
    AudioVoice(ALCcontext* context, ALuint source, std::shared_ptr<const AudioBuffer> buffer);
    ~AudioVoice();
    AudioVoice(const AudioVoice&) = delete;
    AudioVoice& operator=(const AudioVoice&) = delete;

    // Takes effect on a playing voice too; out-of-range volumes are clamped.
    void SetVolume(int hundredthsOfDecibel);
    // Back to the first sample, stopped.
    void Rewind();
    // Starts from the current position, repeating forever when loop is set.
    bool Play(bool loop);
    void Stop();
    bool IsPlaying() const;

  private:
    ALCcontext* context_;
    ALuint source_;
    std::shared_ptr<const AudioBuffer> buffer_;  // released after the source that plays it
    // The gain last given to the source: the engine sets every voice's volume each frame,
    // and each call into the library takes its locks.
    float gain_ = -1.0f;
};

}  // namespace platform
