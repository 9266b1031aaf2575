#include "tests/support/XvfbSession.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace {

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
            const posix_spawn_file_actions_t* actions) {
    std::vector<std::string> envStrings;
    for (char** e = environ; *e != nullptr; ++e) envStrings.emplace_back(*e);
    for (const std::string& entry : extraEnv) {
        std::string key = entry.substr(0, entry.find('=') + 1);
        std::erase_if(envStrings, [&](const std::string& s) { return s.rfind(key, 0) == 0; });
        envStrings.push_back(entry);
    }
    std::vector<char*> args, env;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : envStrings) env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], actions, nullptr, args.data(), env.data()) != 0) return -1;
    return pid;
}

}  // namespace

XvfbSession::XvfbSession(std::vector<std::string> extraArgs) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (devNull >= 0) posix_spawn_file_actions_adddup2(&actions, devNull, 2);
    std::vector<std::string> argv = {"Xvfb", "-displayfd", "3", "-nolisten", "tcp"};
    if (extraArgs.empty()) extraArgs = {"-screen", "0", "1280x1024x24"};
    argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
    argv.insert(argv.end(), {"+extension", "Composite", "+extension", "RANDR"});
    pid_ = Spawn(argv, {}, &actions);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (devNull >= 0) close(devNull);
    std::string number;
    pollfd pfd{fds[0], POLLIN, 0};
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
    pid_ = Spawn(argv, extraEnv, nullptr);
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
            pid_ = -1;
            return status_;
        }
        if (std::chrono::steady_clock::now() >= deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool ChildProcess::Running() { return pid_ > 0 && Wait(0) == -1; }

void ChildProcess::Terminate() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    if (Wait(3000) == -1 && pid_ > 0) {
        kill(pid_, SIGKILL);
        Wait(3000);
    }
}
