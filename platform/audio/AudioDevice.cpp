#include "platform/audio/AudioDevice.h"

#include <AL/al.h>
#include <AL/alext.h>
#include <sys/stat.h>

#include <cstddef>
#include <iterator>
#include <utility>

#include "platform/audio/AudioVoice.h"
#include "platform/audio/CurrentContext.h"
#include "platform/audio/WaveFile.h"

namespace platform {
namespace {

// Every voice is a source; the default of 256 is too few for a character with many
// animation and collider sounds.
constexpr ALCint kMaxVoices = 1024;

std::nullptr_t Failed(std::string* error, const char* why) {
    if (error != nullptr) *error = why;
    return nullptr;
}

// The file as it is now, whatever path names it ("a.wav", "./a.wav", a link): a file written
// again or another file under the same name gets a key of its own. Empty for anything but a
// regular file (the reader refuses those).
std::string FileKey(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return "";
    return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino) + ":" +
           std::to_string(status.st_size) + ":" + std::to_string(status.st_mtim.tv_sec) + "." +
           std::to_string(status.st_mtim.tv_nsec);
}

}  // namespace

AudioDevice::AudioDevice(ALCdevice* device, ALCcontext* context)
    : device_(device), context_(context) {}

AudioDevice::~AudioDevice() {
    if (alcGetCurrentContext() == context_) alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(device_);
}

ALCcontext* AudioDevice::CreateContext(ALCdevice* device, std::vector<ALCint> attributes) {
    // All buffers are stereo, so the sources are asked for as stereo ones. Nothing uses
    // effects: without auxiliary sends each of the context's voices is smaller.
    for (ALCint value :
         {ALC_MONO_SOURCES, 0, ALC_STEREO_SOURCES, kMaxVoices, ALC_MAX_AUXILIARY_SENDS, 0, 0})
        attributes.push_back(value);
    ALCcontext* context = alcCreateContext(device, attributes.data());
    if (context == nullptr) return nullptr;
    MakeContextCurrent(context);
    // Sounds are not placed in space: no distance attenuation.
    alDistanceModel(AL_NONE);
    return context;
}

std::shared_ptr<const AudioBuffer> AudioDevice::BufferOf(const std::string& wavePath,
                                                         std::string* error) {
    const std::string key = FileKey(wavePath);
    if (auto found = buffers_.find(key); !key.empty() && found != buffers_.end()) {
        if (auto shared = found->second.lock()) return shared;
    }
    WaveSound wave;
    if (!ReadWaveFile(wavePath, &wave, error)) return nullptr;

    MakeContextCurrent(context_);
    alGetError();
    ALuint id = 0;
    alGenBuffers(1, &id);
    if (alGetError() != AL_NO_ERROR) return Failed(error, "no buffer");
    auto buffer = std::make_shared<const AudioBuffer>(context_, id);
    alBufferData(id, AL_FORMAT_STEREO16, wave.samples.data(),
                 ALsizei(wave.samples.size() * sizeof(wave.samples[0])), wave.sampleRate);
    if (alGetError() != AL_NO_ERROR) return Failed(error, "buffer refused the samples");
    for (auto it = buffers_.begin(); it != buffers_.end();)
        it = it->second.expired() ? buffers_.erase(it) : std::next(it);
    if (!key.empty()) buffers_[key] = buffer;
    return buffer;
}

std::unique_ptr<AudioVoice> AudioDevice::LoadVoice(const std::string& wavePath,
                                                   std::string* error) {
    std::shared_ptr<const AudioBuffer> buffer = BufferOf(wavePath, error);
    if (buffer == nullptr) return nullptr;
    MakeContextCurrent(context_);
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) return Failed(error, "no free voice");
    alSourcei(source, AL_BUFFER, ALint(buffer->Id()));
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    // Left to the left speaker and right to the right one, at full level, as the files hold them.
    if (alIsExtensionPresent("AL_SOFT_direct_channels"))
        alSourcei(source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    return std::make_unique<AudioVoice>(context_, source, std::move(buffer));
}

}  // namespace platform
