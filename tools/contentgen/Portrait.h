// Small shaded pictures of a figure's face for the interface (the select screen shows one per
// character): an orthographic front view of the bind pose, rendered in software with a
// z-buffer and supersampling, on a transparent background.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/contentgen/Characters.h"
#include "tools/contentgen/Props.h"

namespace contentgen {

// Premultiplied ARGB pixels (Cairo's ARGB32 layout), size x size, showing the head and
// shoulders with the character's prop where it hangs at rest.
std::vector<std::uint32_t> RenderPortrait(const Character& character, const Prop& prop, int size);

}  // namespace contentgen
