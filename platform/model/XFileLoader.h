#pragma once
// Loads a model file (text or binary .x) into a frame hierarchy built by an allocator, in the
// file's own left-handed coordinates and row-vector matrices, with its animation sets.
#include <string>
#include <vector>

#include "platform/model/AnimationSet.h"
#include "platform/model/Frame.h"

namespace platform {

// On success *root is the first top-level frame (later top-level frames are its siblings).
// On failure nothing is left allocated, *root is null and *error says why.
bool LoadHierarchyFromX(const std::string& path, FrameAllocator& allocator, Frame** root,
                        std::vector<AnimationSet>* animationSets, std::string* error);

}  // namespace platform
