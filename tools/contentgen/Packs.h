// Content packs written at build time with the game's own ZIP writer and archive password.
// Every entry carries one fixed date and header bytes derived from its name, so the same
// content always gives the same pack.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/contentgen/OutputFolder.h"

namespace contentgen {

struct PackEntry {
    std::string name;  // entry name inside the pack, "/" between folders
    std::vector<std::uint8_t> bytes;
};

std::vector<std::uint8_t> TextBytes(const std::string& text);

// Writes the pack at relativePath below the output folder, entries in the order given.
bool WritePack(OutputFolder& out, const std::string& relativePath,
               const std::vector<PackEntry>& entries);

}  // namespace contentgen
