/*
 * Checks that the image decoder turns PNG files into 32-bit BGRA pixels and refuses everything
 * else by content, not by file name. The pictures are made on the spot: gdk-pixbuf saves the
 * ordinary ones, and a small PNG writer makes the palette and grey ones. One decoder then runs
 * through a table of cases, so a refused file must not upset the pictures decoded after it. Each
 * picture has to be deleted before the decoder is.
 */
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/graphics/ImageDecoder.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The process id keeps runs that share the temporary folder from overwriting each other's files.
std::string TempPath(const std::string& name) {
    return ::testing::TempDir() + "glim-decoder-" + std::to_string(getpid()) + "-" + name;
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The empty braces make the end-of-stream iterator. A file that can't be opened gives an empty
    // vector.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// PNG stores its integers with the highest byte first: 4096 is written as 00 00 10 00.
void PutU32(Bytes* out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out->push_back(static_cast<unsigned char>(v >> shift));
}

void PutChunk(Bytes* out, const char* type, const Bytes& data) {
    // The length counts the data alone, while the checksum further down covers the type and the
    // data. Mixing the two up makes the chunk invalid.
    PutU32(out, static_cast<uint32_t>(data.size()));
    // Copies exactly four letters, so type must have at least that many; the closing zero is left
    // out.
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out->insert(out->end(), body.begin(), body.end());
    PutU32(out, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// A PNG of 8-bit samples written by hand, for the colour types gdk-pixbuf cannot save
// (palette, grey). rows holds the raw samples of each row.
Bytes HandMadePng(int width, int height, int colourType, const std::vector<Bytes>& rows,
                  const Bytes& palette = {}, const Bytes& transparency = {}) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    PutU32(&header, static_cast<uint32_t>(width));
    PutU32(&header, static_cast<uint32_t>(height));
    // Eight bits per sample and the colour type, then the standard compression and filter methods
    // and no interlacing.
    header.insert(header.end(), {8, static_cast<unsigned char>(colourType), 0, 0, 0});
    PutChunk(&png, "IHDR", header);
    // The PNG standard wants the palette before its transparency, and both before the image data.
    if (!palette.empty()) PutChunk(&png, "PLTE", palette);
    if (!transparency.empty()) PutChunk(&png, "tRNS", transparency);
    Bytes raw;
    // Every row starts with a filter byte. A grey picture of 2 x 3 therefore packs 3 * (1 + 2) = 9
    // bytes.
    for (const Bytes& row : rows) {
        raw.push_back(0);  // filter: none
        raw.insert(raw.end(), row.begin(), row.end());
    }
    // Starts as an upper bound for the buffer; compress() then replaces it with the real length,
    // and the buffer is cut to that.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes packed(size);
    compress(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
    packed.resize(size);
    PutChunk(&png, "IDAT", packed);
    PutChunk(&png, "IEND", {});
    return png;
}

// Four squares of cell x cell pixels: red, green / blue, white; alpha 255, 128, 0, 255 when
// it has alpha. Lossy formats get cells of a whole compression block.
bool SaveWithPixbuf(const std::string& path, const char* type, bool alpha, int cell = 1) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, 2 * cell, 2 * cell);
    const unsigned char colours[4][4] = {
        {255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}, {255, 255, 255, 255}};
    for (int y = 0; y < 2 * cell; ++y) {
        for (int x = 0; x < 2 * cell; ++x) {
            // Turns a pixel into one of the four squares, counted row by row. With cells of 16, x
            // = 20 and y = 3 give 0 * 2 + 1, the green square.
            const int square = (y / cell) * 2 + x / cell;
            // Steps by the rowstride because gdk-pixbuf may pad its rows: two RGB pixels take 6
            // bytes, but the row can be longer.
            guchar* p = gdk_pixbuf_get_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf) +
                        x * gdk_pixbuf_get_n_channels(pixbuf);
            for (int c = 0; c < (alpha ? 4 : 3); ++c) p[c] = colours[square][c];
        }
    }
    gboolean saved = gdk_pixbuf_save(pixbuf, path.c_str(), type, nullptr, nullptr);
    g_object_unref(pixbuf);
    return saved;
}

struct Expected {
    int width, height;
    // BGRA of the top-left and bottom-right pixels; tolerance for lossy formats.
    unsigned char topLeft[4], bottomRight[4];
    // The largest difference allowed in each byte; 0 asks for an exact match.
    int tolerance;
};

struct Case {
    const char* name;
    std::string path;
    bool decodes;
    // Left empty for files that must be refused, and not read for them.
    Expected expected;
};

void ExpectPixel(const uint8_t* actual, const unsigned char* expected, int tolerance,
                 const char* where) {
    for (int c = 0; c < 4; ++c) {
        EXPECT_NEAR(actual[c], expected[c], tolerance) << where << " byte " << c;
    }
}

TEST(ImageDecoder, DecodesEachFormatToStraightBgraTopDown) {
    std::vector<Case> cases;
    const std::string rgba = TempPath("rgba.png");
    ASSERT_TRUE(SaveWithPixbuf(rgba, "png", true));
    // Straight alpha: the half-transparent green keeps its full green.
    cases.push_back({"png rgba", rgba, true, {2, 2, {0, 0, 255, 255}, {255, 255, 255, 255}, 0}});

    const std::string palette = TempPath("palette.png");
    // Both corners use palette entry 0, the colour 10, 20, 30, which comes out as 30, 20, 10 in
    // BGRA. The transparency list gives that entry alpha 255.
    WriteFile(palette, HandMadePng(3, 2, 3, {{0, 1, 2}, {2, 1, 0}},
                                   {10, 20, 30, 40, 50, 60, 70, 80, 90}, {255, 100, 0}));
    cases.push_back({"png palette with transparency",
                     palette,
                     true,
                     {3, 2, {30, 20, 10, 255}, {30, 20, 10, 255}, 0}});

    const std::string grey = TempPath("grey.png");
    WriteFile(grey, HandMadePng(2, 3, 0, {{0, 50}, {100, 150}, {200, 250}}));
    cases.push_back({"png grey", grey, true, {2, 3, {0, 0, 0, 255}, {250, 250, 250, 255}, 0}});

    // The file's bytes decide, never its name: only PNG is decoded, so no other format the
    // picture library knows is ever reached.
    const std::string named = TempPath("picture.jpg");
    WriteFile(named, ReadFile(rgba));
    cases.push_back(
        {"png named .jpg", named, true, {2, 2, {0, 0, 255, 255}, {255, 255, 255, 255}, 0}});
    const std::string jpeg = TempPath("jpeg.png");
    // Cells of 16 pixels make a valid JPEG of 32 x 32, so the refusal is due to the format and not
    // to a damaged file.
    ASSERT_TRUE(SaveWithPixbuf(jpeg, "jpeg", false, 16));
    cases.push_back({"jpeg named .png", jpeg, false, {}});
    const std::string bmp = TempPath("picture.bmp");
    ASSERT_TRUE(SaveWithPixbuf(bmp, "bmp", false));
    cases.push_back({"bmp", bmp, false, {}});
    const std::string svg = TempPath("vector.png");
    const std::string svgText =
        "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'><rect width='4' "
        "height='4'/></svg>";
    WriteFile(svg, Bytes(svgText.begin(), svgText.end()));
    cases.push_back({"svg named .png", svg, false, {}});

    // Pictures stop at 4096 a side: a small file may declare a huge picture.
    const std::string widest = TempPath("widest.png");
    // One row of zero samples keeps the file tiny while the width sits exactly on the limit; the
    // next file is one pixel over it.
    WriteFile(widest, HandMadePng(4096, 1, 0, {Bytes(4096, 0)}));
    cases.push_back({"png 4096 wide", widest, true, {4096, 1, {0, 0, 0, 255}, {0, 0, 0, 255}, 0}});
    const std::string tooWide = TempPath("too-wide.png");
    WriteFile(tooWide, HandMadePng(4097, 1, 0, {Bytes(4097, 0)}));
    cases.push_back({"png 4097 wide", tooWide, false, {}});

    const std::string truncated = TempPath("truncated.png");
    Bytes whole = ReadFile(rgba);
    // Cuts a good PNG to its first half, so it begins like a picture but ends too early. It must
    // be refused, not returned partly filled.
    WriteFile(truncated, Bytes(whole.begin(), whole.begin() + static_cast<long>(whole.size()) / 2));
    cases.push_back({"truncated png", truncated, false, {}});

    const std::string text = TempPath("text.png");
    WriteFile(text, Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'});
    cases.push_back({"not a picture", text, false, {}});
    cases.push_back({"missing file", TempPath("missing.png"), false, {}});

    platform::ImgDecoder* decoder = nullptr;
    ASSERT_TRUE(platform::ImgNewDecoder(&decoder));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as a non-null dummy, so the null check below proves that a failed call resets the
        // pointer itself.
        platform::ImgPicture* picture = reinterpret_cast<platform::ImgPicture*>(1);
        EXPECT_EQ(platform::ImgNewDIBFromFile(decoder, c.path.c_str(), &picture), c.decodes);
        if (!c.decodes) {
            EXPECT_EQ(picture, nullptr);
            continue;
        }
        ASSERT_NE(picture, nullptr);
        platform::Surface* bitmap = nullptr;
        uint8_t* pixels = nullptr;
        ASSERT_TRUE(platform::ImgGetHandle(picture, &bitmap, &pixels));
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->BitsPerPixel(), 32);
        EXPECT_EQ(bitmap->Width(), c.expected.width);
        EXPECT_EQ(bitmap->Height(), c.expected.height);
        // The rows have no padding. The offset of the last pixel below counts on it: for 3 x 2 it
        // is (6 - 1) * 4 = 20.
        EXPECT_EQ(bitmap->Stride(), c.expected.width * 4);
        EXPECT_EQ(pixels, bitmap->Pixels());
        ExpectPixel(pixels, c.expected.topLeft, c.expected.tolerance, "top-left");
        ExpectPixel(pixels + (c.expected.width * c.expected.height - 1) * 4, c.expected.bottomRight,
                    c.expected.tolerance, "bottom-right");
        // Comes after the colour checks because it overwrites the first blue byte. Reading it back
        // through the bitmap shows that both point to the same memory.
        pixels[0] = 7;  // writable
        EXPECT_EQ(bitmap->Pixels()[0], 7);
        platform::ImgDeleteDIBSection(picture);
    }
    platform::ImgDeleteDecoder(decoder);
    // Also tries the file that was never made; std::remove just reports failure there, and the
    // result is ignored.
    for (const Case& c : cases) std::remove(c.path.c_str());
}

TEST(ImageDecoder, KeepsStraightAlphaOfHalfTransparentPixels) {
    const std::string rgba = TempPath("alpha.png");
    ASSERT_TRUE(SaveWithPixbuf(rgba, "png", true));
    platform::ImgDecoder* decoder = nullptr;
    platform::ImgPicture* picture = nullptr;
    ASSERT_TRUE(platform::ImgNewDecoder(&decoder));
    ASSERT_TRUE(platform::ImgNewDIBFromFile(decoder, rgba.c_str(), &picture));
    uint8_t* pixels = nullptr;
    // Null for the surface is accepted when only the pixels are wanted.
    ASSERT_TRUE(platform::ImgGetHandle(picture, nullptr, &pixels));
    // Premultiplied alpha would turn the green into 128 and the fully transparent blue into 0.
    // Both must keep 255.
    const uint8_t halfGreen[4] = {0, 255, 0, 128}, clearBlue[4] = {255, 0, 0, 0};
    // In a 2 x 2 picture with rows of 8 bytes, offset 4 is the top-right pixel and offset 8 the
    // bottom-left one.
    EXPECT_EQ(0, memcmp(pixels + 4, halfGreen, 4));
    EXPECT_EQ(0, memcmp(pixels + 8, clearBlue, 4));
    platform::ImgDeleteDIBSection(picture);
    platform::ImgDeleteDecoder(decoder);
    std::remove(rgba.c_str());
}

}  // namespace
