// Fuzz target: A skin pack's "Skin.xml".
#include <cstddef>
#include <cstdint>
#include <map>

#include "engine/StringHelpers.h"
#include "interface/GdiCatalogue.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::WriteInput(data, size, "Skin.xml");
    std::map<std::wstring, std::wstring> names;
    // Folder and name go in separately, matching the file just written; the map starts empty, so
    // no names carry over from earlier inputs.
    LoadSkinXml(NarrowToWide(fuzz::Scratch()), L"Skin.xml", &names);
    return 0;
}
