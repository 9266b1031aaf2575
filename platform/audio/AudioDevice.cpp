#include "platform/audio/AudioDevice.h"

#include <AL/al.h>
#include <AL/alext.h>

#include "platform/audio/AudioVoice.h"
#include "platform/audio/CurrentContext.h"
#include "platform/audio/WaveFile.h"

namespace platform {
namespace {

// Every voice is a source; the default of 256 is too few for a character with many
// animation and collider sounds.
constexpr ALCint kMaxVoices = 1024;

std::unique_ptr<AudioVoice> Failed(std::string* error, const char* why) {
    if (error != nullptr) *error = why;
    return nullptr;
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
    // All buffers are stereo, so the sources are asked for as stereo ones.
    for (ALCint value : {ALC_MONO_SOURCES, 0, ALC_STEREO_SOURCES, kMaxVoices, 0})
        attributes.push_back(value);
    ALCcontext* context = alcCreateContext(device, attributes.data());
    if (context == nullptr) return nullptr;
    MakeContextCurrent(context);
    // Sounds are not placed in space: no distance attenuation.
    alDistanceModel(AL_NONE);
    return context;
}

std::unique_ptr<AudioVoice> AudioDevice::LoadVoice(const std::string& wavePath,
                                                   std::string* error) {
    WaveSound wave;
    if (!ReadWaveFile(wavePath, &wave, error)) return nullptr;

    MakeContextCurrent(context_);
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) return Failed(error, "no buffer");
    alBufferData(buffer, AL_FORMAT_STEREO16, wave.samples.data(),
                 ALsizei(wave.samples.size() * sizeof(wave.samples[0])), wave.sampleRate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        return Failed(error, "buffer refused the samples");
    }
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        return Failed(error, "no free voice");
    }
    alSourcei(source, AL_BUFFER, ALint(buffer));
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    // Left to the left speaker and right to the right one, at full level, as the files hold them.
    if (alIsExtensionPresent("AL_SOFT_direct_channels"))
        alSourcei(source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    return std::make_unique<AudioVoice>(context_, source, buffer);
}

}  // namespace platform
