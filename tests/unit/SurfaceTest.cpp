/*
 * Draws on small in-memory surfaces and compares the resulting bytes with expected ones. The first
 * tests fix the pixel layout, the clipping of fills and the handling of alpha. The text test then
 * measures a string with a font, draws it on white and scans the pixels for the box that the ink
 * really covers, so that measuring and drawing are held against each other.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/graphics/Font.h"
#include "platform/graphics/Surface.h"

namespace {

using platform::Font;
using platform::Surface;

TEST(Surface, RowsAreTopDownWithoutGapsAndFillsClip) {
    auto surface = Surface::Create(5, 4);
    ASSERT_NE(surface, nullptr);
    // Five pixels of four bytes make 20, so no padding follows a row.
    EXPECT_EQ(surface->Stride(), 20);
    EXPECT_EQ(surface->Row(1), surface->Pixels() + 20);
    // The colour's low byte is red: 0x00332211 means red 0x11, green 0x22, blue 0x33, stored with
    // blue first. The fill also sets alpha to 255.
    surface->FillRect(-3, -3, 5, 4, 0x00332211);  // clipped to columns 0-1 of row 0
    const uint8_t blueGreenRedAlpha[4] = {0x33, 0x22, 0x11, 0xFF};
    EXPECT_EQ(0, std::memcmp(surface->Pixels(), blueGreenRedAlpha, 4));
    EXPECT_EQ(0, std::memcmp(surface->Pixels() + 4, blueGreenRedAlpha, 4));
    EXPECT_EQ(surface->Pixels()[8], 0);         // column 2 untouched
    EXPECT_EQ(surface->Row(1)[0], 0);           // row 1 untouched
    surface->FillRect(4, 3, 10, 10, 0xFFFFFF);  // bottom-right pixel only
    // Byte 16 starts column 4 and its alpha is 3 bytes on; column 3 starts at byte 12.
    EXPECT_EQ(surface->Row(3)[16 + 3], 0xFF);
    EXPECT_EQ(surface->Row(3)[12 + 3], 0);
    // A negative size gives null, while an empty surface is still a valid object.
    EXPECT_EQ(Surface::Create(-1, 4), nullptr);
    EXPECT_NE(Surface::Create(0, 0), nullptr);
}

TEST(Surface, PremultiplyTruncatesAndSetAlphaKeepsColours) {
    auto surface = Surface::Create(2, 1);
    const uint8_t pixels[8] = {200, 100, 50, 128, 9, 8, 7, 0};
    std::memcpy(surface->Pixels(), pixels, 8);
    // Colours are scaled by alpha / 255: 200 * 128 / 255 is 100.4 and becomes 100. Alpha 0 turns
    // the second pixel's colours to 0.
    surface->Premultiply();
    const uint8_t expected[8] = {100, 50, 25, 128, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(surface->Pixels(), expected, 8));
    surface->SetAlpha(0, 0, 2, 1, 255);
    EXPECT_EQ(surface->Pixels()[3], 255);
    EXPECT_EQ(surface->Pixels()[0], 100);
}

// The bounding box of pixels that are not white.
struct Box {
    // The box starts inside out, so the first ink pixel sets all four sides; right stays -1 when
    // there is none.
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
};
Box InkBox(const Surface& surface) {
    Box box;
    for (int y = 0; y < surface.Height(); ++y) {
        for (int x = 0; x < surface.Width(); ++x) {
            const uint8_t* p = surface.Pixels() + y * surface.Stride() + x * 4;
            if (p[0] == 255 && p[1] == 255 && p[2] == 255) continue;
            box.left = std::min(box.left, x), box.right = std::max(box.right, x);
            box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
        }
    }
    return box;
}

TEST(Surface, TextIsDrawnWithinItsMeasuredBoxOnTransparentBackground) {
    // The family is usually not installed: fontconfig's substitute must still draw.
    auto font = Font::Create("Verdana", 16, platform::kFontWeightBold);
    auto normal = Font::Create("Verdana", 16, platform::kFontWeightNormal);
    int width = 0, height = 0, normalWidth = 0;
    font->MeasureText("Bramble", &width, &height);
    normal->MeasureText("Bramble", &normalWidth, nullptr);
    EXPECT_GT(width, normalWidth);
    EXPECT_GE(height, 14);
    EXPECT_LE(height, 24);

    auto surface = Surface::Create(200, 40);
    surface->FillRect(0, 0, 200, 40, 0xFFFFFF);
    surface->DrawText(*font, "Bramble", 10, 12, 0x000000);
    const Box ink = InkBox(*surface);
    // Stops here on an empty box, whose sides would make the comparisons below meaningless.
    ASSERT_GE(ink.right, 0) << "nothing drawn";
    EXPECT_GE(ink.left, 10);
    EXPECT_GE(ink.top, 12);
    EXPECT_LE(ink.right, 10 + width);
    EXPECT_LE(ink.bottom, 12 + height);
    // Ink over more than half the measured width shows that more than a stray glyph was drawn.
    EXPECT_GT(ink.right - ink.left, width / 2);
}

}  // namespace
