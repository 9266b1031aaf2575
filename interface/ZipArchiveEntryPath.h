#pragma once
// Where an archive entry may be written. Entry names come from the archive and are not
// trusted: only plain relative names below the destination folder are accepted.
#include <string>

// False for an empty name, an absolute name, a drive prefix ("C:"), a backslash, a NUL or
// a ".." component.
bool IsSafeEntryName(const std::string& name);

// Why a safe name cannot be a file on this system: "not UTF-8" (every name the game shows
// or keeps is UTF-8 text) or "too long for the disk" (a part longer than a file name may
// be); empty when it can.
std::string EntryNameProblem(const std::string& name);

// The name for a log line: bytes that are not text shown as \xNN.
std::string PrintableEntryName(const std::string& name);

// Makes destination (ending with "/") and the folders of entryName below it (a name ending
// with "/" is a folder itself). Refuses, making nothing further, when a path below the
// destination exists as anything but a real folder (a symbolic link could lead outside).
bool MakeEntryFolders(const std::string& destination, const std::string& entryName);

// True when folder + entryName is a regular file reached through real folders only: no
// symbolic link on the way below folder, and entryName a safe name.
bool IsPlainFileBelow(const std::string& folder, const std::string& entryName);
