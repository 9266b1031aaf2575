/*
 * Keeps unpacked emo packs in the cache so that an unchanged pack is not extracted twice.
 * ExtractedEmoPack compares a stamp made from the pack file with the one stored beside its folder;
 * on a match it returns the folder as it is, otherwise it drops the stamp, extracts into a fresh
 * folder and stores the new stamp last. RemoveOtherEmoPackCopies uses the same folder and stamp
 * names to clear out packs that are not listed.
 */
#include "interface/EmoPackCache.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/BuildSettings.h"
#include "engine/DebugLog.h"
#include "engine/StringHelpers.h"
#include "interface/PackCache.h"
#include "interface/ZipArchive.h"

namespace {

constexpr char kStampSuffix[] = ".stamp";

// The cache folder must end in a separator, since the name is appended directly.
std::string EmosFolder(const std::wstring& cacheFolder) {
    return WideToNarrow(cacheFolder) + "emos/";
}

// What tells one state of the pack from another; empty when the pack cannot be read.
std::string PackStamp(const std::string& packPath, const std::string& packFileName) {
    struct stat status {};
    if (stat(packPath.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return "";
    return packFileName + "\n" + std::to_string(status.st_size) + "\n" +
           std::to_string(status.st_mtim.tv_sec) + "." + std::to_string(status.st_mtim.tv_nsec) +
           "\n";
}

// A missing file reads as empty text, which cannot match because the caller compares only a
// non-empty stamp.
std::string ReadStamp(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The stamp appears whole or not at all.
bool WriteStamp(const std::string& path, const std::string& stamp) {
    const std::string temporary = path + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << stamp;
        if (!file.flush()) return false;
    }
    std::error_code error;
    // The block above has closed the file, so the rename puts finished content in place of an
    // older stamp.
    std::filesystem::rename(temporary, path, error);
    return !error;
}

}  // namespace

std::optional<std::wstring> ExtractedEmoPack(const std::string& packPath,
                                             const std::wstring& cacheFolder) {
    const std::string packFileName = std::filesystem::path(packPath).filename().string();
    const std::string folder = EmosFolder(cacheFolder) + packFileName + "/";
    const std::string stampPath = EmosFolder(cacheFolder) + packFileName + kStampSuffix;
    // Taken before the extraction: if the pack changes meanwhile, the stored stamp is already out
    // of date and the next call extracts again.
    const std::string stamp = PackStamp(packPath, packFileName);
    std::error_code error;
    if (!stamp.empty() && std::filesystem::is_directory(folder, error) &&
        ReadStamp(stampPath) == stamp)
        return NarrowToWide(folder);
    // Goes before the folder is emptied, so an extraction cut short cannot leave a partial copy
    // beside a stamp that still matches.
    std::filesystem::remove(stampPath, error);
    const std::wstring fresh = FreshCacheFolder(cacheFolder, "emos/" + packFileName);
    std::vector<std::string> notExtracted;
    if (!ExtractZipEntries(NarrowToWide(packPath), BuildSettings::kArchivePassword, fresh, {},
                           &notExtracted))
        return std::nullopt;
    // An incomplete copy serves this time and is extracted again next time.
    if (!stamp.empty() && notExtracted.empty() && !WriteStamp(stampPath, stamp))
        LogText("Emo pack copy not marked as complete: " + stampPath);
    return fresh;
}

void RemoveOtherEmoPackCopies(const std::wstring& cacheFolder,
                              const std::set<std::string>& packFileNames) {
    const std::string emos = EmosFolder(cacheFolder);
    std::error_code error;
    std::filesystem::directory_iterator entries(emos, error);
    if (error) return;
    // Collected first, because removing entries during the listing could disturb the iteration.
    std::vector<std::filesystem::path> unused;
    for (const auto& entry : entries) {
        std::string name = entry.path().filename().string();
        // A stamp counts under its pack's name: "a.zcp.stamp" has 11 characters, and without the
        // last 6 it is "a.zcp".
        if (name.ends_with(kStampSuffix)) name.resize(name.size() - (sizeof kStampSuffix - 1));
        if (!packFileNames.contains(name)) unused.push_back(entry.path());
    }
    for (const auto& path : unused) std::filesystem::remove_all(path, error);
}
