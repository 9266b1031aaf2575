#pragma once
// Installing a content pack: the pack's "info" entry names the character folder it belongs
// to; the pack file is copied into that character's "Clusters/" folder.
#include <string>

class Application;

struct PackInstallFolders {
    std::wstring dataFolder;    // holds the character folders; ends in "/"
    std::wstring cacheFolder;   // where "info" is extracted; ends in "/"
    std::wstring markerFolder;  // where the installed-pack marker "settings" goes; ends in "/"
};

// False when "info" cannot be read, names no plain folder name (a path that would lead out
// of the data folder is refused), or the copy fails; the character's "Clusters/" folder must
// exist. The copy replaces a pack of the same name only once it is complete. Without
// engineRunning the marker file is left for the next start to announce.
bool InstallPackFile(const std::wstring& packPath, const PackInstallFolders& folders,
                     bool engineRunning);

// As above with the game's folders (executable folder + the start record's data folder).
bool InstallGearPack(const std::wstring& path, Application* application, bool engineRunning);
