#pragma once
// Configuration values that installers leave for the game, as small key files:
// "$XDG_CONFIG_HOME/<relativePath>" (or "~/.config/<relativePath>"), else
// "/etc/xdg/<relativePath>". Lines are "Name=value"; blank lines and lines starting with
// '#' are skipped; the name and the value are taken as they are (no trimming, no quoting).
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// Installers write a few short lines; a larger file, or one that is not a regular file, is
// not read.
inline constexpr std::uintmax_t kMaxConfigKeyFileBytes = 64u << 10;

// The value named `name` of the first of those files that exists; nullopt when no file
// exists, the file cannot be read or it holds no such value.
std::optional<std::string> ReadConfigKeyValue(const std::string& relativePath,
                                              const std::string& name);

}  // namespace platform
