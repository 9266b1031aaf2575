/*
 * Starts a child program directly with fork and exec and tells the caller whether the exec worked.
 * MergedEnvironment builds the child's variables, and SpawnTestChild turns them and the arguments
 * into pointer arrays before forking. A close-on-exec pipe carries the outcome back: a failed exec
 * sends its errno, while a successful one closes the pipe without a byte.
 */
#include "tests/support/TestChild.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extraEnv) {
    std::vector<std::string> strings;
    for (char** e = environ; *e != nullptr; ++e) strings.emplace_back(*e);
    for (const std::string& entry : extraEnv) {
        // The key keeps its "=", so "PATH=" replaces PATH but leaves a name such as "PATHS="
        // alone. Each entry must contain "=".
        std::string key = entry.substr(0, entry.find('=') + 1);
        std::erase_if(strings, [&](const std::string& s) { return s.rfind(key, 0) == 0; });
        strings.push_back(entry);
    }
    return strings;
}

pid_t SpawnTestChild(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
                     const std::vector<std::pair<int, int>>& redirects) {
    if (argv.empty()) return -1;
    // Everything the child needs is prepared before fork: after it only async-signal-safe calls.
    std::vector<std::string> envStrings = MergedEnvironment(extraEnv);
    // These pointers borrow from argv and envStrings, which must stay unchanged until the exec.
    std::vector<char*> args, env;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : envStrings) env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) != 0) return -1;
    const pid_t parent = getpid();

    pid_t pid = fork();
    if (pid == 0) {
        // Linux ties this signal to the thread that forked, so a child also dies when that thread
        // ends.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);  // the test ended before the child got here
        for (const auto& [from, to] : redirects) {
            if (from == to) {
                // dup2 onto the same number changes nothing, so close-on-exec has to be cleared by
                // hand; a real dup2 copy starts without it.
                fcntl(from, F_SETFD, 0);  // keep it open across exec
            } else {
                dup2(from, to);
            }
        }
        execvpe(args[0], args.data(), env.data());
        int error = errno;
        ssize_t ignored = write(errorPipe[1], &error, sizeof error);
        (void)ignored;
        _exit(127);
    }
    // The parent's own write end must be closed first, or the read below would never see the end
    // of the pipe.
    close(errorPipe[1]);
    if (pid < 0) {
        close(errorPipe[0]);
        return -1;
    }
    int error = 0;
    ssize_t got = read(errorPipe[0], &error, sizeof error);  // closes on a successful exec
    close(errorPipe[0]);
    if (got == sizeof error) {
        // The child that could not exec is reaped here, since the caller gets no pid to wait for.
        waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}
