// Fuzz target: the key file an installer leaves for the game (the authoring tool's place),
// read from the user's configuration folder as the game reads it.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/desktop/ConfigKeyFile.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool configHome = [] {
        return setenv("XDG_CONFIG_HOME", (fuzz::Scratch() + "config").c_str(), 1) == 0;
    }();
    if (!configHome) std::abort();
    fuzz::WriteInput(data, size, "config/ZelmoWorks/Assemblix.conf");
    const auto value = platform::ReadConfigKeyValue("ZelmoWorks/Assemblix.conf", "Location");
    // A value is the rest of one line of a file within the bound.
    if (value && (value->size() > platform::kMaxConfigKeyFileBytes ||
                  value->find('\n') != std::string::npos))
        std::abort();
    return 0;
}
