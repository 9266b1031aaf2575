#pragma once
// A sound device for a whole program on a machine that may have none: OpenAL's own wave-file
// writer takes the place of the sound card.
#include <string>
#include <vector>

// The environment entries that give a program started with them that device: it writes the
// mix (32-bit float stereo at 44100 Hz) to `wavePath`, completed when the program closes its
// output. `configFolder` (ending with "/") receives the library's configuration file.
std::vector<std::string> WaveWriterEnvironment(const std::string& configFolder,
                                               const std::string& wavePath);
