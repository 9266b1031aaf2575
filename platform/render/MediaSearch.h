#pragma once
// Finds a data file given by a relative path ("Resources/EffectParam.fx"): tried in the
// current folder, the executable's folder and up to three folders above each, directly and
// under a "media" folder.
#include <string>

namespace platform {

// The first path that names an existing regular file, or empty.
std::string FindMediaFile(const std::string& relativePath, const std::string& executableFolder);

}  // namespace platform
