#pragma once
// The size limit of every picture and texture decoded from a file: nothing the game shows
// needs more, and the decoders allocate what the file's header declares. The game's pictures
// are PNG and DDS files; a file is taken for what its first bytes say it is, whatever its
// name.
#include <string>

namespace platform {

inline constexpr int kMaxPictureSide = 4096;

enum class PictureFormat { kUnknown, kPng, kDds };

// The format the file's first bytes name.
PictureFormat PictureFileFormat(const std::string& path);

// Width and height from the header of a PNG or DDS file. False (*error says why) for any
// other file or a header that cannot be read.
bool ReadPictureSize(const std::string& path, int* width, int* height, std::string* error);

// True when the file is a PNG or DDS picture of at most kMaxPictureSide on each side. Reads
// the header only; *error says why not otherwise.
bool PictureFileFits(const std::string& path, std::string* error);

}  // namespace platform
