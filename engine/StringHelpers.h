#pragma once
// String, path, number and date helpers shared by every subsystem.
// Narrow text is UTF-8, wide text is std::wstring. Paths use "/" only; folders end with "/".
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Exact conversions; invalid input gives the empty string.
std::string WideToNarrow(const std::wstring& wide);
std::wstring NarrowToWide(const std::string& narrow);
// Whether the bytes are UTF-8 text (NarrowToWide gives nothing for bytes that are not).
bool IsUtf8Text(const std::string& narrow);

// Folder of the running executable (not of the library), ending with "/".
std::wstring GetExeDirectoryW();
std::string GetExeDirectoryA();

// Folder (up to and including the last separator, "\" read as "/") and file name.
std::pair<std::wstring, std::wstring> SplitPathW(const std::wstring& path);
std::pair<std::string, std::string> SplitPathA(const std::string& path);
// Directory part (separators kept as they are) and name with extension.
std::pair<std::wstring, std::wstring> SplitFileName(const std::wstring& path);

// Tokens between runs of delimiters; "" gives one empty token, all-delimiters gives none.
std::vector<std::string> SplitString(const std::string& text, const std::string& delimiters);

// Creates every folder on the way to the file named by path (the file itself is not made).
void MakeDirectories(const std::string& path);

bool StartsWith(const std::string& text, const std::string& prefix);
bool StartsWithW(const std::wstring& text, const std::wstring& prefix);

// Stream formatting in the classic locale, whatever the process locale is.
std::string IntToString(int value);
std::string FloatToString(float value);
int StringToInt(const std::string& text);

// 64-bit file time (100 ns since 1601-01-01 UTC) as "MM/DD/YYYY" in local time.
std::wstring FormatFileDate(std::uint64_t fileTime);
// File time of a Unix time in seconds, and back.
std::uint64_t UnixTimeToFileTime(std::int64_t unixSeconds);
