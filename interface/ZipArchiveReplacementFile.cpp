/*
 * Writes a file under a temporary name in the target's folder and renames it over the final path
 * when the content is complete. Open sets the descriptor and both paths, Commit or Discard ends
 * that use, and a descriptor of -1 marks an idle object, on which both return early.
 */
#include "interface/ZipArchiveReplacementFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>

#include "engine/DurableRename.h"
#include "engine/StringHelpers.h"

ReplacementFile::~ReplacementFile() { Discard(); }

bool ReplacementFile::Open(const std::string& finalPath) {
    Discard();
    static std::atomic<unsigned> counter{0};
    auto [folder, name] = SplitPathA(finalPath);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The final name may be as long as a file name can be: the temporary one keeps as
        // much of it as fits beside its suffix.
        const std::string suffix =
            ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter.fetch_add(1));
        // With the suffix ".tmp-1234-0" (11 bytes) and a NAME_MAX of 255, up to 243 bytes of the
        // name are kept.
        const std::string temp =
            folder + "." + name.substr(0, NAME_MAX - 1 - suffix.size()) + suffix;
        // O_EXCL makes a name already taken fail with EEXIST, and the next attempt draws a new
        // counter value.
        int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            fd_ = fd;
            finalPath_ = finalPath;
            tempPath_ = temp;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

bool ReplacementFile::Commit(bool durable) {
    if (fd_ < 0) return false;
    bool ok = !durable || fsync(fd_) == 0;
    // close stands first so that it runs even after a failed fsync.
    ok = close(fd_) == 0 && ok;
    fd_ = -1;
    ok = ok && std::rename(tempPath_.c_str(), finalPath_.c_str()) == 0;
    if (!ok) unlink(tempPath_.c_str());
    if (ok && durable) SyncFolder(SplitPathA(finalPath_).first);
    tempPath_.clear();
    return ok;
}

void ReplacementFile::Discard() {
    if (fd_ < 0) return;
    close(fd_);
    fd_ = -1;
    unlink(tempPath_.c_str());
    tempPath_.clear();
}
