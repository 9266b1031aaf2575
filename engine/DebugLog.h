#pragma once
// The debug log: "debugLog.txt" next to the executable, emptied when it is opened.
// Writing never fails the caller; after kDebugLogMaxEntries entries the rest is dropped.
#include <string>
#include <string_view>

inline constexpr unsigned kDebugLogMaxEntries = 500000;

// Opens (creates, and empties unless told to keep it) the log and resets the entry count.
// Every entry goes to the file's end at the time it is written, so a log that another process
// writes to, or that someone emptied meanwhile, stays readable. Without a path the file is
// GetExeDirectoryA() + "debugLog.txt".
void OpenDebugLog(bool empty = true);
void OpenDebugLogAt(const std::string& path, bool empty = true);
void CloseDebugLog();

// "%s,\n"
void LogText(std::string_view text);
void LogText(std::wstring_view text);
// "%s = (%4.3ff, %4.3ff, %4.3ff)\n"
void LogVector(std::string_view name, double x, double y, double z);
// "%s = %f\n"
void LogNumber(std::string_view name, double value);

unsigned DebugLogEntryCount();
