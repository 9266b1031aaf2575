#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/system/LibraryPages.h"
#include "tests/support/SoundTestSupport.h"

namespace {

// Resident KiB of the mapping that holds address, from /proc/self/smaps; -1 when none does.
long ResidentKiBAt(const void* address) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        std::uintptr_t begin = 0, end = 0;
        if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR " ", &begin, &end) == 2 &&
            line.find(':') > line.find(' ')) {
            inside = at >= begin && at < end;
        } else if (inside && line.rfind("Rss:", 0) == 0) {
            return std::stol(line.substr(4));
        }
    }
    return -1;
}

// A page of the program's constant data: it lies in a read-only segment of the program.
alignas(4096) const unsigned char kConstantPages[2 * 4096] = {1};

// The library's code in a file of its own: pages of a file that other processes map carry
// their use marks too.
TEST(LibraryPages, ReleasedCodeLeavesTheProcessComesBackWhenItRunsAndGoesWhenUnused) {
    Dl_info installed{};
    ASSERT_NE(dladdr(reinterpret_cast<const void*>(&zlibVersion), &installed), 0);
    TempFolder folder;
    const std::string copy = folder.path() + "libz-copy.so";
    std::filesystem::copy_file(installed.dli_fname, copy);
    void* library = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto version = reinterpret_cast<const char* (*)()>(dlsym(library, "zlibVersion"));
    ASSERT_NE(version, nullptr);
    const void* code = reinterpret_cast<const void*>(version);
    ASSERT_STREQ(version(), ZLIB_VERSION);
    ASSERT_GT(ResidentKiBAt(code), 0);

    EXPECT_GT(platform::ReleaseLibraryPages(platform::LibraryPageRelease::kAll), 0u);
    EXPECT_EQ(ResidentKiBAt(code), 0);

    EXPECT_STREQ(version(), ZLIB_VERSION);
    EXPECT_GT(ResidentKiBAt(code), 0);

    // Used since the last release: only a release of everything takes it.
    platform::ReleaseLibraryPages(platform::LibraryPageRelease::kUntouched);
    EXPECT_GT(ResidentKiBAt(code), 0) << "code in use was released";
    // Not used since: now it goes.
    platform::ReleaseLibraryPages(platform::LibraryPageRelease::kUntouched);
    EXPECT_EQ(ResidentKiBAt(code), 0) << "code left unused stayed";
}

// A read-only page written since it was mapped (relocated data, a patched instruction) exists
// only in this process: dropping it would bring back the file's bytes.
TEST(LibraryPages, APageWrittenSinceItWasMappedKeepsItsContent) {
    // Through an address the compiler cannot trace to the constant.
    volatile std::uintptr_t address = reinterpret_cast<std::uintptr_t>(kConstantPages);
    auto* page = reinterpret_cast<unsigned char*>((address + 4095) & ~std::uintptr_t(4095));
    ASSERT_GE(ResidentKiBAt(page), 0) << "not mapped";
    ASSERT_EQ(mprotect(page, 4096, PROT_READ | PROT_WRITE), 0);
    const unsigned char original = page[0];
    page[0] = static_cast<unsigned char>(original ^ 0x5A);
    ASSERT_EQ(mprotect(page, 4096, PROT_READ), 0);

    platform::ReleaseLibraryPages(platform::LibraryPageRelease::kAll);
    EXPECT_EQ(*static_cast<volatile unsigned char*>(page), original ^ 0x5A);

    ASSERT_EQ(mprotect(page, 4096, PROT_READ | PROT_WRITE), 0);
    page[0] = original;
    mprotect(page, 4096, PROT_READ);
}

}  // namespace
