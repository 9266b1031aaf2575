/*
 * Checks the two readers behind the render resources: DDS images and effect source text. The image
 * tests build a valid file in memory, overwrite single header fields or change its length, and
 * expect ReadDds either to fill the image or to refuse with an error. The bounds test also sends
 * the same bytes through ReadDdsFile, so both routes must agree. The effect tests parse the real
 * effect file from the source tree, then short texts that must fail with a given message, and
 * finally a small valid one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/render/DdsImage.h"
#include "platform/render/EffectSource.h"
#include "tests/support/RenderFixtures.h"

namespace {

// Writes the value lowest byte first, as DDS headers store it: 0x7E00 becomes 00 7E 00 00. There
// is no range check, so the vector must already hold at least four bytes from the given offset.
void PutU32(std::vector<std::uint8_t>* bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

TEST(DdsImage, ReadsCubeMapsAndPlainTexturesOf32BitPixels) {
    platform::DdsImage image;
    std::string error;
    ASSERT_TRUE(platform::ReadDds(MakeDds(4, 4, 6, 0xFF102030), &image, &error)) << error;
    EXPECT_TRUE(image.isCubeMap);
    ASSERT_EQ(image.faces.size(), 6u);
    // One face is 4 x 4 pixels of 4 bytes, 64 in all.
    EXPECT_EQ(image.faces[5].size(), 64u);
    EXPECT_EQ(image.faces[5][0], 0x30);  // B, G, R, A
    EXPECT_EQ(image.faces[5][2], 0x10);

    // The image still holds the cube map from the first read, so this read must also reset
    // isCubeMap.
    ASSERT_TRUE(platform::ReadDds(MakeDds(3, 2, 1, 0x00FFFFFF), &image, &error)) << error;
    EXPECT_FALSE(image.isCubeMap);
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
}

TEST(DdsImage, RefusesWhatItCannotRead) {
    struct Case {
        const char* what;
        std::size_t offset;  // 0: cut the file instead
        std::uint32_t value;
    };
    // Offsets count from the start of the file, including the four magic bytes. In the cube case
    // 0x200 marks a cube map and 0x7C00 sets five of the six face bits.
    for (const Case& c :
         {Case{"compressed (four-character code)", 80, 0x4}, Case{"16 bits a pixel", 88, 16},
          Case{"other channel order", 92, 0xFF}, Case{"five cube faces", 112, 0x200 | 0x7C00},
          Case{"bad magic", 0, 0}, Case{"cut short", 1, 0}}) {
        std::vector<std::uint8_t> bytes = MakeDds(4, 4, 6, 0xFF808080);
        // Offsets 0 and 1 are markers, not header positions: 0 spoils the first magic byte and 1
        // drops the last byte of pixel data. Other offsets patch the header, and value is used
        // only there.
        if (c.offset == 0) {
            bytes[0] = 'X';
        } else if (c.offset == 1) {
            bytes.resize(bytes.size() - 1);
        } else {
            PutU32(&bytes, c.offset, c.value);
        }
        platform::DdsImage image;
        std::string error;
        EXPECT_FALSE(platform::ReadDds(bytes, &image, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    platform::DdsImage image;
    std::string error;
    EXPECT_FALSE(platform::ReadDds(std::vector<std::uint8_t>(10, 0), &image, &error));
}

// A 128-byte header may declare any size and level count: the reader refuses what no
// texture of ours needs at once, from memory and from a file alike, without reading on.
TEST(DdsImage, BoundsSidesAndLevelCounts) {
    // The bytes are taken by value, so the caller's header stays unchanged. The flags word at
    // offset 8 needs 0x20000, which declares that the level count at offset 28 is present.
    const auto withLevels = [](std::vector<std::uint8_t> bytes, std::uint32_t levels) {
        PutU32(&bytes, 8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x8 | 0x20000);
        PutU32(&bytes, 28, levels);
        return bytes;
    };
    const std::string folder = MakeTempFolder("dds-bounds");
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool reads;
    };
    std::vector<std::uint8_t> header = MakeDds(1, 1, 1, 0);
    // Only the 128 header bytes remain, so the cases built from this have no pixel data behind
    // their claims.
    header.resize(128);
    std::vector<std::uint8_t> wide = header;
    PutU32(&wide, 16, 4097);
    std::vector<std::uint8_t> huge = header;
    // Height is at offset 12 and width at 16. At four bytes a pixel the size of this picture
    // exceeds 64 bits, so a plain size calculation would wrap.
    PutU32(&huge, 12, 0xFFFFFFFF);
    PutU32(&huge, 16, 0xFFFFFFFF);
    // 4096 x 1 with 13 levels, the most it has: 4096 + 2048 + ... + 1 pixels.
    std::vector<std::uint8_t> fullChain = withLevels(MakeDds(4096, 1, 1, 0xFF000000), 13);
    // The 13 levels hold 8191 pixels, so the file is 128 + 32764 = 32892 bytes; the bytes added
    // here are zero. A 14th level, as in the refused case below, would come after the 1 x 1 one.
    fullChain.resize(128 + 8191 * 4);
    const std::vector<Case> cases = {
        {"2^32-1 levels in a header alone", withLevels(header, 0xFFFFFFFF), false},
        {"more levels than a 4096 side has", withLevels(MakeDds(4096, 1, 1, 0), 14), false},
        {"4097 wide", wide, false},
        {"4 billion a side", huge, false},
        {"full chain of a 4096 side", fullChain, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::DdsImage image;
        std::string error;
        EXPECT_EQ(platform::ReadDds(c.bytes, &image, &error), c.reads) << error;
        WriteFile(folder + "t.dds", c.bytes);
        platform::DdsImage fromFile;
        EXPECT_EQ(platform::ReadDdsFile(folder + "t.dds", &fromFile, &error), c.reads) << error;
        if (c.reads) {
            EXPECT_EQ(fromFile.faces, image.faces);
        }
    }
    std::filesystem::remove_all(folder);
}

// The effect file of the data folder offers the techniques and parameters the engine sets.
TEST(EffectSource, TheDataFolderEffectHasEverythingTheEngineSets) {
    // Three steps up from this source file lead to the root of the tree, so the test needs the
    // sources in place at the path they were compiled from.
    const std::filesystem::path file =
        std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() /
        "content/data/Resources/EffectParam.fx";
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    platform::EffectSource source;
    std::string error;
    ASSERT_TRUE(platform::ParseEffectSource(text.str(), &source, &error)) << error;
    std::vector<std::string> techniques;
    for (const auto& t : source.techniques) techniques.push_back(t.name);
    // The technique list must match exactly and in order, while the parameters below need only be
    // present; extra ones do not fail the test.
    EXPECT_EQ(techniques, (std::vector<std::string>{"RenderScene", "RenderSceneNoTex",
                                                    "RenderSceneCharColor"}));
    for (const char* name :
         {"g_mWorldView", "g_mWorldViewProjection", "g_mViewInv", "g_txScene", "g_txEnvMap",
          "g_vLight", "g_vLightColor", "Diffuse", "Specular", "Power"}) {
        bool found = false;
        for (const auto& p : source.parameters) found = found || p.name == name;
        EXPECT_TRUE(found) << name;
    }
}

TEST(EffectSource, ReportsTheFaultyLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    for (const Case& c :
         {Case{"[parameters]\nfloat3 x\n", "line 2"},
          Case{"[parameters]\nfloat4 v 1 2\n", "line 2"},
          Case{"[parameters]\nfloat a\nfloat a\n", "line 3"}, Case{"stray\n", "line 1"},
          Case{"[geometry T]\n", "line 1"}, Case{"[vertex T]\nvoid main(){}\n", "lacks a stage"},
          Case{"[parameters]\nfloat4 v 1 2 x 4\n", "line 2"}}) {
        platform::EffectSource source;
        std::string error;
        EXPECT_FALSE(platform::ParseEffectSource(c.text, &source, &error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " -> " << error;
    }
    platform::EffectSource source;
    std::string error;
    ASSERT_TRUE(platform::ParseEffectSource(
        "// note\n[parameters]\nfloat4 v 1 2 3 4\n[common]\nconst float k = 1.0;\n"
        "[vertex T]\nvoid main() {}\n[fragment T]\nvoid main() {}\n",
        &source, &error))
        << error;
    // The leading // note is accepted ahead of the first section, unlike the stray word above. The
    // common text keeps its line break but not its section header.
    EXPECT_EQ(source.parameters[0].defaultValue, (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(source.common, "const float k = 1.0;\n");
}

}  // namespace
