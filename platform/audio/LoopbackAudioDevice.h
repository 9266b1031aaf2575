#pragma once
// An output that mixes only when asked: the caller pulls the samples (32-bit float,
// interleaved stereo, 44100 Hz). Used to measure what is played, and as the silent output.
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/audio/AudioDevice.h"

namespace platform {

class LoopbackAudioDevice : public AudioDevice {
  public:
    // Null (with a reason in *error when given) when OpenAL cannot make one.
    static std::unique_ptr<LoopbackAudioDevice> Open(std::string* error = nullptr);

    // Mixes the next `frames` frames into out (2 floats per frame).
    void RenderInto(float* out, std::size_t frames);
    std::vector<float> Render(std::size_t frames);

  protected:
    using AudioDevice::AudioDevice;
    static bool OpenHandles(ALCdevice** device, ALCcontext** context, std::string* error);
};

}  // namespace platform
