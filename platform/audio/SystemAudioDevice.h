#pragma once
// The output the game plays on.
#include <memory>

#include "platform/audio/AudioDevice.h"

namespace platform {

// The default sound output. Without a sound card (a server, a container) a silent output
// that mixes in real time takes its place, so voices start, run and end as they would on
// a card. Null only when not even that can be made.
std::unique_ptr<AudioDevice> OpenSystemAudioDevice();

}  // namespace platform
