#include "platform/render/MediaSearch.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace platform {

std::string FindMediaFile(const std::string& relativePath, const std::string& executableFolder) {
    namespace fs = std::filesystem;
    if (relativePath.empty()) return "";
    std::error_code error;
    if (fs::path(relativePath).is_absolute()) {
        return fs::is_regular_file(relativePath, error) ? relativePath : "";
    }
    std::vector<fs::path> bases;
    const fs::path current = fs::current_path(error);
    if (!error) bases.push_back(current);
    if (!executableFolder.empty()) bases.emplace_back(executableFolder);
    for (fs::path base : bases) {
        for (int up = 0; up <= 3; ++up) {
            for (const fs::path& candidate : {base / relativePath, base / "media" / relativePath}) {
                if (fs::is_regular_file(candidate, error)) return candidate.string();
            }
            if (!base.has_parent_path() || base.parent_path() == base) break;
            base = base.parent_path();
        }
    }
    return "";
}

}  // namespace platform
