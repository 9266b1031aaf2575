#pragma once
// What the fuzz targets share: the input written where the reader under test opens it, and a
// character of the generated data folder for the readers that fill one.
#include <cstddef>
#include <cstdint>
#include <string>

class Character;

namespace fuzz {

// A folder of this process's own (in memory where the system offers one), removed at exit.
// Ends with "/".
const std::string& Scratch();
// Writes the input to Scratch() + name and returns the path.
std::string WriteInput(const std::uint8_t* data, std::size_t size, const std::string& name);
// Pip of the data folder beside the fuzz targets, made once; the renderer it needs too.
Character& Pip();
// The data folder's character folder of Pip, ending with "/".
std::string PipFolder();

}  // namespace fuzz
