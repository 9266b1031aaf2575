#pragma once
// A private X server for one test: Xvfb picks a free display itself (-displayfd) and is
// ended when the session object goes away.
#include <sys/types.h>

#include <string>
#include <vector>

class XvfbSession {
  public:
    // extraArgs go to Xvfb, for example {"-screen", "0", "1280x1024x24"}.
    explicit XvfbSession(std::vector<std::string> extraArgs = {});
    ~XvfbSession();
    XvfbSession(const XvfbSession&) = delete;
    XvfbSession& operator=(const XvfbSession&) = delete;

    bool ok() const { return !display_.empty(); }
    // ":N"
    const std::string& display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

// A child process started without a shell; killed (SIGTERM, then SIGKILL) and reaped when
// the object goes away unless it was waited for.
class ChildProcess {
  public:
    ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // Exit status (WEXITSTATUS, or 128 + signal), or -1 when it did not end in time.
    int Wait(int timeoutMs);
    bool Running();
    void Terminate();

  private:
    pid_t pid_ = -1;
    int status_ = -1;
};
