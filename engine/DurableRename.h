#pragma once
// Putting a completely written file in place so that a power cut leaves the old file or the
// new one: the new file's data reaches the disk before the rename, and the rename itself
// (the folder's entry) after it.
#include <string>
#include <string_view>

// Flushes temporary to disk, renames it to path and flushes path's folder (as far as the
// file system allows). When the flush or the rename fails the temporary is removed and false
// is returned.
bool RenameDurably(const std::string& temporary, const std::string& path);

// Flushes the folder's entries (creations, renames, removals) to disk.
bool SyncFolder(const std::string& folder);

// Writes bytes to a temporary file beside path, checking every write, the flush to disk and
// the close, then renames it over path. On any failure the temporary is removed, path keeps
// its old content, false is returned and *why (when given) says what failed.
bool WriteFileDurably(const std::string& path, std::string_view bytes, std::string* why = nullptr);
