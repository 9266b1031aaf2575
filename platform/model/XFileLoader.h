#pragma once
// Loads a model file (text or binary .x) into a frame hierarchy built by an allocator, in the
// file's own left-handed coordinates and row-vector matrices, with its animation sets.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/model/AnimationSet.h"
#include "platform/model/Frame.h"

namespace platform {

// Larger model files are not read (the characters' own are about 3 MiB).
inline constexpr std::uint64_t kMaxModelFileBytes = 16u << 20;

// On success *root is the first top-level frame (later top-level frames are its siblings).
// A file over kMaxModelFileBytes is refused before the importer sees it.
// On failure nothing is left allocated, *root is null and *error says why.
bool LoadHierarchyFromX(const std::string& path, FrameAllocator& allocator, Frame** root,
                        std::vector<AnimationSet>* animationSets, std::string* error);

}  // namespace platform
