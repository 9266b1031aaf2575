#pragma once
// The playlists file: a character's "XML/Playlists.xml" and every ".emo" playlist file.
#include <memory>
#include <string>
#include <vector>

class AnimationPlaylist;
class SegBehavior;

// Appends the file's playlists (each entry with a fresh id). Entries whose animation the
// behaviour does not have are marked missing, and their packs listed in `missingPacks`
// (space separated, immediate repeats collapsed; an empty name too). True when an entry is
// missing. A file that cannot be read adds nothing. Repeat counts are kept as written.
// Bounded, each with a log line: playlists beyond 1000 in all (those already in the list
// count) and those named with more than 256 characters are left out, and a playlist keeps
// its first 1000 elements.
bool ReadPlaylistsXml(std::vector<std::unique_ptr<AnimationPlaylist>>* playlists,
                      const std::string& path, const SegBehavior* behavior,
                      std::string* missingPacks);
// Writes the playlists; the file is replaced only once the new one is complete. False (and
// a debug-log line) when it cannot be written.
bool WritePlaylistsXml(const std::vector<const AnimationPlaylist*>& playlists,
                       const std::string& path);
