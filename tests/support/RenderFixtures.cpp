/*
 * Generates the inputs of the model and renderer tests in code: a text .x model, uncompressed DDS
 * pictures and a data folder. One builder writes all the model variants, leaving blocks out by
 * flag, so the frames, the quad and the animation are the same in each. The DDS bytes are a fixed
 * header followed by one repeated pixel. The folder helpers join paths by plain concatenation, so
 * a folder passed to them has to end in a slash.
 */
#include "tests/support/RenderFixtures.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

const char* kIdentity =
    "1.000000,0.000000,0.000000,0.000000,"
    "0.000000,1.000000,0.000000,0.000000,"
    "0.000000,0.000000,1.000000,0.000000,"
    "0.000000,0.000000,0.000000,1.000000;;";

std::string Matrix(const char* rows) {
    return std::string("FrameTransformMatrix {\n") + rows + "\n}\n";
}

// Writes the blocks in nesting order: the mesh stays open until its normals, texture coordinates,
// materials and skin are in, and the Body frame stays open until Arm is inside it.
std::string Model(bool materials, bool normals, bool skin = true) {
    std::ostringstream x;
    x << "xof 0303txt 0032\n\n";
    x << "Frame Root {\n" << Matrix(kIdentity);
    // The last matrix row is the translation: Body sits 10 up, so the quad spans y 10 to 22 once
    // the frame is applied.
    x << "Frame Body {\n"
      << Matrix(
             "1.000000,0.000000,0.000000,0.000000,0.000000,1.000000,0.000000,0.000000,"
             "0.000000,0.000000,1.000000,0.000000,0.000000,10.000000,0.000000,1.000000;;");
    // A quad in model space, x -8..8, y 0..12, facing the camera (clockwise seen from -z).
    x << "Mesh BodyMesh {\n4;\n"
         "-8.000000;0.000000;0.000000;,\n8.000000;0.000000;0.000000;,\n"
         "8.000000;12.000000;0.000000;,\n-8.000000;12.000000;0.000000;;\n"
         "2;\n3;0,3,2;,\n3;0,2,1;;\n";
    if (normals) {
        // One normal pointing to -z serves all the corners, hence the zeros in both faces.
        x << "MeshNormals {\n1;\n0.000000;0.000000;-1.000000;;\n2;\n3;0,0,0;,\n3;0,0,0;;\n}\n";
    }
    // Texture v runs downwards, so the bottom corners at y 0 get v 1 and the picture stands
    // upright.
    x << "MeshTextureCoords {\n4;\n0.000000;1.000000;,\n1.000000;1.000000;,\n"
         "1.000000;0.000000;,\n0.000000;0.000000;;\n}\n";
    if (materials) {
        // Two materials and two faces: the first face takes material 0, the second material 1.
        x << "MeshMaterialList {\n2;\n2;\n0,\n1;;\n"
             // Tinted by its texture "Own.dds" beside the model, when there is one.
             "Material Red {\n1.000000;0.000000;0.000000;1.000000;;\n10.000000;\n"
             "0.500000;0.500000;0.500000;;\n0.000000;0.000000;0.000000;;\n"
             "TextureFilename {\n\"Own.dds\";\n}\n}\n"
             "Material Blue {\n0.000000;0.000000;1.000000;1.000000;;\n20.000000;\n"
             "0.000000;0.000000;0.000000;;\n0.000000;0.000000;0.000000;;\n}\n}\n";
    }
    // Offsets are the inverses of the bones' combined matrices at the bind pose.
    if (skin) {
        // The weights of each vertex add up to 1: vertex 1 has 0.75 from Body and 0.25 from Arm,
        // vertex 2 has 0.5 from each, and the other two follow Body alone. Arm's combined position
        // is (10, 20), its own (10, 10) plus Body's 10 up; turning that back by 90 degrees and
        // negating it gives the -20, 10 in its offset. Changing a frame matrix means changing
        // these offsets too.
        x << "XSkinMeshHeader {\n2;\n2;\n2;\n}\n"
             "SkinWeights {\n\"Body\";\n4;\n0,\n1,\n2,\n3;\n"
             "1.000000,\n0.750000,\n0.500000,\n1.000000;\n"
             "1.000000,0.000000,0.000000,0.000000,0.000000,1.000000,0.000000,0.000000,"
             "0.000000,0.000000,1.000000,0.000000,0.000000,-10.000000,0.000000,1.000000;;\n}\n"
             "SkinWeights {\n\"Arm\";\n2;\n1,\n2;\n0.250000,\n0.500000;\n"
             "0.000000,-1.000000,0.000000,0.000000,1.000000,0.000000,0.000000,0.000000,"
             "0.000000,0.000000,1.000000,0.000000,-20.000000,10.000000,0.000000,1.000000;;\n}\n";
    }
    x << "}\n";
    x << "Frame Arm {\n"
      << Matrix(
             "0.000000,1.000000,0.000000,0.000000,-1.000000,0.000000,0.000000,0.000000,"
             "0.000000,0.000000,1.000000,0.000000,10.000000,10.000000,0.000000,1.000000;;")
      << "}\n";
    x << "}\n}\n\n";
    // Key type 0 is rotation, a quaternion with w first, and type 2 is position. From time 0 to
    // 4800 the Arm loses its turn and rises from y 10 to 12, so the first keys match the bind
    // pose.
    x << "AnimationSet Wave {\nAnimation {\n{Arm}\n"
         "AnimationKey {\n0;\n2;\n"
         "0;4;0.707107,0.000000,0.000000,0.707107;;,\n"
         "4800;4;1.000000,0.000000,0.000000,0.000000;;;\n}\n"
         "AnimationKey {\n2;\n2;\n"
         "0;3;10.000000,10.000000,0.000000;;,\n"
         "4800;3;10.000000,12.000000,0.000000;;;\n}\n}\n}\n";
    return x.str();
}

// Lowest byte first, as DDS files store numbers, whatever the byte order of the machine. The four
// bytes must already exist.
void PutU32(std::vector<std::uint8_t>* bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

std::string FixtureModelText() { return Model(true, true); }
std::string FixtureModelWithoutMaterialsOrNormals() { return Model(false, false); }

std::string FixtureModelWithoutSkin() { return Model(true, true, false); }

std::vector<std::uint8_t> MakeDds(int width, int height, int faces, std::uint32_t bgra) {
    // The 4-byte signature and the 124-byte header; fields not set below stay zero.
    std::vector<std::uint8_t> bytes(128, 0);
    PutU32(&bytes, 0, 0x20534444);
    PutU32(&bytes, 4, 124);
    PutU32(&bytes, 8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x8);
    PutU32(&bytes, 12, height);
    PutU32(&bytes, 16, width);
    PutU32(&bytes, 20, width * 4);
    PutU32(&bytes, 76, 32);
    PutU32(&bytes, 80, 0x40 | 0x1);
    PutU32(&bytes, 88, 32);
    PutU32(&bytes, 92, 0x00FF0000);
    PutU32(&bytes, 96, 0x0000FF00);
    PutU32(&bytes, 100, 0x000000FF);
    PutU32(&bytes, 104, 0xFF000000);
    // Six faces add the flags for a cube map and for all its sides; any other count is described
    // as a plain picture.
    PutU32(&bytes, 108, 0x1000 | (faces == 6 ? 0x8 : 0));
    PutU32(&bytes, 112, faces == 6 ? 0x200 | 0xFC00 : 0);
    // The pixels of all faces follow one another without padding. A 4 x 4 cube has 96 pixels, 384
    // bytes, so the whole file is 512 bytes long.
    for (int i = 0; i < width * height * faces; ++i) {
        for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<std::uint8_t>(bgra >> (8 * k)));
    }
    return bytes;
}

void WriteFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The temporary stream closes at the end of this statement, so the text is written out before
    // the function returns.
    std::ofstream(path, std::ios::binary) << text;
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

std::string MakeTempFolder(const std::string& tag) {
    static std::atomic<int> counter{0};
    // The pid separates test processes running side by side, the counter separates calls within
    // one; a leftover folder from an earlier process with the same pid is removed next.
    const std::string folder = ::testing::TempDir() + "glim-" + tag + "-" +
                               std::to_string(getpid()) + "-" + std::to_string(counter++) + "/";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

void WriteRendererResources(const std::string& folder) {
    // Three steps up from this source file lead to the root of the source tree, so the tree must
    // still be there when the tests run.
    const std::filesystem::path source =
        std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "content" /
        "data" / "Resources" / "EffectParam.fx";
    std::filesystem::create_directories(folder + "Resources");
    std::filesystem::copy_file(source, folder + "Resources/EffectParam.fx",
                               std::filesystem::copy_options::overwrite_existing);
    WriteFile(folder + "Resources/LobbyCube.dds", MakeDds(4, 4, 6, 0xFF808080));
}
