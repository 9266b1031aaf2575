/*
 * Writes an OpenAL Soft configuration that sends the mix to a wave file and returns the variables
 * selecting it; the temporary stream closes before the function returns.
 */
#include "tests/support/WaveWriter.h"

#include <fstream>

std::vector<std::string> WaveWriterEnvironment(const std::string& configFolder,
                                               const std::string& wavePath) {
    const std::string config = configFolder + "alsoft.conf";
    std::ofstream(config) << "[general]\ndrivers=wave\nchannels=stereo\nsample-type=float32\n"
                             "frequency=44100\n[wave]\nfile="
                          << wavePath << "\n";
    return {"ALSOFT_CONF=" + config, "ALSOFT_DRIVERS=wave"};
}
