#include "interface/PackInstall.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/Application.h"
#include "engine/DebugLog.h"
#include "engine/DurableRename.h"
#include "engine/StringHelpers.h"
#include "interface/PackCache.h"
#include "interface/ShippedPacks.h"
#include "interface/ZipArchive.h"

namespace fs = std::filesystem;

namespace {

// A single folder name: nothing that leads elsewhere than one folder of the data folder.
bool IsPlainFolderName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos;
}

// Spaces, tabs and line breaks around the name a pack's "info" gives.
std::string TrimmedName(const std::string& text) {
    const char* const blanks = " \t\r\n\v\f";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// A file that begins like an archive but whose "info" could not be read is damaged; anything
// else without a readable "info" is not a pack at all.
PackInstallFailure UnreadableInfoFailure(const std::string& packPath) {
    char head[4] = {};
    std::ifstream file(packPath, std::ios::binary);
    file.read(head, sizeof head);
    if (file.gcount() != sizeof head || !std::equal(head, head + 4, "PK\3\4"))
        return PackInstallFailure::kNotAPack;
    const std::vector<std::string> entries = ListZipEntries(packPath, "");
    if (!entries.empty() && std::find(entries.begin(), entries.end(), "info") == entries.end())
        return PackInstallFailure::kNotAPack;
    return PackInstallFailure::kDamaged;
}

bool Refuse(PackInstallProblem* problem, PackInstallFailure failure,
            const std::string& character = {}) {
    if (problem != nullptr) *problem = {failure, character, {}};
    return false;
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

// Whether the clusters folder holds a pack of that name (letter case ignored, as for the
// shipped names).
bool PackPresent(const std::string& clusters, const std::string& packName) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(clusters, error)) {
        if (IsShippedPackName({entry.path().filename().string()}, packName)) return true;
    }
    return false;
}

// The name the pack is installed under in the clusters folder: its own, or when that is the
// name of a shipped pack that is there, the first free numbered one; empty when none is free.
// A shipped pack the user took out comes back under its own name.
std::string InstalledName(const std::string& clusters, const std::string& packName) {
    const std::vector<std::string> shipped = ShippedPackNames(CharacterFolderOfClusters(clusters));
    if (!IsShippedPackName(shipped, packName) || !PackPresent(clusters, packName)) return packName;
    const std::size_t dot = packName.rfind('.');
    const std::string stem = dot == std::string::npos ? packName : packName.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : packName.substr(dot);
    for (int number = 2; number < 100; ++number) {
        const std::string name = stem + " " + std::to_string(number) + extension;
        std::error_code error;
        if (!IsShippedPackName(shipped, name) && !fs::exists(clusters + name, error) && !error)
            return name;
    }
    return "";
}

}  // namespace

std::wstring PackInstallProblemText(const PackInstallProblem& problem) {
    const std::wstring character = NarrowToWide(problem.character);
    switch (problem.failure) {
        case PackInstallFailure::kNone:
            break;
        case PackInstallFailure::kNotAPack:
            return L"Not installed: the file is not a gear pack.";
        case PackInstallFailure::kDamaged:
            return L"Not installed: the gear pack is damaged.";
        case PackInstallFailure::kTooManyEntries:
            return L"Not installed: the gear pack holds too many files.";
        case PackInstallFailure::kUnknownCharacter:
            return L"Not installed: the gear pack is for a Glimmeron this game does not have.";
        case PackInstallFailure::kNotCopied:
            return L"Not installed: the gear pack could not be copied into the game's folder.";
    }
    return {};
}

std::wstring PackInstalledText(const PackInstallProblem& outcome,
                               const std::string& playingCharacter) {
    std::wstring text = L"New Gear have been installed";
    if (!outcome.installedAs.empty()) text += L" as " + NarrowToWide(outcome.installedAs);
    if (!playingCharacter.empty() && outcome.character != playingCharacter) {
        const std::wstring name = NarrowToWide(outcome.character);
        text += L" for " + name + L": they show when " + name + L" is chosen.";
    } else if (!outcome.installedAs.empty()) {
        text += L".";
    }
    if (!outcome.installedAs.empty())
        text += L" The pack of that name that came with the game stays as it was.";
    return text;
}

bool InstallPackFile(const std::wstring& packPath, const PackInstallFolders& folders,
                     bool engineRunning, PackInstallProblem* problem) {
    const std::string packPathA = WideToNarrow(packPath);
    std::string info;
    if (!ReadPackInfo(packPath, folders.cacheFolder, &info)) {
        LogText(L"Not a content pack (no readable info): " + packPath);
        return Refuse(problem, UnreadableInfoFailure(packPathA));
    }
    // Removing an item re-packs the pack, which holds at most this many entries.
    if (ListZipEntries(packPathA, "").size() > kMaxZipEntries) {
        LogText("Pack refused, it holds more than " + std::to_string(kMaxZipEntries) +
                " entries: " + packPathA);
        return Refuse(problem, PackInstallFailure::kTooManyEntries);
    }
    const std::string character = TrimmedName(info);
    const std::string clusters = WideToNarrow(folders.dataFolder) + character + "/Clusters/";
    std::error_code error;
    if (!IsPlainFolderName(character) || !fs::is_directory(clusters, error)) {
        LogText("Pack refused, its info names no character folder: " + character);
        return Refuse(problem, PackInstallFailure::kUnknownCharacter, character);
    }
    const std::string packName = WideToNarrow(SplitPathW(packPath).second);
    const std::string installedName = InstalledName(clusters, packName);
    if (installedName.empty()) {
        LogText("Pack not copied, the game's own pack has its name and no other is free: " +
                packName);
        return Refuse(problem, PackInstallFailure::kNotCopied, character);
    }
    if (installedName != packName) {
        LogText("Pack named like one of the game's own installed as " + installedName + ": " +
                packPathA);
    }
    const std::string destination = clusters + installedName;
    if (!CopyPack(packPathA, destination)) {
        LogText("Pack not copied to " + destination);
        return Refuse(problem, PackInstallFailure::kNotCopied, character);
    }
    if (!engineRunning) {
        const std::string marker = WideToNarrow(folders.markerFolder) + "settings";
        if (std::FILE* file = std::fopen(marker.c_str(), "w")) std::fclose(file);
    }
    if (problem != nullptr)
        *problem = {PackInstallFailure::kNone, character,
                    installedName != packName ? installedName : std::string()};
    return true;
}

PackInstallFolders GamePackInstallFolders(const Application* application) {
    const std::wstring exeFolder = GetExeDirectoryW();
    PackInstallFolders folders;
    folders.dataFolder = exeFolder;
    if (application != nullptr && application->params.dataFolder != nullptr)
        folders.dataFolder += application->params.dataFolder;
    folders.cacheFolder = exeFolder + L"cache/";
    folders.markerFolder = exeFolder;
    return folders;
}

bool InstallGearPack(const std::wstring& path, Application* application, bool engineRunning,
                     PackInstallProblem* problem) {
    if (path.empty()) return false;
    return InstallPackFile(path, GamePackInstallFolders(application), engineRunning, problem);
}
