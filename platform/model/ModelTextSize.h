#pragma once
// What a model file costs the model reader to hold: its size, or for a compressed file
// ("xof 0303tzip0032", "xof 0303bzip0032") the buffer the reader sets aside before it
// inflates, one full block for each compressed block. Known from the block headers alone, so a
// small file that would inflate to many megabytes is counted as such without inflating it.
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// Most bytes one compressed block inflates to; the reader sets aside this much per block.
inline constexpr std::uint64_t kModelBlockBytes = 32786;

// Empty when the file cannot be read. A compressed file whose block headers are damaged costs
// its size: the reader refuses it before it sets anything aside.
std::optional<std::uint64_t> ModelTextBytes(const std::string& path);

}  // namespace platform
