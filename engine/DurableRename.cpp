#include "engine/DurableRename.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "engine/StringHelpers.h"

namespace {

bool SyncPath(const std::string& path, int flags) {
    const int fd = open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = fsync(fd) == 0;
    return close(fd) == 0 && synced;
}

}  // namespace

bool SyncFolder(const std::string& folder) {
    return SyncPath(folder.empty() ? "." : folder, O_RDONLY | O_DIRECTORY);
}

bool RenameDurably(const std::string& temporary, const std::string& path) {
    if (!SyncPath(temporary, O_RDONLY) || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    // The new file is in place now; a folder that cannot be flushed does not undo that.
    SyncFolder(SplitPathA(path).first);
    return true;
}
