#include "interface/PackInstall.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/Application.h"
#include "engine/BuildSettings.h"
#include "engine/DebugLog.h"
#include "engine/StringHelpers.h"
#include "interface/ZipArchive.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxInfoBytes = 1024;

// The character folder named by the pack's "info": the text up to the first zero byte, at
// most 1024 bytes, unchanged. False when the pack has no readable "info".
bool ReadInfo(const std::wstring& packPath, const std::wstring& cacheFolder, std::string* name) {
    const std::string infoPath = WideToNarrow(cacheFolder) + "info";
    std::remove(infoPath.c_str());
    ExtractZipEntry(packPath, cacheFolder, L"info", BuildSettings::kArchivePassword);
    std::FILE* file = std::fopen(infoPath.c_str(), "r");
    if (file == nullptr) return false;
    char buffer[kMaxInfoBytes + 1] = {};
    const std::size_t count = std::fread(buffer, 1, kMaxInfoBytes, file);
    std::fclose(file);
    std::remove(infoPath.c_str());
    name->assign(buffer, strnlen(buffer, count));
    return true;
}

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
    if (std::rename(temporary.c_str(), destination.c_str()) != 0) {
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

}  // namespace

bool InstallPackFile(const std::wstring& packPath, const PackInstallFolders& folders,
                     bool engineRunning) {
    std::string character;
    if (!ReadInfo(packPath, folders.cacheFolder, &character)) {
        LogText(L"Not a content pack (no readable info): " + packPath);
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
