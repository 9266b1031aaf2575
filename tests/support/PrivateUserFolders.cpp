/*
 * Creates one temporary folder with a subfolder for each XDG variable, points the environment
 * there and registers the removal for the process's normal exit.
 */
#include "tests/support/PrivateUserFolders.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

std::string privateRoot;
pid_t owner = 0;

void RemovePrivateUserFolders() {
    // A forked child that exits leaves the folders to the process that made them.
    if (getpid() != owner) return;
    std::error_code ignored;
    std::filesystem::remove_all(privateRoot, ignored);
}

}  // namespace

void UsePrivateUserFolders() {
    const char* temporary = std::getenv("TMPDIR");
    std::string pattern =
        std::string(temporary != nullptr && *temporary != '\0' ? temporary : "/tmp") +
        "/glim-user-XXXXXX";
    // mkdtemp replaces the six X's inside the string itself, so pattern holds the real path
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("glim: cannot make the private user folders");
        std::exit(1);
    }
    privateRoot = pattern;
    // A fork inherits both the exit handler and this value, but has a different pid, which is how
    // the handler tells the two apart.
    owner = getpid();
    std::atexit(RemovePrivateUserFolders);
    for (const auto& [variable, folder] :
         {std::pair{"XDG_DATA_HOME", "/data"}, std::pair{"XDG_CONFIG_HOME", "/config"},
          std::pair{"XDG_STATE_HOME", "/state"}}) {
        const std::string path = privateRoot + folder;
        std::filesystem::create_directory(path);
        setenv(variable, path.c_str(), 1);
    }
}
