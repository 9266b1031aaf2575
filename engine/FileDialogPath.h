#pragma once
// How a file dialog completes the name the user typed.
#include <string>

// `path` with "." + `extension` appended when its file name has no extension. An open
// dialog keeps a name that exists as typed (a file without extension can be opened).
std::wstring WithDefaultExtension(const std::wstring& path, const std::wstring& extension,
                                  bool open);
