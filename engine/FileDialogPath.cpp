/*
 * Judges a typed path by its last component, asking the disk only when opening.
 */
#include "engine/FileDialogPath.h"

#include <sys/stat.h>

#include "engine/StringHelpers.h"

std::wstring WithDefaultExtension(const std::wstring& path, const std::wstring& extension,
                                  bool open) {
    if (extension.empty() || path.empty()) return path;
    std::wstring name = SplitPathW(path).second;
    // Any dot counts as an extension: "my.pack" stays as typed, while "pack" can become
    // "pack.zcp".
    if (name.empty() || name.find(L'.') != std::wstring::npos) return path;
    struct stat info;
    if (open && stat(WideToNarrow(path).c_str(), &info) == 0) return path;
    return path + L"." + extension;
}
