#pragma once
// "Cluster.xml" of a collider set: each cluster is one picture on the desktop with the
// physical regions the ragdoll bumps into and the sounds of a hit.
#include <string>
#include <vector>

#include "interface/ObstacleRegion.h"

class CharacterPackTotal;

struct ClusterSpec {
    int x = 0, y = 0;                     // screen position of the picture's top-left corner
    std::string picturePath;              // folder + "image" ("" without one)
    std::vector<ObstacleRegion> regions;  // never empty
    std::vector<std::string> soundPaths;  // folder + each sound's "name"
};

// Reads folder + fileName. "alignx"/"aligny" "center" add halfWidth/halfHeight to positions
// kept within X's 16-bit range. Regions with a number that is not finite are left out, and so
// are clusters without a region of type "box" or "cylinder"; clusters past the number of
// collider obstacles the game places are left out with a log line. False (and nothing read) when
// the file is missing or malformed; a file without "clusters" gives true and no cluster.
// Pictures and sounds keep within the set's pack budget and, when given, total (PackBudget.h):
// one over is left out with a log line, the cluster stays.
bool ReadClusterFile(const std::string& folder, const std::string& fileName, int halfWidth,
                     int halfHeight, std::vector<ClusterSpec>* clusters,
                     CharacterPackTotal* total = nullptr);
