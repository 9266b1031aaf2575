/*
 * Finds leftover files by the process id in their names and deletes those whose process no longer
 * exists. A file goes only if it is regular, not a link, matches a pattern and passes the process
 * check. A work folder is removed whole, without such a check.
 */
#include "engine/StaleTemporaries.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <regex>

#include "engine/DebugLog.h"

namespace fs = std::filesystem;

namespace {

bool ProcessIsGone(long pid) {
    if (pid <= 0 || pid == static_cast<long>(getpid())) return false;
    // Signal 0 only probes; EPERM would mean the process exists under another user, so only ESRCH
    // counts as gone.
    return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

bool IsOurTemporaryName(const std::string& name, long* pid) {
    // Nine digits at most keep the id within long and pid_t; ".a.zip.tmp-123-4" yields 123.
    static const std::regex kPatterns[] = {
        std::regex(R"(\..+\.tmp-([0-9]{1,9})-[0-9]{1,10})"),
        std::regex(R"(.+\.(?:part|new)([0-9]{1,9}))"),
    };
    std::smatch match;
    for (const std::regex& pattern : kPatterns) {
        if (std::regex_match(name, match, pattern)) {
            *pid = std::stol(match[1].str());
            return true;
        }
    }
    return false;
}

}  // namespace

void RemoveStaleTemporaries(const std::string& folder) {
    std::error_code error;
    fs::recursive_directory_iterator files(folder, error);
    if (error) return;
    for (auto it = fs::begin(files); it != fs::end(files); it.increment(error)) {
        if (error) return;
        long pid = 0;
        if (!it->is_regular_file(error) || it->is_symlink(error) ||
            !IsOurTemporaryName(it->path().filename().string(), &pid) || !ProcessIsGone(pid))
            continue;
        if (fs::remove(it->path(), error))
            LogText("Stale temporary file removed: " + it->path().string());
    }
}

void RemoveStaleWorkFolder(const std::string& folder) {
    std::error_code error;
    if (!fs::exists(fs::symlink_status(folder, error))) return;
    // On failure remove_all returns the largest value, which is above 0, hence the error test.
    if (fs::remove_all(folder, error) > 0 && !error)
        LogText("Stale work folder removed: " + folder);
}
