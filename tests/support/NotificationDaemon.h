#pragma once
// A private session bus with a notification daemon (dunst) on an Xvfb display, for tests
// that read back what the program announced. Both end with the object.
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/XvfbSession.h"

struct ReceivedNotification {
    std::string appName, summary, body;
    long long timeoutMicroseconds = -1;
    // The daemon's number for it, larger for each later one (its history keeps only the last
    // few).
    long long id = -1;
};

class NotificationDaemon {
  public:
    explicit NotificationDaemon(const std::string& display);
    ~NotificationDaemon();
    NotificationDaemon(const NotificationDaemon&) = delete;
    NotificationDaemon& operator=(const NotificationDaemon&) = delete;

    // The bus runs and the daemon owns the notification service on it.
    bool ok() const { return ready_; }
    // "unix:path=...": goes into DBUS_SESSION_BUS_ADDRESS of the programs under test.
    const std::string& busAddress() const { return address_; }
    // Every notification received so far, oldest first (closes the ones on screen).
    std::vector<ReceivedNotification> Received();

  private:
    std::string display_;
    std::string address_;
    pid_t busPid_ = -1;
    std::unique_ptr<ChildProcess> daemon_;
    bool ready_ = false;
};

// Runs a program (no shell) and returns its standard output; `status` gets its exit status.
std::string RunAndCapture(const std::vector<std::string>& argv,
                          const std::vector<std::string>& extraEnv, int* status = nullptr);
