/*
 * Drops resident pages of read-only segments of the program and its libraries, which the kernel
 * reads from their files again when they are next touched. ReleaseLibraryPages pins the loaded
 * libraries, lists the segments of those it could pin, then walks /proc/self/smaps and gives up
 * each mapping that passes its tests. Pinning must come first, because the segment list rests on
 * it. The use marks are cleared last, so that the next call can tell what was used in between.
 */
#include "platform/system/LibraryPages.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace platform {
namespace {

struct Range {
    std::uintptr_t begin = 0, end = 0;
};

struct LoadedObject {
    std::string name;
    std::uintptr_t base = 0;
};

// The program itself is listed with an empty name. It cannot be unloaded, so it needs no pin.
bool IsProgram(const dl_phdr_info& info) {
    return info.dlpi_name == nullptr || info.dlpi_name[0] == '\0';
}

int ListObjects(dl_phdr_info* info, std::size_t, void* data) {
    if (!IsProgram(*info))
        static_cast<std::vector<LoadedObject>*>(data)->push_back(
            {info->dlpi_name, info->dlpi_addr});
    return 0;
}

// The libraries that can no longer be unloaded, by name and base: an unloaded library's
// addresses could meanwhile hold another mapping, whose pages must not be dropped. A library
// pinned here (it is loaded already) stays loaded.
std::set<std::pair<std::string, std::uintptr_t>> PinLoadedLibraries() {
    std::vector<LoadedObject> objects;
    dl_iterate_phdr(ListObjects, &objects);
    std::set<std::pair<std::string, std::uintptr_t>> pinned;
    for (const LoadedObject& object : objects) {
        // RTLD_NOLOAD gives null for a library that has gone since the listing, instead of loading
        // it again.
        void* handle = dlopen(object.name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
        if (handle == nullptr) continue;
        link_map* map = nullptr;
        // The base is taken from the pinned object, not the listing: a library reloaded elsewhere
        // in between then fails to match its old address.
        if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr)
            pinned.insert({object.name, map->l_addr});
        // Gives back only the reference taken here; RTLD_NODELETE keeps the library mapped.
        dlclose(handle);
    }
    return pinned;
}

struct SegmentSearch {
    const std::set<std::pair<std::string, std::uintptr_t>>* pinned;
    std::vector<Range> segments;
};

int ListReadOnlySegments(dl_phdr_info* info, std::size_t, void* data) {
    auto& search = *static_cast<SegmentSearch*>(data);
    // Returning 0 goes on to the next object; another value would end the walk.
    if (!IsProgram(*info) && search.pinned->count({info->dlpi_name, info->dlpi_addr}) == 0)
        return 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        // Writable segments hold the process's own changes, which dropping the pages would lose.
        if (header.p_type != PT_LOAD || (header.p_flags & PF_W) != 0) continue;
        const std::uintptr_t begin = info->dlpi_addr + header.p_vaddr;
        search.segments.push_back({begin, begin + header.p_memsz});
    }
    return 0;
}

// One mapping of /proc/self/smaps with what decides whether its pages may go.
struct Mapping {
    Range range;
    bool readOnlyFile = false;
    std::size_t residentKiB = 0;
    std::size_t usedKiB = 0;     // pages used since the use marks were last cleared
    std::size_t privateKiB = 0;  // pages written since mapping ("Anonymous")
};

bool Within(const Range& inner, const std::vector<Range>& outers, std::uintptr_t pageSize) {
    for (const Range& outer : outers) {
        // Mappings cover whole pages but segments need not, so the segment is widened: with
        // 4096-byte pages, 0x1234 to 0x2F00 becomes 0x1000 to 0x3000. The mask needs a page size
        // that is a power of two.
        const std::uintptr_t begin = outer.begin & ~(pageSize - 1);
        const std::uintptr_t end = (outer.end + pageSize - 1) & ~(pageSize - 1);
        if (inner.begin >= begin && inner.end <= end) return true;
    }
    return false;
}

// Clears the use marks of the process's file pages, so that the next release sees which
// segments were used since this one.
void ClearFilePageUseMarks() {
    FILE* marks = std::fopen("/proc/self/clear_refs", "we");
    if (marks == nullptr) return;
    std::fputs("3", marks);
    std::fclose(marks);
}

}  // namespace

std::size_t ReleaseLibraryPages(LibraryPageRelease which) {
    const auto pinned = PinLoadedLibraries();
    SegmentSearch search{&pinned, {}};
    dl_iterate_phdr(ListReadOnlySegments, &search);
    const std::uintptr_t pageSize = std::uintptr_t(sysconf(_SC_PAGESIZE));

    FILE* smaps = std::fopen("/proc/self/smaps", "re");
    if (smaps == nullptr) return 0;
    std::size_t released = 0;
    Mapping mapping;
    auto release = [&] {
        // Judges the mapping whose fields have been gathered. One with private pages stays even
        // when read-only now, since the file does not hold what was written to them. Unless kAll
        // is asked for, one with used pages stays too.
        if (mapping.readOnlyFile && mapping.residentKiB > 0 && mapping.privateKiB == 0 &&
            (which == LibraryPageRelease::kAll || mapping.usedKiB == 0) &&
            Within(mapping.range, search.segments, pageSize) &&
            madvise(reinterpret_cast<void*>(mapping.range.begin),
                    mapping.range.end - mapping.range.begin, MADV_DONTNEED) == 0) {
            released += mapping.residentKiB * 1024;
        }
    };
    char* line = nullptr;
    std::size_t capacity = 0;
    while (getline(&line, &capacity, smaps) > 0) {
        std::uintptr_t begin = 0, end = 0;
        char permissions[5] = {};
        int pathAt = 0;
        // Only the first line of a mapping matches; a line such as "Anonymous:" starts with a hex
        // digit but fails at the dash. %n is not counted in the 3 and gives the place of the path.
        if (std::sscanf(line, "%" SCNxPTR "-%" SCNxPTR " %4s %*s %*s %*s %n", &begin, &end,
                        permissions, &pathAt) == 3) {
            // A new mapping begins, so the one before is complete. The first time, mapping is
            // still empty and nothing is released.
            release();
            const char* path = line + pathAt;
            // Starting afresh keeps the counts of the last mapping from being taken for this
            // one's.
            mapping = {};
            mapping.range = {begin, end};
            mapping.readOnlyFile = permissions[1] != 'w' && path[0] == '/' &&
                                   std::strstr(path, " (deleted)") == nullptr;
        } else if (std::strncmp(line, "Rss:", 4) == 0) {
            mapping.residentKiB = std::strtoull(line + 4, nullptr, 10);
        } else if (std::strncmp(line, "Referenced:", 11) == 0) {
            mapping.usedKiB = std::strtoull(line + 11, nullptr, 10);
        } else if (std::strncmp(line, "Anonymous:", 10) == 0) {
            mapping.privateKiB = std::strtoull(line + 10, nullptr, 10);
        }
    }
    // No further first line follows the last mapping, so it is judged here.
    release();
    std::free(line);
    std::fclose(smaps);
    ClearFilePageUseMarks();
    return released;
}

}  // namespace platform
