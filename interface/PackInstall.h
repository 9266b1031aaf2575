#pragma once
// Installing a content pack: the pack's "info" entry names the character folder it belongs
// to; the pack file is copied into that character's "Clusters/" folder.
#include <string>

class Application;

struct PackInstallFolders {
    std::wstring dataFolder;    // holds the character folders; ends in "/"
    std::wstring cacheFolder;   // where "info" is extracted; ends in "/"
    std::wstring markerFolder;  // where the installed-pack marker "settings" goes; ends in "/"
    // The character the game plays; when set, a pack for another one is refused.
    std::string playingCharacter;
};

// Why a pack was not installed, for the user who asked.
enum class PackInstallFailure {
    kNone,
    kNotAPack,          // not an archive, or an archive without "info"
    kDamaged,           // an archive whose "info" cannot be read
    kTooManyEntries,    // more entries than a re-pack can hold
    kUnknownCharacter,  // "info" names no character folder of the game
    kOtherCharacter,    // a pack for another character than the one playing
    kNotCopied,         // the copy into "Clusters/" failed
};

struct PackInstallProblem {
    PackInstallFailure failure = PackInstallFailure::kNone;
    std::string character;  // the name "info" gave, trimmed
    // The file name the pack was installed under when its own is that of a pack that came
    // with the game (which stays as it was); empty otherwise.
    std::string installedAs;
};

// The sentence that tells the user why the pack was not installed.
std::wstring PackInstallProblemText(const PackInstallProblem& problem);
// What is said once the pack is installed: what a pack named like one of the game's own was
// installed as.
std::wstring PackInstalledText(const PackInstallProblem& outcome);

// False when "info" cannot be read, names no character folder (white space around the name
// is dropped; a path that would lead out of the data folder is refused), names another
// character than folders.playingCharacter, or the copy fails; *problem (when given) then says
// why. The copy replaces a pack of the same name only once it is complete; a pack that came
// with the game is never replaced: a pack named like one is installed under the first free
// name "NAME 2.zcp", "NAME 3.zcp", ... (problem->installedAs). Without
// engineRunning the marker file is left for the next start to announce.
bool InstallPackFile(const std::wstring& packPath, const PackInstallFolders& folders,
                     bool engineRunning, PackInstallProblem* problem = nullptr);

// The game's folders (executable folder + the start record's data folder).
PackInstallFolders GamePackInstallFolders(const Application* application,
                                          const std::string& playingCharacter);

// As above with the game's folders (executable folder + the start record's data folder).
bool InstallGearPack(const std::wstring& path, Application* application, bool engineRunning,
                     const std::string& playingCharacter = "",
                     PackInstallProblem* problem = nullptr);
