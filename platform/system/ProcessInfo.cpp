/*
 * Reads facts about the running process from /proc, the environment and the user database. Both
 * directory functions build on ExecutablePath: one keeps the text up to the last slash, the other
 * takes the file name after it.
 */
#include "platform/system/ProcessInfo.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace platform {

std::string ExecutablePath() {
    std::string buffer(4096, '\0');
    ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink cuts a long path without an error, so a completely filled buffer counts as failure
    // too.
    if (length <= 0 || size_t(length) >= buffer.size()) return {};
    buffer.resize(size_t(length));
    return buffer;
}

std::string ExecutableDirectory() {
    std::string path = ExecutablePath();
    // With an empty path, npos + 1 wraps to 0 and the result is empty.
    return path.substr(0, path.find_last_of('/') + 1);
}

std::string UserStateDirectory() {
    std::string base;
    const char* stateHome = std::getenv("XDG_STATE_HOME");
    // A relative value is ignored and the home folder is used instead.
    if (stateHome != nullptr && stateHome[0] == '/') {
        base = stateHome;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] != '/') {
            const passwd* entry = getpwuid(getuid());
            home = entry != nullptr ? entry->pw_dir : nullptr;
        }
        if (home == nullptr) return {};
        base = std::string(home) + "/.local/state";
    }
    std::string path = ExecutablePath();
    std::string name = path.substr(path.find_last_of('/') + 1);
    if (name.empty()) return {};
    return base + "/" + name + "/";
}

std::vector<std::string> ProcessArguments() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\0', start);
        if (end == std::string::npos) end = all.size();
        arguments.push_back(all.substr(start, end - start));
        // Steps over the NUL that ends an argument; two NULs in a row yield an empty argument.
        start = end + 1;
    }
    return arguments;
}

}  // namespace platform
