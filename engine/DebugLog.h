#pragma once
// The debug log: "debugLog.txt" next to the executable, emptied when it is opened.
// Writing never fails the caller; after kDebugLogMaxEntries entries the rest is dropped.
#include <string>
#include <string_view>

inline constexpr unsigned kDebugLogMaxEntries = 500000;

// Opens (creates or empties) the log and resets the entry count. Without an argument the
// file is GetExeDirectoryA() + "debugLog.txt".
void OpenDebugLog();
void OpenDebugLogAt(const std::string& path);
void CloseDebugLog();

// "%s,\n"
void LogText(std::string_view text);
void LogText(std::wstring_view text);
// "%s = (%4.3ff, %4.3ff, %4.3ff)\n"
void LogVector(std::string_view name, double x, double y, double z);
// "%s = %f\n"
void LogNumber(std::string_view name, double value);

unsigned DebugLogEntryCount();
