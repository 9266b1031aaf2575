#pragma once
// Reader of a character's animation list ("XML/Animation.xml"): one segment per "segment"
// element of the root, values in child elements.
#include <memory>
#include <string>
#include <vector>

#include "characters/AnimationSegment.h"

// Appends the file's segments to `segments`. With a positive `animationLength` (seconds) the
// time ranges are kept inside the animation: a segment starting at or after its end is
// dropped, an end past it is cut back. Each problem gets a debug-log line; a file that cannot
// be read adds nothing.
void ReadSegmentsXml(const std::wstring& path, double animationLength,
                     std::vector<std::unique_ptr<AnimationSegment>>* segments);
