// The default collider sets: pictures drawn in the interface's style with Cairo, each with
// the physical regions that follow its drawn shapes and hit sounds of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace contentgen {

struct ColliderRegion {
    std::string type;  // "box" or "cylinder"
    int x = 0, y = 0;  // centre, relative to the picture's centre
    double width = 0, height = 0, rotationDegrees = 0, diameter = 0;
};

struct ColliderCluster {
    std::string image;  // entry name in the pack, under "Images/"
    std::vector<std::uint8_t> png;
    int x = 0, y = 0;  // top-left corner, relative to the screen's centre
    std::vector<ColliderRegion> regions;
    std::vector<std::string> sounds;  // entry names in the pack, under "Sounds/"
};

struct ColliderSet {
    std::string packName;  // file name without ".zcp": the name the tabs show
    std::vector<ColliderCluster> clusters;
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> soundFiles;
};

std::vector<ColliderSet> DefaultColliderSets();

}  // namespace contentgen
