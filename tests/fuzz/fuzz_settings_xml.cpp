// Fuzz target: "Settings.xml": the skin, the playlist and the default animation chosen.
#include <cstddef>
#include <cstdint>

#include "characters/Character.h"
#include "engine/StringHelpers.h"
#include "interface/CatalogueFiles.h"
#include "interface/GdiCatalogue.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    GdiCatalogue catalogue(NarrowToWide(fuzz::Scratch() + "cache/"));
    LoadSettingsXml(catalogue, &fuzz::Pip(), fuzz::WriteInput(data, size, "Settings.xml"));
    return 0;
}
