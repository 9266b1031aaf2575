#pragma once
// OpenAL calls act on the process's current context; every call on a voice or device makes
// its own context current first (a no-op when it already is).
#include <AL/alc.h>

namespace platform {

inline void MakeContextCurrent(ALCcontext* context) {
    if (alcGetCurrentContext() != context) alcMakeContextCurrent(context);
}

}  // namespace platform
