/*
 * Mounts a tmpfs of the given size on a fresh temporary folder, and fills or frees it through a
 * single filler file. When a step fails, the reason is kept and mounted_ stays false.
 */
#include "tests/support/SmallDisk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

SmallDisk::SmallDisk(std::uint64_t bytes) {
    char pattern[] = "/tmp/glim-small-disk-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        why_ = std::string("no folder to mount on: ") + std::strerror(errno);
        return;
    }
    path_ = std::string(pattern) + "/";
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (mount("tmpfs", pattern, "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        why_ = std::string("a small tmpfs could not be mounted: ") + std::strerror(errno);
        return;
    }
    mounted_ = true;
}

SmallDisk::~SmallDisk() {
    // An empty path means that no folder was made. After a failed mount the folder exists and is
    // still removed below.
    if (path_.empty()) return;
    // Detaching works even while a file on the disk is still open.
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
    std::error_code error;
    std::filesystem::remove_all(path_, error);
}

void SmallDisk::Fill(std::uint64_t keepFree) {
    const std::string filler = path_ + "filler";
    const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    std::vector<char> block(64 << 10, 'f');
    for (;;) {
        struct statvfs disk {};
        if (fstatvfs(fd, &disk) != 0) break;
        const std::uint64_t free = std::uint64_t(disk.f_bavail) * disk.f_frsize;
        if (free <= keepFree) break;
        // Whole blocks of 64 KiB until less is left: with 100 KiB free and nothing to keep, it
        // asks for 64 and then 36.
        const std::uint64_t size = std::min<std::uint64_t>(block.size(), free - keepFree);
        if (write(fd, block.data(), size) <= 0) break;
    }
    close(fd);
}

void SmallDisk::Empty() { unlink((path_ + "filler").c_str()); }
