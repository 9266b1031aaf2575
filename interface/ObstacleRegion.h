#pragma once
// One region of a physics obstacle, in pixels relative to the obstacle's centre.
#include <cstdint>

enum RegionKind : int { kRegionBox = 0, kRegionCylinder = 1 };

struct ObstacleRegion {
    std::int32_t x = 0;
    std::int32_t y = 0;
    int kind = kRegionBox;
    float width = 0.0f;  // a cylinder's diameter
    float height = 0.0f;
    float rotation = 0.0f;  // radians about the view axis
};
