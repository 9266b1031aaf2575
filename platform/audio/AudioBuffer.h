#pragma once
// The samples of one sound file in an OpenAL buffer. Every voice that plays the file holds the
// same buffer (a set of 32 voices for one hit sound keeps one copy of its samples); the buffer
// goes when its last voice has gone.
#include <AL/al.h>
#include <AL/alc.h>

namespace platform {

class AudioBuffer {
  public:
    // Takes ownership of buffer, which lives in context's device.
    AudioBuffer(ALCcontext* context, ALuint buffer) : context_(context), buffer_(buffer) {}
    ~AudioBuffer();
    AudioBuffer(const AudioBuffer&) = delete;
    AudioBuffer& operator=(const AudioBuffer&) = delete;

    ALuint Id() const { return buffer_; }

  private:
    ALCcontext* context_;
    ALuint buffer_;
};

}  // namespace platform
