#pragma once
// The resident code and constant data of the loaded libraries. Loading a character runs code
// that an idling game never runs again (the shader compiler of the software rasteriser alone
// leaves some 45 MiB of its code mapped in); the kernel keeps such clean file pages mapped
// until memory runs short. Releasing them unmaps them from this process only: they stay in
// the system's file cache, and a page that is used again maps back in on its first touch.
#include <cstddef>

namespace platform {

enum class LibraryPageRelease {
    kAll,        // every read-only segment
    kUntouched,  // the segments of which no page was used since the previous release
};

// Unmaps the resident pages of the read-only segments of the loaded libraries and of the
// program. A library released once stays loaded for the life of the process. Pages a
// segment holds privately (written since it was mapped) are kept. Returns the bytes that were
// resident in the segments released.
std::size_t ReleaseLibraryPages(LibraryPageRelease which);

}  // namespace platform
