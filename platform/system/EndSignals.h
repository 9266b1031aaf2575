#pragma once
// The signals that ask a program to end (SIGTERM at logout or from a process manager, SIGHUP
// when its terminal or session goes, SIGINT from a terminal) turned into a call on a thread
// of its own, so that the program ends its ordinary way and keeps what the user did. The
// signal handler only writes the signal's number into a pipe; the watching thread reads it
// and calls onSignal, whatever the program's threads are doing then (a menu's loop, a wait
// for the other thread). Crash signals are not touched.
#include <functional>
#include <thread>

namespace platform {

class EndSignalWatch {
  public:
    // Installs the handlers; onSignal(signal number) runs on the watching thread, once per
    // signal received.
    explicit EndSignalWatch(std::function<void(int)> onSignal);
    // Puts the default actions back and ends the watching thread.
    ~EndSignalWatch();
    EndSignalWatch(const EndSignalWatch&) = delete;
    EndSignalWatch& operator=(const EndSignalWatch&) = delete;

  private:
    void Watch();

    std::function<void(int)> onSignal_;
    int readFd_ = -1;
    std::thread thread_;
};

}  // namespace platform
