#pragma once
// Reader of a character's animation list ("XML/Animation.xml"): one segment per "segment"
// element of the root, values in child elements.
#include <memory>
#include <string>
#include <vector>

#include "characters/AnimationSegment.h"

// Appends the file's segments to `segments` in file order. Times are kept as written, also
// when a range is empty or reversed: dropping a segment would shift the action list that the
// number keys index. Clamped counts and unknown kinds get a debug-log line; a file that cannot
// be read adds nothing.
void ReadSegmentsXml(const std::wstring& path,
                     std::vector<std::unique_ptr<AnimationSegment>>* segments);
