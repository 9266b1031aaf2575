#pragma once
// PNG files through the PNG loader alone: a file is decoded only when its first bytes say it
// is a PNG of at most kMaxPictureSide a side (PictureSize.h), so no other format the system's
// picture library knows (some of which take minutes or gigabytes for a small file) is ever
// reached, whatever the file's name. Decoding a bounded PNG takes bounded time and memory.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string>

namespace platform {

// The decoded picture (the caller releases it with g_object_unref), or null with *error
// saying why.
GdkPixbuf* ReadPngFile(const std::string& path, std::string* error);

}  // namespace platform
