#pragma once
// Where an interface window goes on one screen axis.
#include <optional>
#include <string>

// offset: the file's "x" (or "y"), absent -> centred whatever the alignment says.
// align: "right"/"bottom" (farEdge) counts from the far edge, "center" from the centred
// position, anything else from the near edge. Integer halving as in (screen - size) / 2.
int PlaceOnAxis(std::optional<int> offset, const std::string& align, const char* farEdge,
                int screenSize, int windowSize);
