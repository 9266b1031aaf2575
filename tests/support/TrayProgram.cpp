/*
 * Runs a program with its standard output on a pipe and hands that output back line by line. Bytes
 * from the pipe collect in buffer_, from which ReadLine cuts one line at a time, and WaitForLine
 * repeats ReadLine until a line matches. Wait keeps the exit status in status_, which tells later
 * calls and the destructor that the child is already reaped.
 */
#include "tests/support/TrayProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/support/TestChild.h"

OutputReadingProcess::OutputReadingProcess(const std::vector<std::string>& argv,
                                           const std::vector<std::string>& extraEnv) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    pid_ = SpawnTestChild(argv, extraEnv, {{fds[1], 1}});
    // With the parent's copy closed, reading reports the end of output once the child's side is
    // closed, or at once if nothing started.
    close(fds[1]);
    output_ = fds[0];
}

OutputReadingProcess::~OutputReadingProcess() {
    if (pid_ > 0 && status_ < 0) {
        kill(pid_, SIGTERM);
        if (Wait(5000) < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    if (output_ >= 0) close(output_);
}

std::string OutputReadingProcess::ReadLine(int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        size_t newline = buffer_.find('\n');
        if (newline != std::string::npos) {
            std::string line = buffer_.substr(0, newline);
            // Whatever follows the newline stays for the next call, as one read may bring several
            // lines or only part of one.
            buffer_.erase(0, newline + 1);
            return line;
        }
        // Recomputed on each pass, so output arriving in pieces does not extend the total wait.
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                           end - std::chrono::steady_clock::now())
                           .count());
        if (left <= 0 || output_ < 0) return "";
        pollfd pfd{output_, POLLIN, 0};
        if (poll(&pfd, 1, left) <= 0) return "";
        char chunk[512];
        ssize_t n = read(output_, chunk, sizeof chunk);
        if (n <= 0) return "";
        buffer_.append(chunk, size_t(n));
    }
}

bool OutputReadingProcess::WaitForLine(const std::string& line, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                           end - std::chrono::steady_clock::now())
                           .count());
        // Lines that do not match are dropped and cannot be read again.
        if (ReadLine(left) == line) return true;
    }
    return false;
}

int OutputReadingProcess::Wait(int timeoutMs) {
    if (pid_ <= 0) return -1;
    if (status_ >= 0) return status_;
    // The child is checked before the first sleep, so a timeout of 0 still checks once; 25 checks
    // at 0, 10 and 20 ms.
    for (int waited = 0; waited <= timeoutMs; waited += 10) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // A child ended by SIGTERM (15) gives 143.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return status_;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}
