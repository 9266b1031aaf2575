#pragma once
// A program under test whose standard output is read line by line (no shell).
#include <sys/types.h>

#include <string>
#include <vector>

class OutputReadingProcess {
  public:
    OutputReadingProcess(const std::vector<std::string>& argv,
                         const std::vector<std::string>& extraEnv);
    // SIGTERM, then SIGKILL, unless it was waited for.
    ~OutputReadingProcess();
    OutputReadingProcess(const OutputReadingProcess&) = delete;
    OutputReadingProcess& operator=(const OutputReadingProcess&) = delete;

    bool started() const { return pid_ > 0; }
    // The next whole line (without "\n"); "" when none came within timeoutMs or output ended.
    std::string ReadLine(int timeoutMs);
    // Reads lines until one equals `line`; false when it did not come in time.
    bool WaitForLine(const std::string& line, int timeoutMs);
    // Exit status (or 128 + signal); -1 when it did not end in time.
    int Wait(int timeoutMs);

  private:
    pid_t pid_ = -1;
    int output_ = -1;
    int status_ = -1;
    std::string buffer_;
};
