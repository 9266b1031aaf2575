/*
 * Chooses a place for the crash report, creates the file and fills it. PrepareCrashReportPaths
 * does the string work ahead of time and leaves the results in static character arrays, which the
 * other functions only read, so they need no allocation during a crash. CreateCrashReportFile
 * tries the executable's folder and then the state folder through CreateIn, and WriteCrashReport
 * sends header, backtrace and memory map to the descriptor it is given. The descriptor stays open;
 * closing it is the caller's job.
 */
#include "platform/crash/CrashReport.h"

#include <errno.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/crash/SignalSafeText.h"
#include "platform/system/ProcessInfo.h"

namespace platform {
namespace {

constexpr std::size_t kPathCapacity = 4096;
char executableDirectory[kPathCapacity];
char executableName[256];
char stateDirectory[kPathCapacity];

// Text that does not fit together with its terminator is dropped whole, since a cut path would
// name a different folder; CreateIn passes over a folder that is empty.
void CopyInto(char* target, std::size_t capacity, const std::string& text) {
    if (text.size() >= capacity) {
        target[0] = '\0';
        return;
    }
    std::memcpy(target, text.c_str(), text.size() + 1);
}

// write may take only part of the data, so the rest is offered again. An interrupted call is
// repeated, while any other error gives up silently and leaves a shorter report.
void WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        data += written;
        size -= std::size_t(written);
    }
}

template <std::size_t N>
void WriteText(int fd, const SignalSafeText<N>& text) {
    WriteAll(fd, text.c_str(), text.size());
}

const char* SignalName(int signal) {
    switch (signal) {
        case SIGSEGV:
            return "SIGSEGV (invalid memory access)";
        case SIGBUS:
            return "SIGBUS (bus error)";
        case SIGILL:
            return "SIGILL (illegal instruction)";
        case SIGFPE:
            return "SIGFPE (arithmetic error)";
        case SIGABRT:
            return "SIGABRT (abort)";
        default:
            return "unexpected signal";
    }
}

// Creates every missing folder of an absolute folder path ending in "/".
void MakeFolders(const char* folder) {
    char partial[kPathCapacity];
    std::size_t length = std::strlen(folder);
    if (length >= kPathCapacity) return;
    // Starts at 1 to pass over the root slash. For /home/a/state/ it makes /home, /home/a and
    // /home/a/state in turn. The result of mkdir is ignored: an existing folder is no problem, and
    // a real failure shows when CreateIn opens the file.
    for (std::size_t i = 1; i < length; ++i) {
        if (folder[i] != '/') continue;
        std::memcpy(partial, folder, i);
        partial[i] = '\0';
        mkdir(partial, 0700);
    }
}

int CreateIn(const char* folder, char* path, std::size_t pathCapacity) {
    if (folder[0] == '\0') return -1;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // The time is read once, so the tries differ only in the number at the end: with time
    // 1700000000 and process 42 the name ends in -1700000000-42.txt, then -1700000000-42-1.txt,
    // and so on up to -99.txt.
    for (int attempt = 0; attempt < 100; ++attempt) {
        SignalSafeText<kPathCapacity> name;
        name.Add(folder).Add(executableName).Add("-crash-").AddDecimal(now.tv_sec).Add("-");
        name.AddDecimal(getpid());
        if (attempt > 0) name.Add("-").AddDecimal(attempt);
        name.Add(".txt");
        // Add cuts silently at the capacity, so a name that fills the buffer may be incomplete and
        // is refused. The test also ensures that the copy into path has room for the terminator.
        if (name.size() + 1 >= pathCapacity || name.size() + 1 >= kPathCapacity) return -1;
        // O_EXCL makes open fail with EEXIST when the name is taken, even by a symbolic link, so
        // an existing file is not overwritten.
        int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            std::memcpy(path, name.c_str(), name.size() + 1);
            return fd;
        }
        // Only a taken name is worth another number; a read-only folder would refuse each one, so
        // the caller gets to try its next folder at once.
        if (errno != EEXIST) return -1;
    }
    return -1;
}

}  // namespace

void PrepareCrashReportPaths() {
    std::string executable = ExecutablePath();
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole text becomes
    // the name.
    std::string name = executable.substr(executable.find_last_of('/') + 1);
    CopyInto(executableDirectory, sizeof executableDirectory, ExecutableDirectory());
    CopyInto(executableName, sizeof executableName, name.empty() ? "crash" : name);
    CopyInto(stateDirectory, sizeof stateDirectory, UserStateDirectory());
    // The first call loads the unwinder; inside a signal handler that would not be safe.
    void* frames[4];
    backtrace(frames, 4);
}

const char* CrashExecutableDirectory() { return executableDirectory; }

int CreateCrashReportFile(char* path, std::size_t pathCapacity) {
    int fd = CreateIn(executableDirectory, path, pathCapacity);
    if (fd >= 0) return fd;
    MakeFolders(stateDirectory);
    return CreateIn(stateDirectory, path, pathCapacity);
}

void WriteCrashReport(int fd, const CrashDetails& details) {
    SignalSafeText<1024> header;
    header.Add("Crash report of ").Add(executableDirectory).Add(executableName).Add("\n");
    header.Add("signal: ").AddDecimal(details.signal).Add(" ").Add(SignalName(details.signal));
    header.Add(", code ").AddDecimal(details.code).Add("\n");
    header.Add("address: ").AddHex(reinterpret_cast<std::uintptr_t>(details.address)).Add("\n");
    if (details.reason != nullptr) header.Add("reason: ").Add(details.reason).Add("\n");
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    header.Add("process: ").AddDecimal(getpid()).Add(", thread: ");
    header.AddDecimal(long(syscall(SYS_gettid))).Add("\n");
    header.Add("time: ").AddDecimal(now.tv_sec).Add(" (seconds since 1970-01-01 UTC)\n");
    header.Add("\nbacktrace:\n");
    // The header goes out before the stack is walked, so a fault during the backtrace still leaves
    // the signal and the address in the file.
    WriteText(fd, header);

    void* frames[64];
    int count = backtrace(frames, 64);
    // Writes straight to the descriptor, where backtrace_symbols would allocate its result.
    backtrace_symbols_fd(frames, count, fd);

    static const char kMapsTitle[] = "\nmemory map:\n";
    // The - 1 leaves out the literal's terminating zero.
    WriteAll(fd, kMapsTitle, sizeof kMapsTitle - 1);
    int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps < 0) return;
    char buffer[4096];
    while (true) {
        ssize_t got = read(maps, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        WriteAll(fd, buffer, std::size_t(got));
    }
    close(maps);
}

}  // namespace platform
