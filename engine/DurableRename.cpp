/*
 * Replaces a file by way of a temporary one, in a fixed order: data flushed, temporary renamed
 * over the target, folder flushed. SyncPath opens a file or folder just to flush it, while
 * WriteFileDurably flushes through the descriptor it wrote with. A failure up to and including the
 * rename ends in removing the temporary.
 */
#include "engine/DurableRename.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/StringHelpers.h"

namespace {

bool SyncPath(const std::string& path, int flags) {
    const int fd = open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = fsync(fd) == 0;
    // close comes first in the expression so that the descriptor is released even when fsync
    // failed.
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

bool WriteFileDurably(const std::string& path, std::string_view bytes, std::string* why) {
    // The process id keeps two processes from sharing a temporary: process 812 writes "a.cfg"
    // through "a.cfg.new812".
    const std::string temporary = path + ".new" + std::to_string(getpid());
    const auto fail = [&temporary, why](const char* step) {
        if (why != nullptr) *why = std::string(step) + ": " + std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    };
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail("can't create");
    for (std::size_t done = 0; done < bytes.size();) {
        // write may take less than it was given: if 4 of 10 bytes go out, the next call starts at
        // offset 4 with 6 left.
        const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // A write of 0 bytes sets no errno, so fail would otherwise report a stale one.
            if (written == 0) errno = ENOSPC;
            // close may overwrite errno, which fail has yet to turn into text.
            const int error = errno;
            close(fd);
            errno = error;
            return fail("can't write");
        }
        done += static_cast<std::size_t>(written);
    }
    if (fsync(fd) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return fail("can't flush");
    }
    if (close(fd) != 0) return fail("can't close");
    if (std::rename(temporary.c_str(), path.c_str()) != 0) return fail("can't rename");
    SyncFolder(SplitPathA(path).first);
    return true;
}
