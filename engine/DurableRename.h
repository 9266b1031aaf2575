#pragma once
// Putting a completely written file in place so that a power cut leaves the old file or the
// new one: the new file's data reaches the disk before the rename, and the rename itself
// (the folder's entry) after it.
#include <string>

// Flushes temporary to disk, renames it to path and flushes path's folder (as far as the
// file system allows). When the flush or the rename fails the temporary is removed and false
// is returned.
bool RenameDurably(const std::string& temporary, const std::string& path);

// Flushes the folder's entries (creations, renames, removals) to disk.
bool SyncFolder(const std::string& folder);
