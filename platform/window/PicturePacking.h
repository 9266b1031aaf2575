#pragma once
// A kept picture is held by the X server at 4 bytes a pixel. A figure covers well under half
// of its box, so only the parts of the box that hold shown pixels are kept: the runs are taken
// in bands of a few rows, each band's runs joined into pieces (near runs into one), and the
// pieces packed side by side into one small pixmap. Shown again, each piece is one copy.
#include <X11/Xlib.h>

#include <cstddef>
#include <vector>

namespace platform::detail {

struct PackedPiece {
    int x = 0, y = 0, width = 0, height = 0;  // window pixels
    int packedX = 0, packedY = 0;             // where it lies in the packed picture
};

struct PackedPicture {
    int width = 0, height = 0;
    std::vector<PackedPiece> pieces;
    std::size_t Bytes() const { return static_cast<std::size_t>(width) * height * 4; }
};

// Pieces that hold every run (one row each, in rows top to bottom) and where each lies in a
// picture of the returned size; no two pieces overlap there.
PackedPicture PackShownRuns(const std::vector<XRectangle>& runs);

}  // namespace platform::detail
