// The in-game interface: its pictures (32-bit PNG with alpha, drawn with Cairo and Pango) and
// the screens that place them: "Intro.xml", "Select.xml", "Main.xml" and the main panel's
// outline "MainCollision.xml".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/contentgen/OutputFolder.h"

namespace contentgen {

// A character's face for the select screen: premultiplied ARGB, size x size.
struct PortraitPicture {
    std::string name;
    int size = 0;
    std::vector<std::uint32_t> pixels;
};

void WriteInterfaceFolder(OutputFolder& out, const std::string& folder,
                          const std::vector<PortraitPicture>& portraits);

}  // namespace contentgen
