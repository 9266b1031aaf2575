/*
 * Turns a fatal signal or std::terminate into one written report and one notice to the user, then
 * ends the process by the default action. InstallCrashHandler prepares the report paths and then
 * registers OnCrashSignal and OnTerminate; both go through ClaimCrash, so a single thread does the
 * reporting. That thread fills a CrashDetails, and ReportAndNotify writes the file, prints a line
 * to stderr and shows the notice. The path and the terminate reason sit in static buffers that
 * need no lock, because only the claiming thread touches them.
 */
#include "platform/crash/CrashHandler.h"

#include <cxxabi.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/crash/CrashNotice.h"
#include "platform/crash/CrashReport.h"
#include "platform/crash/SignalSafeText.h"

namespace platform {
namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

// The once-only flag: the id of the thread that handles the crash, 0 before any crash.
std::atomic<long> crashingThread{0};
char reportPath[4096];
SignalSafeText<1024> terminateReason;

enum class Claim { kHandle, kNestedFault };

// A compare-exchange from 0 to the caller's thread id decides the owner. Finding its own id there
// means the handling itself faulted, so the caller skips the reporting; another thread's id parks
// the caller, which keeps it from ending the process before the report is done.
Claim ClaimCrash() {
    long self = long(syscall(SYS_gettid));
    long expected = 0;
    if (crashingThread.compare_exchange_strong(expected, self)) return Claim::kHandle;
    if (expected == self) return Claim::kNestedFault;
    // Another thread is already reporting and will end the process.
    while (true) pause();
}

void ReportAndNotify(const CrashDetails& details) {
    // Stays empty when no file is created, which makes CrashMessageText choose its wording without
    // a file name.
    reportPath[0] = '\0';
    int fd = CreateCrashReportFile(reportPath, sizeof reportPath);
    if (fd >= 0) {
        WriteCrashReport(fd, details);
        close(fd);
    }
    SignalSafeText<4200> line;
    line.Add("Fatal error: ");
    line.Add(fd >= 0 ? "crash report written to " : "no crash report could be written");
    line.Add(reportPath).Add("\n");
    ssize_t ignored = write(STDERR_FILENO, line.c_str(), line.size());
    (void)ignored;
    ShowCrashNotice(CrashMessageText(reportPath));
}

void RestoreDefaultAction(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

void OnCrashSignal(int signal, siginfo_t* info, void*) {
    if (ClaimCrash() == Claim::kHandle) {
        CrashDetails details;
        details.signal = signal;
        details.code = info != nullptr ? info->si_code : 0;
        // Only the hardware faults carry an address; an abort's si_addr means nothing.
        if (info != nullptr && signal != SIGABRT) details.address = info->si_addr;
        ReportAndNotify(details);
    }
    // The signal stays blocked while this runs, so it is delivered again with the default
    // action as soon as the handler returns (a fault also simply happens again).
    RestoreDefaultAction(signal);
    raise(signal);
}

void OnTerminate() {
    if (ClaimCrash() == Claim::kHandle) {
        terminateReason.Clear();
        terminateReason.Add("std::terminate called");
        // Null when no exception is being handled, for example when a joinable std::thread is
        // destroyed; the reason then names no type.
        if (const std::type_info* type = abi::__cxa_current_exception_type()) {
            int status = -1;
            char* readable = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
            terminateReason.Add(" after an uncaught exception of type ");
            // On failure readable is null, so the mangled name is used and the free below does
            // nothing.
            terminateReason.Add(status == 0 ? readable : type->name());
            std::free(readable);
        }
        CrashDetails details;
        details.signal = SIGABRT;
        details.reason = terminateReason.c_str();
        ReportAndNotify(details);
    }
    RestoreDefaultAction(SIGABRT);
    std::abort();
}

// Owns the mapping registered as this thread's signal stack; null memory means there is none. At
// thread exit the stack is disabled before it is unmapped, so that a late signal does not run on
// unmapped memory, and a stack that someone else registered since is left alone.
struct AlternateStack {
    void* memory = nullptr;
    std::size_t size = 0;

    ~AlternateStack() {
        if (memory == nullptr) return;
        stack_t current{};
        if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == memory) {
            stack_t off{};
            off.ss_flags = SS_DISABLE;
            sigaltstack(&off, nullptr);
        }
        munmap(memory, size);
    }
};

thread_local AlternateStack threadStack;

}  // namespace

void PrepareThreadForCrashReports() {
    stack_t current{};
    if (sigaltstack(nullptr, &current) != 0) return;
    // A thread that already has one (ours or a sanitizer's) keeps it.
    if ((current.ss_flags & SS_DISABLE) == 0) return;
    // An unknown minimum is reported as -1 and counts as 0; a minimum of 8192 gives 65536 + 8192 =
    // 73728 bytes.
    long minimum = sysconf(_SC_SIGSTKSZ);
    std::size_t size = 64 * 1024 + std::size_t(minimum > 0 ? minimum : 0);
    void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return;
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = size;
    if (sigaltstack(&stack, nullptr) != 0) {
        munmap(memory, size);
        return;
    }
    threadStack.memory = memory;
    threadStack.size = size;
}

void InstallCrashHandler() {
    // Has to come before the handlers are registered: a crash handled earlier would find empty
    // folder names and an unwinder not yet loaded.
    PrepareCrashReportPaths();
    struct sigaction action {};
    action.sa_sigaction = OnCrashSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    // With all five blocked during the handler, a hardware fault inside it is not handled again:
    // Linux ends the process with the default action.
    for (int signal : kCrashSignals) sigaddset(&action.sa_mask, signal);
    for (int signal : kCrashSignals) sigaction(signal, &action, nullptr);
    std::set_terminate(OnTerminate);
    PrepareThreadForCrashReports();
}

}  // namespace platform
