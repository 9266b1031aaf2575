#pragma once
// The crash report file: where it goes, how it is named, what it holds. Everything here is
// async-signal-safe once PrepareCrashReportPaths has run.
#include <cstddef>

namespace platform {

struct CrashDetails {
    int signal = 0;
    int code = 0;                   // si_code; 0 when the crash did not come from a signal
    const void* address = nullptr;  // fault address; null when there is none
    const char* reason = nullptr;   // extra line, for example the uncaught exception's message
};

// Reads the executable's and the per-user state folder once, outside any signal handler.
void PrepareCrashReportPaths();

// Creates a new report file (never replacing one) in the executable's folder, or in the
// per-user state folder when that is not writable. Returns the open descriptor and copies the
// file's path into path; -1 when neither folder takes a file.
int CreateCrashReportFile(char* path, std::size_t pathCapacity);

// Writes the report: what happened, where, the backtrace of the calling thread and the
// process's memory map.
void WriteCrashReport(int fd, const CrashDetails& details);

// The crashed executable's folder, as prepared ("" before PrepareCrashReportPaths).
const char* CrashExecutableDirectory();

}  // namespace platform
