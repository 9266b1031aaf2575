#pragma once
// One playable sound: an OpenAL source with its own buffer, made by AudioDevice::LoadVoice.
#include <AL/al.h>
#include <AL/alc.h>

namespace platform {

// Volumes are hundredths of a decibel, kept within [kSilentVolume, kFullVolume].
inline constexpr int kSilentVolume = -10000;
inline constexpr int kFullVolume = 0;

// The gain of a volume: 10^(volume / 2000), with kSilentVolume (and below) exactly 0.
float GainOfVolume(int hundredthsOfDecibel);

class AudioVoice {
  public:
    // Takes ownership of the source and the buffer, which live in context.
    AudioVoice(ALCcontext* context, ALuint source, ALuint buffer);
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
    ALuint buffer_;
};

}  // namespace platform
