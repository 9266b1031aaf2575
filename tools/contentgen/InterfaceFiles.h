// The in-game interface: its pictures (32-bit PNG with alpha, drawn with Cairo and Pango) and
// the screens that place them: "Intro.xml", "Select.xml", "Main.xml" and the main panel's
// outline "MainCollision.xml".
#pragma once

#include "tools/contentgen/OutputFolder.h"

namespace contentgen {

void WriteInterfaceFolder(OutputFolder& out, const std::string& folder);

}  // namespace contentgen
