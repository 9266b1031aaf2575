#pragma once
// The packs that came with the game. The build lists them in each character folder's
// "ShippedPacks.txt", one pack file name a line. Only a pack of such a name that holds a
// "default" entry is a default pack, whose items cannot be removed; an installed pack never
// takes the name of one that is there.
#include <string>
#include <vector>

inline constexpr char kShippedPacksFileName[] = "ShippedPacks.txt";

// The names listed for the character folder (ending with "/"); none when there is no list.
std::vector<std::string> ShippedPackNames(const std::string& characterFolder);

// Whether the pack file name is one of them. Letter case is ignored: a name that differs only
// in case would still be taken for the shipped pack by a user.
bool IsShippedPackName(const std::vector<std::string>& shipped, const std::string& packName);

// The character folder of a "Clusters/" folder (both ending with "/").
std::string CharacterFolderOfClusters(const std::string& clustersFolder);
