// Fuzz target: removing an item from a pack, which rewrites the pack from its own entries.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "engine/StringHelpers.h"
#include "interface/GdiCatalogue.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string cache = fuzz::Scratch() + "cache/";
    fuzz::WriteInput(data, size, "Pip/Clusters/Fuzz.zcp");
    GdiCatalogue catalogue(NarrowToWide(cache));
    catalogue.ScanPacks(NarrowToWide(fuzz::Scratch() + "Pip/"));
    if (!catalogue.gearRecords.empty()) catalogue.RemoveGear(0, true);
    if (!catalogue.colliderSets.empty()) catalogue.RemoveColliderSet(0, true);
    std::error_code error;
    std::filesystem::remove_all(cache, error);
    return 0;
}
