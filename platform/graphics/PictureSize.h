#pragma once
// The size limit of every picture and texture decoded from a file: nothing the game shows
// needs more, and the decoders allocate what the file's header declares.
#include <string>

namespace platform {

inline constexpr int kMaxPictureSide = 4096;

// True when the file's header names a picture format and a size of at most kMaxPictureSide
// on each side. Reads the header only; *error says why not otherwise.
bool PictureFileFits(const std::string& path, std::string* error);

}  // namespace platform
