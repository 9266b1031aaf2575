#pragma once
// Crash handling: when the process faults (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) or
// std::terminate runs, a text report (signal, address, backtrace, memory map) is written to a
// new file, the user is told in a message box that a separate process shows, and the process
// then ends with the signal's default action, so it never reports success after a crash.
//
// The report goes to the executable's folder, or to platform::UserStateDirectory() when that
// folder is not writable, as "<executable>-crash-<unix seconds>-<pid>[-<n>].txt", created
// exclusively. The message box is shown by the program kCrashNoticeProgram from the
// executable's folder; the crashed process waits until it is closed.
namespace platform {

inline constexpr const char* kCrashNoticeProgram = "glimmerons-crash-notice";

// Installs the handlers for the whole process (again is harmless) and prepares the calling
// thread. Only the first crash of a process is handled; a fault inside the handling itself
// gets the default action at once.
void InstallCrashHandler();

// Gives the calling thread an alternate signal stack, so that a stack overflow on it is
// reported as well. Every thread the system starts calls it first.
void PrepareThreadForCrashReports();

}  // namespace platform
