/*
 * Carries end signals from the handler to a watching thread through a pipe. The constructor
 * publishes the write end in signalWriteFd and starts the thread before it installs the handlers;
 * the destructor takes the handlers away first, then closes the write end, joins the thread and
 * closes the read end. signalWriteFd is shared by the process, so only one watch may exist at a
 * time.
 */
#include "platform/system/EndSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <string>

#include "platform/system/LogSink.h"

namespace platform {

namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};
std::atomic<int> signalWriteFd{-1};

void OnEndSignal(int signal) {
    // The interrupted code may be about to read errno, so it must find its own value.
    const int savedErrno = errno;
    const int fd = signalWriteFd.load();
    const auto byte = static_cast<unsigned char>(signal);
    // A full pipe already holds a request to end: nothing is lost when the write fails.
    if (fd >= 0 && write(fd, &byte, 1) < 0) errno = savedErrno;
    errno = savedErrno;
}

void SetHandler(void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kEndSignals) sigaction(signal, &action, nullptr);
}

}  // namespace

EndSignalWatch::EndSignalWatch(std::function<void(int)> onSignal) : onSignal_(std::move(onSignal)) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        Log("The end signals cannot be watched: no pipe");
        return;
    }
    readFd_ = fds[0];
    // Only the write end is non-blocking: the handler must not hang, while the thread should sleep
    // in read.
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    signalWriteFd = fds[1];
    thread_ = std::thread(&EndSignalWatch::Watch, this);
    SetHandler(OnEndSignal);
}

EndSignalWatch::~EndSignalWatch() {
    // No thread means that the pipe failed and no handler was installed.
    if (!thread_.joinable()) return;
    SetHandler(SIG_DFL);
    // The watching thread reads what is left, then the end of the pipe.
    close(signalWriteFd.exchange(-1));
    thread_.join();
    close(readFd_);
}

void EndSignalWatch::Watch() {
    for (;;) {
        unsigned char byte = 0;
        const ssize_t got = read(readFd_, &byte, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return;
        Log("Signal " + std::to_string(byte) + " received: the game ends");
        if (onSignal_) onSignal_(byte);
    }
}

}  // namespace platform
