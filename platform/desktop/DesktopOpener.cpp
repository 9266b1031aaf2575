#include "platform/desktop/DesktopOpener.h"

#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

#include <thread>

extern char** environ;

namespace platform {

namespace {

constexpr int kPollStepMs = 5;

bool Reaped(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
}

}  // namespace

bool OpenWithDesktop(const std::string& target, int waitMs) {
    char program[] = "xdg-open";
    std::string argument = target;
    char* argv[] = {program, argument.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return false;

    for (int waited = 0; waited < waitMs; waited += kPollStepMs) {
        if (Reaped(pid)) return true;
        timespec step{0, kPollStepMs * 1000000L};
        nanosleep(&step, nullptr);
    }
    if (Reaped(pid)) return true;
    // The opener keeps running (a program started directly): reap it when it ends, so that
    // it leaves no zombie behind.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return true;
}

}  // namespace platform
