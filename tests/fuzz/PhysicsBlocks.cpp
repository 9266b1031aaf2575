/*
 * Keeps the physics library's large blocks for reuse instead of returning them to the system.
 * Allocate moves a block from the free map to the in-use map, or asks malloc; Free moves it back,
 * and passes blocks it doesn't find in use to free.
 */
#include "tests/fuzz/PhysicsBlocks.h"

#include <LinearMath/btAlignedAllocator.h>

#include <cstddef>
#include <cstdlib>
#include <map>
#include <mutex>
#include <unordered_map>

namespace fuzz {

namespace {

constexpr std::size_t kLargeBlockBytes = std::size_t{64} << 10;

std::mutex blocksMutex;
std::unordered_map<void*, std::size_t> largeInUse;  // block -> its size
std::multimap<std::size_t, void*> largeFree;        // size -> block

void* Allocate(std::size_t size) {
    if (size < kLargeBlockBytes) return std::malloc(size);
    std::lock_guard lock(blocksMutex);
    void* block = nullptr;
    // Only an exact size match is reused, so each new size adds blocks that stay until exit.
    if (const auto kept = largeFree.find(size); kept != largeFree.end()) {
        block = kept->second;
        largeFree.erase(kept);
    } else {
        block = std::malloc(size);
        if (block == nullptr) return nullptr;
    }
    largeInUse.emplace(block, size);
    return block;
}

void Free(void* block) {
    {
        std::lock_guard lock(blocksMutex);
        // Free is told no size, so this map tells large blocks from small ones.
        if (const auto used = largeInUse.find(block); used != largeInUse.end()) {
            largeFree.emplace(used->second, block);
            largeInUse.erase(used);
            return;
        }
    }
    std::free(block);
}

}  // namespace

void KeepLargePhysicsBlocks() { btAlignedAllocSetCustom(&Allocate, &Free); }

}  // namespace fuzz
