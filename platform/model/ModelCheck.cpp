/*
 * Decides whether a model file may be loaded by running a separate program on it and judging how
 * that process ends. The file is first read and hashed, and a verdict already stored for the same
 * content is returned at once. Otherwise the child is spawned and polled until it exits or is
 * killed for using too much processor time or for standing still. Passes and refusals are stored
 * under a mutex; a check that could not be carried out is not.
 */
#include "platform/model/ModelCheck.h"

#include <fcntl.h>
#include <glib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <utility>

#include "platform/model/XFileLoader.h"
#include "platform/system/ProcessInfo.h"

extern char** environ;

namespace platform {

namespace {

// One millisecond between polls. It goes into tv_nsec as it is, so it must stay below one second.
constexpr long kPollStepNs = 1000000L;

// kNotChecked: the checking process itself failed; refused now, asked again next time.
enum class Verdict { kPassed, kRefused, kNotChecked };

// Content, not path or time: the pack cache extracts a pack afresh at every rebuild.
using FileKey = std::pair<std::uint64_t, std::string>;  // size, SHA-256

struct VerdictCache {
    std::mutex mutex;
    std::map<FileKey, std::pair<Verdict, std::string>> verdicts;
};

// A function-local static is built on first use, and its initialisation is thread-safe.
VerdictCache& Cache() {
    static VerdictCache cache;
    return cache;
}

bool ReadModelFile(const std::string& path, std::string* content, std::string* reason) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        *reason = "cannot open the file";
        return false;
    }
    // The file was opened at its end, so the position is its size; this lets an oversized file be
    // refused before its content is read.
    const std::streamoff size = file.tellg();
    if (size < 0 || static_cast<std::uint64_t>(size) > kMaxModelFileBytes) {
        *reason = "the file is larger than " + std::to_string(kMaxModelFileBytes >> 20) + " MiB";
        return false;
    }
    file.seekg(0);
    content->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (content->size() != static_cast<std::size_t>(size)) {
        *reason = "the file changed while it was read";
        return false;
    }
    return true;
}

std::string Digest(const std::string& content) {
    gchar* text = g_compute_checksum_for_data(
        G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(content.data()), content.size());
    std::string digest(text);
    g_free(text);
    return digest;
}

// Runs the checking program on path and waits for it to end.
Verdict RunCheck(const std::string& path, std::string* reason) {
    // posix_spawn takes argv as pointers to modifiable characters, hence the local string copies,
    // which must outlive the call.
    std::string program = ExecutableDirectory() + kModelCheckProgram;
    std::string argument = path;
    char* argv[] = {program.data(), argument.data(), nullptr};
    // The library may print on failure; the verdict goes to the log instead.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Nothing of the game's (X connection, log, pack files) is open in the checker.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        *reason = "the checking program " + program + " did not start";
        return Verdict::kNotChecked;
    }
    int status = 0;
    rusage usage{};
    // The child's own limit (RLIMIT_CPU) ends it first; reading its clock here also ends one
    // that stalls without running, however busy the machine is.
    clockid_t childClock{};
    const bool clockKnown = clock_getcpuclockid(pid, &childClock) == 0;
    long long lastCpuNs = -1;
    long long stalledSteps = 0;
    // 30 s at 1000 polls a second gives 30000 steps. Each step sleeps at least 1 ms, so the real
    // wait is never shorter than the limit.
    const long long stallLimitSteps = kModelCheckStallSeconds * (1000000000LL / kPollStepNs);
    for (;;) {
        // WNOHANG makes this return 0 while the child still runs. On the pid, the child is reaped
        // and status and usage are filled in.
        const pid_t reaped = wait4(pid, &status, WNOHANG, &usage);
        if (reaped == pid) break;
        // Happens, for example, when the child was already reaped elsewhere; its exit status is
        // then unknown, so no verdict can be given.
        if (reaped < 0) {
            *reason = "the check was lost";
            return Verdict::kNotChecked;
        }
        timespec used{};
        const long long cpuNs = clockKnown && clock_gettime(childClock, &used) == 0
                                    ? used.tv_sec * 1000000000LL + used.tv_nsec
                                    : -1;
        // Counts successive polls with an unchanged clock. Any progress, or a clock that cannot be
        // read (-1), starts the count again.
        stalledSteps = cpuNs >= 0 && cpuNs == lastCpuNs ? stalledSteps + 1 : 0;
        lastCpuNs = cpuNs;
        // One second above the child's own limit, so at 6 s rather than 5, which leaves that limit
        // time to act first.
        const bool overCpu = cpuNs > (kModelCheckCpuSeconds + 1) * 1000000000LL;
        if (overCpu || stalledSteps >= stallLimitSteps) {
            kill(pid, SIGKILL);
            // The killed child still has to be reaped, or it would remain as a zombie.
            waitpid(pid, &status, 0);
            *reason = overCpu ? "loading it took more than " +
                                    std::to_string(kModelCheckCpuSeconds) + " s of processor time"
                              : "the checking process stopped running for " +
                                    std::to_string(kModelCheckStallSeconds) + " s";
            return Verdict::kRefused;
        }
        timespec pause{0, kPollStepNs};
        nanosleep(&pause, nullptr);
    }
    // A child ended by a signal after this much processor time is reported as too slow rather than
    // as crashed. User and system time are added in whole seconds, with fractions dropped.
    const long long usedSeconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec;
    if (WIFSIGNALED(status) && usedSeconds >= kModelCheckCpuSeconds) {
        *reason = "loading it took more than " + std::to_string(kModelCheckCpuSeconds) +
                  " s of processor time";
        return Verdict::kRefused;
    }
    // Only a normal exit with status 0 passes; another exit code or a signal is a refusal.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return Verdict::kPassed;
    if (WIFSIGNALED(status)) {
        *reason = "loading it ended the checking process (signal " +
                  std::to_string(WTERMSIG(status)) + ")";
    } else {
        *reason = "it does not load";
    }
    return Verdict::kRefused;
}

}  // namespace

bool ModelPassesCheck(const std::string& path, std::string* reason) {
    std::string content;
    std::string why;
    if (!ReadModelFile(path, &content, &why)) {
        if (reason) *reason = why;
        return false;
    }
    // Built from the content just read, so the same bytes under another path find the same
    // verdict.
    FileKey key{content.size(), Digest(content)};
    content.clear();
    VerdictCache& cache = Cache();
    {
        // The lock covers only the lookup and is released before the child runs, so a slow check
        // does not hold up other threads. Two threads may therefore check the same content at
        // once; emplace then keeps the verdict stored first.
        std::lock_guard lock(cache.mutex);
        if (auto it = cache.verdicts.find(key); it != cache.verdicts.end()) {
            if (reason) *reason = it->second.second;
            return it->second.first == Verdict::kPassed;
        }
    }
    const Verdict verdict = RunCheck(path, &why);
    if (verdict != Verdict::kNotChecked) {
        std::lock_guard lock(cache.mutex);
        cache.verdicts.emplace(std::move(key), std::make_pair(verdict, why));
    }
    // Empty after a pass, since the check writes a reason only when it does not pass.
    if (reason) *reason = why;
    return verdict == Verdict::kPassed;
}

}  // namespace platform
