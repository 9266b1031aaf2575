#include "interface/PackInstall.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "engine/Application.h"
#include "engine/DebugLog.h"
#include "engine/DurableRename.h"
#include "engine/StringHelpers.h"
#include "interface/PackCache.h"
#include "interface/ZipArchive.h"

namespace fs = std::filesystem;

namespace {

// A single folder name: nothing that leads elsewhere than one folder of the data folder.
bool IsPlainFolderName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos;
}

// Copies beside the destination and renames, so an older pack is replaced only by a complete
// copy.
bool CopyPack(const std::string& source, const std::string& destination) {
    const std::string temporary = destination + ".part" + std::to_string(getpid());
    std::error_code error;
    if (!fs::copy_file(source, temporary, fs::copy_options::overwrite_existing, error)) {
        fs::remove(temporary, error);
        return false;
    }
    return RenameDurably(temporary, destination);
}

}  // namespace

bool InstallPackFile(const std::wstring& packPath, const PackInstallFolders& folders,
                     bool engineRunning) {
    std::string character;
    if (!ReadPackInfo(packPath, folders.cacheFolder, &character)) {
        LogText(L"Not a content pack (no readable info): " + packPath);
        return false;
    }
    // Removing an item re-packs the pack, which holds at most this many entries.
    if (ListZipEntries(WideToNarrow(packPath), "").size() > kMaxZipEntries) {
        LogText("Pack refused, it holds more than " + std::to_string(kMaxZipEntries) +
                " entries: " + WideToNarrow(packPath));
        return false;
    }
    if (!IsPlainFolderName(character)) {
        LogText("Pack refused, its info names no character folder: " + character);
        return false;
    }
    const std::string destination = WideToNarrow(folders.dataFolder) + character + "/Clusters/" +
                                    WideToNarrow(SplitPathW(packPath).second);
    if (!CopyPack(WideToNarrow(packPath), destination)) {
        LogText("Pack not copied to " + destination);
        return false;
    }
    if (!engineRunning) {
        const std::string marker = WideToNarrow(folders.markerFolder) + "settings";
        if (std::FILE* file = std::fopen(marker.c_str(), "w")) std::fclose(file);
    }
    return true;
}

bool InstallGearPack(const std::wstring& path, Application* application, bool engineRunning) {
    if (path.empty()) return false;
    const std::wstring exeFolder = GetExeDirectoryW();
    PackInstallFolders folders;
    folders.dataFolder = exeFolder;
    if (application != nullptr && application->params.dataFolder != nullptr)
        folders.dataFolder += application->params.dataFolder;
    folders.cacheFolder = exeFolder + L"cache/";
    folders.markerFolder = exeFolder;
    return InstallPackFile(path, folders, engineRunning);
}
