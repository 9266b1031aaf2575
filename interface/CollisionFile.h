#pragma once
// Reader of "MainCollision.xml": the physical outline of the main interface window.
#include <string>
#include <vector>

#include "interface/ObstacleRegion.h"

// Regions of the top-level "collision" element: the first "region" child and every
// following sibling. Types other than "box" and "cylinder" (exact case) are skipped.
// Empty when the file cannot be read.
std::vector<ObstacleRegion> ReadCollisionFile(const std::string& path);
