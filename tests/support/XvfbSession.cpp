/*
 * Runs an X server and other child programs for as long as their objects live. The session passes
 * Xvfb the write end of a pipe and reads the chosen display number from it, so construction blocks
 * until the number arrives, the pipe ends or a wait times out. In ChildProcess, Wait does the
 * reaping, and Running and Terminate build on it; pid_ is positive only while a child is still to
 * be reaped.
 */
#include "tests/support/XvfbSession.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "tests/support/TestChild.h"

XvfbSession::XvfbSession(std::vector<std::string> extraArgs) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    // The 3 must match the number given to -displayfd below.
    std::vector<std::pair<int, int>> redirects = {{fds[1], 3}};
    if (devNull >= 0) redirects.push_back({devNull, 2});
    std::vector<std::string> argv = {"Xvfb", "-displayfd", "3", "-nolisten", "tcp"};
    // Arguments from the caller replace this default screen rather than add to it.
    if (extraArgs.empty()) extraArgs = {"-screen", "0", "1280x1024x24"};
    argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
    argv.insert(argv.end(), {"+extension", "Composite", "+extension", "RANDR"});
    pid_ = SpawnTestChild(argv, {}, redirects);
    // If Xvfb exits early, the read below then ends at once instead of waiting for the timeout.
    close(fds[1]);
    if (devNull >= 0) close(devNull);
    std::string number;
    pollfd pfd{fds[0], POLLIN, 0};
    // The 10 seconds apply to each byte, not to the whole number.
    while (pid_ > 0 && poll(&pfd, 1, 10000) > 0) {
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
}

XvfbSession::~XvfbSession() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::vector<std::string>& extraEnv) {
    pid_ = SpawnTestChild(argv, extraEnv);
}

ChildProcess::~ChildProcess() { Terminate(); }

int ChildProcess::Wait(int timeoutMs) {
    if (pid_ <= 0) return status_;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        int raw = 0;
        pid_t done = waitpid(pid_, &raw, WNOHANG);
        if (done == pid_) {
            status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            // Forgetting the pid keeps later calls from signalling a number the system may have
            // reused; they return the saved status instead.
            pid_ = -1;
            return status_;
        }
        // Checked after waitpid, so Wait(0) looks once without sleeping.
        if (std::chrono::steady_clock::now() >= deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// This reaps a child that has ended; its exit status remains available from Wait.
bool ChildProcess::Running() { return pid_ > 0 && Wait(0) == -1; }

void ChildProcess::Terminate() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    if (Wait(3000) == -1 && pid_ > 0) {
        kill(pid_, SIGKILL);
        Wait(3000);
    }
}
