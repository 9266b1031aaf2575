#include "interface/PackCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>

#include "engine/BuildSettings.h"
#include "engine/DebugLog.h"
#include "engine/StringHelpers.h"
#include "interface/ZipArchive.h"

namespace {

constexpr std::size_t kMaxInfoBytes = 1024;

// "pack-info/" + a name no other call uses: the engine thread and the catalogue worker read
// packs' info at the same time, and a second start installing a pack shares the cache.
std::string PackInfoFolderName() {
    static std::atomic<unsigned long> calls{0};
    return "pack-info/" + std::to_string(getpid()) + "-" + std::to_string(++calls);
}

}  // namespace

std::wstring FreshCacheFolder(const std::wstring& cacheFolder, const std::string& use) {
    const std::string folder = WideToNarrow(cacheFolder) + use + "/";
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    std::filesystem::create_directories(folder, error);
    return NarrowToWide(folder);
}

void MoveCacheFolderIntoPlace(const std::string& extracted, const std::string& folder) {
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    std::filesystem::rename(extracted, folder, error);
    if (error) LogText("The extracted files were not moved into place: " + error.message());
}

bool ReadPackInfo(const std::wstring& packPath, const std::wstring& cacheFolder,
                  std::string* text) {
    // Readers differ on which of two same-named entries counts: a pack that names its
    // character twice is no pack.
    const std::vector<std::string> infos = ListZipEntries(WideToNarrow(packPath), "info");
    if (std::count(infos.begin(), infos.end(), "info") > 1) {
        LogText(L"Pack with more than one info entry not used: " + packPath);
        return false;
    }
    const std::wstring folder = FreshCacheFolder(cacheFolder, PackInfoFolderName());
    const std::string infoPath = WideToNarrow(folder) + "info";
    ExtractZipEntry(packPath, folder, L"info", BuildSettings::kArchivePassword);
    bool found = false;
    struct stat st {};
    if (lstat(infoPath.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        LogText(L"Pack's info is a folder, not a file: " + packPath);
    } else if (const int fd = open(infoPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC); fd >= 0) {
        char buffer[kMaxInfoBytes] = {};
        const ssize_t count = read(fd, buffer, sizeof buffer);
        close(fd);
        found = count >= 0;
        if (found && text != nullptr)
            text->assign(buffer, strnlen(buffer, static_cast<std::size_t>(count)));
    }
    std::error_code error;
    std::filesystem::remove_all(WideToNarrow(folder), error);
    return found;
}
