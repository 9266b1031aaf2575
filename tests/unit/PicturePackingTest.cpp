// Kept pictures hold only the parts of their box that show something, packed together: every
// shown pixel must land in exactly one piece, the pieces must not overlap in the packed
// picture, and a figure must cost clearly less than its box.
#include <gtest/gtest.h>

#include <vector>

#include "platform/window/PicturePacking.h"

namespace {

using platform::detail::PackedPicture;
using platform::detail::PackShownRuns;

// The runs of a mask, one rectangle per run within a row, as the window finds them.
std::vector<XRectangle> RunsOf(const std::vector<std::vector<bool>>& mask) {
    std::vector<XRectangle> runs;
    for (size_t y = 0; y < mask.size(); ++y) {
        for (size_t x = 0; x < mask[y].size();) {
            if (!mask[y][x]) {
                ++x;
                continue;
            }
            const size_t start = x;
            while (x < mask[y].size() && mask[y][x]) ++x;
            runs.push_back({short(start), short(y), static_cast<unsigned short>(x - start), 1});
        }
    }
    return runs;
}

// A stick figure: head, body, arms held wide, two legs apart; shown pixels only on it.
std::vector<std::vector<bool>> Figure(int width, int height) {
    std::vector<std::vector<bool>> mask(height, std::vector<bool>(width, false));
    const int middle = width / 2;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int dx = x - middle;
            bool on = false;
            if (y < height / 8) {
                on = dx * dx + (y - height / 16) * (y - height / 16) < 90;
            } else if (y < height / 2) {
                on = dx > -12 && dx < 12;
            }
            if (y >= height / 5 && y < height / 5 + 6) on = true;  // the arms
            if (y >= height / 2) on = (dx > -30 && dx < -16) || (dx > 16 && dx < 30);
            mask[y][x] = on;
        }
    }
    return mask;
}

TEST(PicturePackingTest, EveryShownPixelIsKeptOnceAndAFigureCostsLessThanItsBox) {
    const struct {
        const char* name;
        std::vector<std::vector<bool>> mask;
    } cases[] = {
        {"figure", Figure(160, 250)},
        {"one pixel", {{false, true}}},
        {"rows of different widths", {{true, true, true}, {true}, {}, {false, false, true}}},
        {"nothing", {{false, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<XRectangle> runs = RunsOf(c.mask);
        const PackedPicture packed = PackShownRuns(runs);
        // Where each packed pixel comes from; each shown pixel in exactly one piece.
        std::vector<int> packedUse(size_t(packed.width) * packed.height, 0);
        std::vector<std::vector<int>> covered(c.mask.size());
        for (size_t y = 0; y < c.mask.size(); ++y) covered[y].assign(c.mask[y].size() + 64, 0);
        for (const auto& piece : packed.pieces) {
            ASSERT_GE(piece.packedX, 0);
            ASSERT_GE(piece.packedY, 0);
            ASSERT_LE(piece.packedX + piece.width, packed.width);
            ASSERT_LE(piece.packedY + piece.height, packed.height);
            for (int y = 0; y < piece.height; ++y) {
                for (int x = 0; x < piece.width; ++x) {
                    ++packedUse[size_t(piece.packedY + y) * packed.width + piece.packedX + x];
                    if (size_t(piece.y + y) < covered.size()) ++covered[piece.y + y][piece.x + x];
                }
            }
        }
        for (int use : packedUse) ASSERT_LE(use, 1) << "pieces overlap in the packed picture";
        for (size_t y = 0; y < c.mask.size(); ++y) {
            for (size_t x = 0; x < c.mask[y].size(); ++x) {
                if (!c.mask[y][x]) continue;
                ASSERT_EQ(covered[y][x], 1) << "pixel " << x << "," << y;
            }
        }
        if (runs.empty()) {
            EXPECT_EQ(packed.Bytes(), 0u);
        }
    }
    const PackedPicture figure = PackShownRuns(RunsOf(Figure(160, 250)));
    EXPECT_LT(figure.Bytes(), 160u * 250u * 4u / 2u);
}

}  // namespace
