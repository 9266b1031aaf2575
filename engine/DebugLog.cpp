/*
 * Appends text entries to one process-wide file, with a mutex around the file pointer and the
 * entry count. The Log functions hand WriteEntry a callback that does the formatting, and it runs
 * only while a file is open and the entry limit is not reached. Entries logged before opening or
 * after closing are dropped silently.
 */
#include "engine/DebugLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "engine/StringHelpers.h"
#include "platform/system/LogSink.h"

namespace {

std::mutex logMutex;  // keeps entries whole when both threads write
FILE* logFile = nullptr;
unsigned logEntryCount = 0;

template <typename Writer>
void WriteEntry(Writer&& write) {
    std::lock_guard lock(logMutex);
    if (logFile == nullptr || logEntryCount >= kDebugLogMaxEntries) return;
    write(logFile);
    // Flushed per entry, so the lines already written survive a crash of the process.
    std::fflush(logFile);
    ++logEntryCount;
}

}  // namespace

void OpenDebugLogAt(const std::string& path, bool empty) {
    // The platform layer's lines (X errors, refused grabs, undecodable pictures) go here too.
    platform::SetLogSink([](std::string_view text) { LogText(text); });
    // Taken only after the sink is set: the sink ends in LogText, which locks this same
    // non-recursive mutex.
    std::lock_guard lock(logMutex);
    if (logFile != nullptr) std::fclose(logFile);
    logFile = nullptr;
    logEntryCount = 0;
    const int fd =
        open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (empty ? O_TRUNC : 0), 0644);
    if (fd < 0) return;
    logFile = fdopen(fd, "a");
    // When fdopen fails the descriptor still belongs to this function; after a success fclose
    // closes it.
    if (logFile == nullptr) close(fd);
}

void OpenDebugLog(bool empty) { OpenDebugLogAt(GetExeDirectoryA() + "debugLog.txt", empty); }

void CloseDebugLog() {
    std::lock_guard lock(logMutex);
    if (logFile != nullptr) std::fclose(logFile);
    logFile = nullptr;
}

void LogText(std::string_view text) {
    // A string_view need not end in a zero, so the precision gives printf the length.
    WriteEntry([&](FILE* f) { std::fprintf(f, "%.*s,\n", int(text.size()), text.data()); });
}

void LogText(std::wstring_view text) { LogText(WideToNarrow(std::wstring(text))); }

void LogVector(std::string_view name, double x, double y, double z) {
    WriteEntry([&](FILE* f) {
        std::fprintf(f, "%.*s = (%4.3ff, %4.3ff, %4.3ff)\n", int(name.size()), name.data(), x, y,
                     z);
    });
}

void LogNumber(std::string_view name, double value) {
    WriteEntry(
        [&](FILE* f) { std::fprintf(f, "%.*s = %f\n", int(name.size()), name.data(), value); });
}

unsigned DebugLogEntryCount() {
    std::lock_guard lock(logMutex);
    return logEntryCount;
}
