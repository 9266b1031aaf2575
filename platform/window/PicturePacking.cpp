#include "platform/window/PicturePacking.h"

#include <algorithm>

namespace platform::detail {

namespace {

// Rows in a band: fewer make tighter pieces and more copies for each picture shown.
constexpr int kBandRows = 8;
// Runs of a band closer than this many pixels share a piece: a copy costs the server more
// than a few transparent pixels.
constexpr int kJoinGap = 16;

struct Span {
    int left, right, top, bottom;
};

void AddBandPieces(std::vector<Span>& spans, std::vector<PackedPiece>* pieces) {
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.left < b.left; });
    Span joined = spans.front();
    const auto flush = [&] {
        pieces->push_back({joined.left, joined.top, joined.right - joined.left,
                           joined.bottom - joined.top, 0, 0});
    };
    for (std::size_t i = 1; i < spans.size(); ++i) {
        const Span& s = spans[i];
        if (s.left - joined.right < kJoinGap) {
            joined.right = std::max(joined.right, s.right);
            joined.top = std::min(joined.top, s.top);
            joined.bottom = std::max(joined.bottom, s.bottom);
        } else {
            flush();
            joined = s;
        }
    }
    flush();
    spans.clear();
}

}  // namespace

PackedPicture PackShownRuns(const std::vector<XRectangle>& runs) {
    PackedPicture packed;
    if (runs.empty()) return packed;
    std::vector<PackedPiece> pieces;
    std::vector<Span> band;
    const int firstRow = runs.front().y;
    int bandIndex = 0;
    for (const XRectangle& run : runs) {
        const int index = (run.y - firstRow) / kBandRows;
        if (index != bandIndex && !band.empty()) AddBandPieces(band, &pieces);
        bandIndex = index;
        band.push_back({run.x, run.x + run.width, run.y, run.y + run.height});
    }
    if (!band.empty()) AddBandPieces(band, &pieces);

    // Shelves as tall as their first piece, filled first-fit, the tallest and widest first.
    std::sort(pieces.begin(), pieces.end(), [](const PackedPiece& a, const PackedPiece& b) {
        return a.height != b.height ? a.height > b.height : a.width > b.width;
    });
    for (const PackedPiece& piece : pieces) packed.width = std::max(packed.width, piece.width);
    struct Shelf {
        int top, height, used;
    };
    std::vector<Shelf> shelves;
    for (PackedPiece& piece : pieces) {
        auto shelf = std::find_if(shelves.begin(), shelves.end(), [&](const Shelf& s) {
            return s.height >= piece.height && s.used + piece.width <= packed.width;
        });
        if (shelf == shelves.end()) {
            shelves.push_back({packed.height, piece.height, 0});
            packed.height += piece.height;
            shelf = shelves.end() - 1;
        }
        piece.packedX = shelf->used;
        piece.packedY = shelf->top;
        shelf->used += piece.width;
    }
    packed.pieces = std::move(pieces);
    return packed;
}

}  // namespace platform::detail
