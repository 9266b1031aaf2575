// Fuzz target: a pack in the character's "Clusters/" folder, read as the catalogue rebuild
// reads it (entries, "info", "Skin.xml") and extracted whole as the emo scan extracts it.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "engine/BuildSettings.h"
#include "engine/StringHelpers.h"
#include "interface/GdiCatalogue.h"
#include "interface/ZipArchive.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string cache = fuzz::Scratch() + "cache/";
    const std::string pack = fuzz::WriteInput(data, size, "Pip/Clusters/Fuzz.zcp");
    GdiCatalogue catalogue(NarrowToWide(cache));
    catalogue.ScanPacks(NarrowToWide(fuzz::Scratch() + "Pip/"));
    ExtractZipEntries(NarrowToWide(pack), BuildSettings::kArchivePassword, NarrowToWide(cache), {});
    std::error_code error;
    std::filesystem::remove_all(cache, error);
    return 0;
}
