/*
 * Runs a private D-Bus session bus and dunst on it, and reads back what dunst received through its
 * command line tool. The constructor starts the bus, takes the address it prints, starts the
 * daemon with that address and then asks the bus until the notification name has an owner. Any
 * step that fails returns early and leaves ready_ false. Received closes what is on screen,
 * fetches the history as JSON and cuts it into entries with a small scanner, and regular
 * expressions take the fields out of each entry.
 */
#include "tests/support/NotificationDaemon.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <thread>

#include "tests/support/TestChild.h"

namespace {

// Starts argv with its standard output (or `outputFd` when not 1) on a pipe; returns the
// pid and the pipe's reading end.
pid_t SpawnWithPipe(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
                    int outputFd, int* readEnd) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    pid_t pid = SpawnTestChild(argv, extraEnv, {{fds[1], outputFd}});
    // While this process holds the writing end, the reader would never see the end of the output.
    close(fds[1]);
    *readEnd = fds[0];
    return pid;
}

// The timeout applies to each wait for data, not to the whole read. With stopAtNewline it reads
// byte by byte and returns after the first line, which suits a program that keeps running with its
// pipe open.
std::string ReadAll(int fd, int timeoutMs, bool stopAtNewline) {
    std::string text;
    pollfd pfd{fd, POLLIN, 0};
    while (poll(&pfd, 1, timeoutMs) > 0) {
        char buffer[4096];
        ssize_t n = read(fd, buffer, stopAtNewline ? 1 : sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, size_t(n));
        if (stopAtNewline && text.back() == '\n') break;
    }
    return text;
}

// The "data" string of `field` in one entry of dunstctl's JSON history.
std::string Field(const std::string& entry, const std::string& field) {
    // The part before "data" cannot cross a closing brace, so the match stays inside the object of
    // the wanted field and does not pick up the next one's value.
    std::regex pattern("\"" + field +
                       "\"\\s*:\\s*\\{[^}]*?\"data\"\\s*:\\s*\"((?:[^\"\\\\]|\\\\.)*)\"");
    std::smatch match;
    if (!std::regex_search(entry, match, pattern)) return "";
    std::string raw = match[1], text;
    for (size_t i = 0; i < raw.size(); ++i) {
        // Undoes the escapes: \n becomes a line break, and other escaped characters simply lose
        // their backslash, so \" becomes a plain quote.
        if (raw[i] == '\\' && i + 1 < raw.size()) {
            char next = raw[++i];
            text += next == 'n' ? '\n' : next;
        } else {
            text += raw[i];
        }
    }
    return text;
}

long long Number(const std::string& entry, const std::string& field) {
    std::regex pattern("\"" + field + "\"\\s*:\\s*\\{[^}]*?\"data\"\\s*:\\s*(-?[0-9]+)");
    std::smatch match;
    // A missing number gives -1, the same value the fields of ReceivedNotification start with.
    return std::regex_search(entry, match, pattern) ? std::stoll(match[1]) : -1;
}

}  // namespace

std::string RunAndCapture(const std::vector<std::string>& argv,
                          const std::vector<std::string>& extraEnv, int* status) {
    int readEnd = -1;
    pid_t pid = SpawnWithPipe(argv, extraEnv, 1, &readEnd);
    // The output is read before the wait: a child that fills the pipe blocks until someone reads,
    // and would not exit.
    std::string output = pid > 0 ? ReadAll(readEnd, 15000, false) : "";
    if (readEnd >= 0) close(readEnd);
    int waitStatus = -1;
    if (pid > 0) waitpid(pid, &waitStatus, 0);
    // A child that did not start or was ended by a signal reports -1, since waitStatus then does
    // not describe a normal exit.
    if (status != nullptr) *status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
    return output;
}

NotificationDaemon::NotificationDaemon(const std::string& display) : display_(display) {
    int readEnd = -1;
    pid_t busPid =
        SpawnWithPipe({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=3"},
                      {"DISPLAY=" + display}, 3, &readEnd);
    if (busPid <= 0) return;
    // Stored before the next step that can return early, so that the destructor ends the bus in
    // those cases too.
    busPid_ = busPid;
    address_ = ReadAll(readEnd, 10000, true);
    close(readEnd);
    while (!address_.empty() && address_.back() == '\n') address_.pop_back();
    if (address_.empty()) return;
    std::vector<std::string> env = {"DISPLAY=" + display, "DBUS_SESSION_BUS_ADDRESS=" + address_};
    daemon_ = std::make_unique<ChildProcess>(std::vector<std::string>{"dunst"}, env);
    if (!daemon_->started()) return;
    // Asked without activation, so that the bus does not start a second daemon.
    for (int i = 0; i < 500 && !ready_; ++i) {
        // At most 500 questions with 20 ms between them, so about 10 s of rests plus the time the
        // questions take.
        std::string answer = RunAndCapture(
            {"dbus-send", "--session", "--print-reply=literal", "--dest=org.freedesktop.DBus",
             "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
             "string:org.freedesktop.Notifications"},
            env);
        ready_ = answer.find("true") != std::string::npos;
        if (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

NotificationDaemon::~NotificationDaemon() {
    // The daemon is a client of the bus, so it goes first; the wait below then reaps the bus
    // process.
    daemon_.reset();
    if (busPid_ > 0) {
        kill(busPid_, SIGTERM);
        waitpid(busPid_, nullptr, 0);
    }
}

std::vector<ReceivedNotification> NotificationDaemon::Received() {
    std::vector<std::string> env = {"DISPLAY=" + display_, "DBUS_SESSION_BUS_ADDRESS=" + address_};
    // The daemon moves every shown and waiting notification to its history before it answers.
    RunAndCapture({"dunstctl", "close-all"}, env);
    std::string json = RunAndCapture({"dunstctl", "history"}, env);
    std::vector<ReceivedNotification> received;
    // Each notification is an object one level inside the outer object.
    int depth = 0;
    // Braces inside quoted text, such as a body of "a } b", must not change the depth.
    bool inString = false;
    size_t entryStart = 0;
    for (size_t i = 0; i < json.size(); ++i) {
        char c = json[i];
        if (inString) {
            // Skips the escaped character, so that \" does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{') {
            if (++depth == 2) entryStart = i;
        } else if (c == '}') {
            // Compares the depth before the decrease: 2 means that this brace closes an entry,
            // while the fields' own objects close at 3.
            if (depth-- == 2) {
                std::string entry = json.substr(entryStart, i + 1 - entryStart);
                received.push_back({Field(entry, "appname"), Field(entry, "summary"),
                                    Field(entry, "body"), Number(entry, "timeout"),
                                    Number(entry, "id")});
            }
        }
    }
    // The history lists the newest first.
    std::reverse(received.begin(), received.end());
    return received;
}
