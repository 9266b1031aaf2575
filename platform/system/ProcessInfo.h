#pragma once
// What the process knows about itself: where its executable lies, where per-user state goes,
// and the arguments it was started with.
#include <string>
#include <vector>

namespace platform {

// Full path of the running executable (not of the library); empty when it cannot be read.
std::string ExecutablePath();
// Folder of the running executable, ending with "/".
std::string ExecutableDirectory();
// Per-user folder for files that cannot go next to the executable:
// $XDG_STATE_HOME (or ~/.local/state) + "/" + the executable's name + "/". Not created here.
std::string UserStateDirectory();

// The process's own arguments (program first), as the kernel holds them. Arguments are
// returned byte for byte; an empty list when they cannot be read.
std::vector<std::string> ProcessArguments();

}  // namespace platform
