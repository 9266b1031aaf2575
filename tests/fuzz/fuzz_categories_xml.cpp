// Fuzz target: "Categories.xml": categories, names and categories of skins, collider sets and emos.
#include <cstddef>
#include <cstdint>

#include "characters/Character.h"
#include "engine/StringHelpers.h"
#include "interface/CatalogueFiles.h"
#include "interface/GdiCatalogue.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CategoryIdCounter() = 0;  // ids count up over the whole run otherwise
    GdiCatalogue catalogue(NarrowToWide(fuzz::Scratch() + "cache/"));
    catalogue.gearRecords.push_back({L"Suits.zcp", L"Skins/Red.dds", L"Red", 0, false, -1});
    catalogue.colliderSets.push_back({L"Rocks.zcp", L"Rocks", 0, false, -1});
    LoadCategoriesXml(catalogue, fuzz::Pip().behavior.get(),
                      fuzz::WriteInput(data, size, "Categories.xml"));
    return 0;
}
