/*
 * Turns an offset and an alignment into a window coordinate.
 */
#include "interface/WindowPlacement.h"

int PlaceOnAxis(std::optional<int> offset, const std::string& align, const char* farEdge,
                int screenSize, int windowSize) {
    const int centred = (screenSize - windowSize) / 2;
    if (!offset) return centred;
    // Offset 300 on a 1920 screen gives 1620.
    if (align == farEdge) return screenSize - *offset;
    if (align == "center") return centred + *offset;
    return *offset;
}
