/*
 * Reads the list of shipped pack names from a character folder and matches file names against it.
 * CharacterFolderOfClusters yields the folder that ShippedPackNames expects, and IsShippedPackName
 * searches the names that one returned.
 */
#include "interface/ShippedPacks.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include "engine/StringHelpers.h"

namespace {

// The list is a few lines written by the build; anything longer is not that list.
constexpr std::size_t kMaxShippedPacks = 256;

bool SameLetters(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // tolower is undefined for negative values, which a plain char above 127 may have.
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

std::vector<std::string> ShippedPackNames(const std::string& characterFolder) {
    std::vector<std::string> names;
    std::ifstream list(characterFolder + kShippedPacksFileName);
    // A missing list fails the first getline and gives no names; blank lines do not count towards
    // the limit.
    for (std::string line; names.size() < kMaxShippedPacks && std::getline(list, line);) {
        // Lines ending in CR LF would otherwise keep the CR and match no file name.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) names.push_back(line);
    }
    return names;
}

bool IsShippedPackName(const std::vector<std::string>& shipped, const std::string& packName) {
    return std::any_of(shipped.begin(), shipped.end(), [&packName](const std::string& name) {
        return SameLetters(name, packName);
    });
}

std::string CharacterFolderOfClusters(const std::string& clustersFolder) {
    std::string folder = clustersFolder;
    // Without its final slash, "Hero/Clusters/" splits before "Clusters" rather than after it.
    if (!folder.empty() && folder.back() == '/') folder.pop_back();
    return SplitPathA(folder).first;
}
