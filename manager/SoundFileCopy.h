#pragma once
// Copying a sound file the user picked into the data folder's "Sounds/" folder without
// replacing a file that is there already.
#include <string>

// Copies source into folder under its own name, or "1name", "2name", ... when that name is
// taken, and returns the name used. The copy is written beside the destination and renamed
// only once complete. Returns an empty name, leaving nothing behind, when the source is not a
// readable regular file, the copy fails or no free name is left.
std::wstring CopySoundIntoFolder(const std::wstring& source, const std::wstring& folder);
