/*
 * Converts volumes to gains and drives one OpenAL source per voice, from playback to release; the
 * shared buffer is deleted here too, once its last holder lets go.
 */
#include "platform/audio/AudioVoice.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/audio/CurrentContext.h"

namespace platform {

float GainOfVolume(int hundredthsOfDecibel) {
    int volume = std::clamp(hundredthsOfDecibel, kSilentVolume, kFullVolume);
    // The formula alone would leave a gain of 0.00001 here, not silence.
    if (volume == kSilentVolume) return 0.0f;
    // For example, -2000 gives 0.1 and -600 about 0.5.
    return float(std::pow(10.0, volume / 2000.0));
}

AudioBuffer::~AudioBuffer() {
    MakeContextCurrent(context_);
    alDeleteBuffers(1, &buffer_);
}

AudioVoice::AudioVoice(ALCcontext* context, ALuint source,
                       std::shared_ptr<const AudioBuffer> buffer)
    : context_(context), source_(source), buffer_(std::move(buffer)) {}

AudioVoice::~AudioVoice() {
    MakeContextCurrent(context_);
    alSourceStop(source_);
    // Members are destroyed after this body, so the source is gone before buffer_ is released;
    // OpenAL refuses to delete a buffer still attached to a source.
    alDeleteSources(1, &source_);
}

void AudioVoice::SetVolume(int hundredthsOfDecibel) {
    const float gain = GainOfVolume(hundredthsOfDecibel);
    // gain_ starts at -1, which no volume yields, so the first call gets through.
    if (gain == gain_) return;
    gain_ = gain;
    MakeContextCurrent(context_);
    alSourcef(source_, AL_GAIN, gain);
}

void AudioVoice::Rewind() {
    MakeContextCurrent(context_);
    alSourceRewind(source_);
}

bool AudioVoice::Play(bool loop) {
    MakeContextCurrent(context_);
    // Clears an older error, so the result below speaks for this start alone.
    alGetError();
    alSourcei(source_, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcePlay(source_);
    return alGetError() == AL_NO_ERROR;
}

void AudioVoice::Stop() {
    MakeContextCurrent(context_);
    alSourceStop(source_);
}

bool AudioVoice::IsPlaying() const {
    MakeContextCurrent(context_);
    ALint state = AL_STOPPED;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

}  // namespace platform
