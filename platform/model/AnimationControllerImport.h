#pragma once
// Reading only the animation of a model file: its animation sets and the names of its frames
// (sorted); the geometry is dropped.
#include <string>
#include <vector>

#include "platform/model/AnimationSet.h"

namespace platform {

struct FrameNameList {
    std::vector<AnimationSet> animationSets;
    std::vector<std::wstring> frameNames;  // the named frames, ascending
    int frameCount = 0;                    // every frame visited

    // False when the file does not load or has no frames; *error says why.
    bool LoadFromX(const std::string& path, std::string* error);
    bool HasAnimationSets() const { return !animationSets.empty(); }
};

}  // namespace platform
