#pragma once
// The extracted copies of emo packs in the cache folder, cacheFolder + "emos/" + pack file
// name + "/". A copy is kept from one catalogue rebuild to the next while its pack is
// unchanged: beside the folder, "<pack file name>.stamp" records the pack's name, size and
// modification time, and is written only once every entry extracted. A pack that changed,
// or whose copy is incomplete, is extracted afresh into an emptied folder.
#include <optional>
#include <set>
#include <string>

// The folder (ending in "/") holding the pack's files; empty when the pack does not extract.
std::optional<std::wstring> ExtractedEmoPack(const std::string& packPath,
                                             const std::wstring& cacheFolder);

// Removes every copy in cacheFolder + "emos/" but those of the named pack files.
void RemoveOtherEmoPackCopies(const std::wstring& cacheFolder,
                              const std::set<std::string>& packFileNames);
