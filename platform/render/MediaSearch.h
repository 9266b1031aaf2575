#pragma once
// Finds a data file of the game given by a relative path ("Resources/EffectParam.fx"): only in
// the executable's folder, never in the current folder or a folder above either, where anyone
// who can write there could put a file of the same name.
#include <string>

namespace platform {

// executableFolder + relativePath when that names an existing regular file, else empty. An
// absolute path or one with a ".." part finds nothing.
std::string FindMediaFile(const std::string& relativePath, const std::string& executableFolder);

}  // namespace platform
