#pragma once
// Start-up check: can the off-screen OpenGL 3.3 core device be made on this machine?
#include <string>

namespace platform {

// True when it can. Otherwise false, and whatMissing (when given) names what is missing in a
// sentence fit for the user.
bool ProbeRenderDevice(std::string* whatIsMissing);

}  // namespace platform
