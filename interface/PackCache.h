#pragma once
// Folders of the cache folder. Every use of a pack extracts into a fresh folder of its own,
// so that a pack never reads files another pack left behind and a name one pack turned into
// a folder cannot break the next one.
#include <string>

// cacheFolder + use + "/", emptied first (and made when missing). use is one of our own
// folder names, "emos/" + a pack's file name or "pack-info/" + a name of one call at most.
std::wstring FreshCacheFolder(const std::wstring& cacheFolder, const std::string& use);

// Moves a folder extracted beside the one in use (such as "skin-next/") into its place
// ("skin/"), which goes first; a log line says when it could not.
void MoveCacheFolderIntoPlace(const std::string& extracted, const std::string& folder);

// The pack's "info" entry, extracted into a folder of the cache of this call's own (any thread
// may call it) and removed again.
// *text (when not null) receives its text up to the first zero byte, at most 1024 bytes.
// False when the pack has no "info" that extracts as a regular file, or more than one.
bool ReadPackInfo(const std::wstring& packPath, const std::wstring& cacheFolder, std::string* text);
