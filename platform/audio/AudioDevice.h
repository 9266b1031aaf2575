#pragma once
// An open sound output (OpenAL device plus its mixing context) and the voices made on it.
// Every output mixes 2 channels at 44100 Hz. Voices must be destroyed before their device.
#include <AL/alc.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class AudioBuffer;
class AudioVoice;

inline constexpr int kAudioSampleRate = 44100;
inline constexpr int kAudioChannels = 2;

class AudioDevice {
  public:
    virtual ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // Loads a RIFF WAVE file (UTF-8 path, untrusted content) into a new voice. Voices of one
    // unchanged file share its samples. On failure returns null and, when error is given,
    // says why.
    std::unique_ptr<AudioVoice> LoadVoice(const std::string& wavePath,
                                          std::string* error = nullptr);

  protected:
    // Takes ownership of both.
    AudioDevice(ALCdevice* device, ALCcontext* context);
    // The mixing context every output uses, with the device's own attributes in front (a
    // loopback device's format); null on failure.
    static ALCcontext* CreateContext(ALCdevice* device, std::vector<ALCint> attributes);
    ALCdevice* Device() const { return device_; }

  private:
    std::shared_ptr<const AudioBuffer> BufferOf(const std::string& wavePath, std::string* error);

    ALCdevice* device_;
    ALCcontext* context_;
    // The buffers that voices hold, by the file they came from (path and identity).
    std::map<std::string, std::weak_ptr<const AudioBuffer>> buffers_;
};

// How the sound manager gets its output each time it starts; tests hand in a loopback device.
using AudioDeviceOpener = std::function<std::unique_ptr<AudioDevice>()>;

}  // namespace platform
