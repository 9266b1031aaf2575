/*
 * Joins the relative path to the executable's folder after refusing rooted paths and ".." parts,
 * then checks the file system.
 */
#include "platform/render/MediaSearch.h"

#include <filesystem>
#include <system_error>

namespace platform {

std::string FindMediaFile(const std::string& relativePath, const std::string& executableFolder) {
    namespace fs = std::filesystem;
    const fs::path relative(relativePath);
    if (relativePath.empty() || executableFolder.empty() || relative.has_root_path()) return "";
    for (const fs::path& part : relative) {
        if (part == "..") return "";
    }
    const fs::path candidate = fs::path(executableFolder) / relative;
    // The error code overload returns false for a missing path instead of throwing.
    std::error_code error;
    return fs::is_regular_file(candidate, error) ? candidate.string() : "";
}

}  // namespace platform
