#include <gtest/gtest.h>

#include "interface/ClusterFile.h"
#include "interface/PackBudget.h"
#include "tests/support/SoundTestSupport.h"
#include "tests/support/ZipTestSupport.h"

namespace {

using namespace ziptest;

TEST(ClusterFile, ReadsPositionsRegionsAndSounds) {
    ScratchFolder folder;
    WriteBytes(folder.path() + "Cluster.xml", R"(<clusters>
        <cluster x="-100" alignx="center" y="200" image="Images/a.png">
          <region type="box" x="3" y="-4" width="30" height="20" rotation="90"/>
          <region type="Box" width="9"/>
          <region width="9"/>
          <region type="cylinder" diameter="40" width="7" height="8" rotation="45"/>
          <sound name="Sounds/hit.wav"/><sound/><sound name="Sounds/thud.wav"/>
        </cluster>
        <cluster image="Images/none.png"><region type="sphere"/></cluster>
        <other aligny="center" alignx="Center" image="../../secret.png"><region type="cylinder"/>
          <sound name="/etc/passwd"/><sound name="Sounds/../../x.wav"/></other>
      </clusters>)");
    std::vector<ClusterSpec> clusters;
    ASSERT_TRUE(ReadClusterFile(folder.path(), "Cluster.xml", 640, 384, &clusters));
    ASSERT_EQ(clusters.size(), 2u);  // the cluster without a usable region makes none

    const ClusterSpec& first = clusters[0];
    EXPECT_EQ(first.x, 540);
    EXPECT_EQ(first.y, 200);
    EXPECT_EQ(first.picturePath, folder.path() + "Images/a.png");
    ASSERT_EQ(first.regions.size(), 2u);
    EXPECT_EQ(first.regions[0].kind, kRegionBox);
    EXPECT_EQ(first.regions[0].x, 3);
    EXPECT_EQ(first.regions[0].y, -4);
    EXPECT_FLOAT_EQ(first.regions[0].width, 30.0f);
    EXPECT_FLOAT_EQ(first.regions[0].height, 20.0f);
    EXPECT_NEAR(first.regions[0].rotation, 1.5707963f, 1e-6f);
    EXPECT_EQ(first.regions[1].kind, kRegionCylinder);
    EXPECT_FLOAT_EQ(first.regions[1].width, 40.0f);
    EXPECT_FLOAT_EQ(first.regions[1].height, 0.0f);
    EXPECT_FLOAT_EQ(first.regions[1].rotation, 0.0f);
    EXPECT_EQ(first.soundPaths, (std::vector<std::string>{folder.path() + "Sounds/hit.wav",
                                                          folder.path() + "Sounds/thud.wav"}));

    // Any element after the first cluster counts; only "center" exactly centres.
    EXPECT_EQ(clusters[1].x, 0);
    EXPECT_EQ(clusters[1].y, 384);
    EXPECT_EQ(clusters[1].picturePath, "");  // names leading out of the pack are not read
    EXPECT_TRUE(clusters[1].soundPaths.empty());
}

// Numbers at the ends of their ranges: positions stay on X's coordinate range, regions with a
// number that is none never reach the physics, and the clusters stop at the obstacle limit.
TEST(ClusterFile, HostileNumbersAndCountsAreBounded) {
    ScratchFolder folder;
    std::string text =
        "<clusters>"
        "<cluster x='2147483647' alignx='center' y='-2147483648' aligny='center'>"
        "<region type='box' x='2147483647' width='1e39' height='-1e300' rotation='90'/>"
        "<region type='box' rotation='1e400'/>"
        "<region type='box' width='nan'/><region type='box' height='inf'/>"
        "<region type='cylinder' diameter='-infinity'/><region type='box' rotation='NAN'/>"
        "</cluster>"
        "<cluster><region type='cylinder' diameter='nan'/></cluster>";
    for (int i = 0; i < 100; ++i) text += "<cluster x='1'><region type='box'/></cluster>";
    WriteBytes(folder.path() + "Cluster.xml", text + "</clusters>");
    std::vector<ClusterSpec> clusters;
    ASSERT_TRUE(ReadClusterFile(folder.path(), "Cluster.xml", 640, 384, &clusters));
    ASSERT_EQ(clusters.size(), 57u);  // collision ids 7..63
    const ClusterSpec& first = clusters[0];
    EXPECT_EQ(first.x, 32767);
    EXPECT_EQ(first.y, -32767 + 384);
    ASSERT_EQ(first.regions.size(), 1u);
    EXPECT_EQ(first.regions[0].x, 32767);
    EXPECT_FLOAT_EQ(first.regions[0].width, 65536.0f);
    EXPECT_FLOAT_EQ(first.regions[0].height, -65536.0f);
    EXPECT_EQ(clusters[1].x, 1);  // the cluster with only a broken region made none
}

// One pack's sounds and pictures stay within its budget: 48 names of one sound are one
// sound's cost, as the sound is held once; a picture costs at every use.
TEST(ClusterFile, SoundsAndPicturesStayWithinThePacksBudget) {
    ScratchFolder folder;
    // Sounds cost the samples they hold once read (16-bit stereo, 4 bytes a frame): one
    // 8-bit mono file of a quarter of the budget counts as the whole of it.
    WriteBytes(folder.path() + "Sounds/small.wav", ConstantWave(0.5, 0.5, 1u << 18));
    WriteBytes(folder.path() + "Sounds/big.wav",
               WaveBytes(1, 44100, 8, 1, std::string(kMaxPackSoundBytes / 4, '\x80')));
    // PNG headers alone: the budget reads the declared size, as the decoder would.
    const auto pngHeader = [](std::uint32_t side) {
        std::string png = "\x89PNG\r\n\x1a\n";
        png += std::string("\0\0\0\x0dIHDR", 8);
        for (int i = 0; i < 2; ++i)
            png += {char(side >> 24), char(side >> 16), char(side >> 8), char(side)};
        return png;
    };
    WriteBytes(folder.path() + "Images/wide.png", pngHeader(2048));
    std::string xml =
        "<clusters><cluster image=\"Images/wide.png\">"
        "<region type=\"box\" width=\"9\" height=\"9\"/>";
    std::string dots;
    for (int n = 0; n < 48; ++n, dots += "./")
        xml += "<sound name=\"" + dots + "Sounds/small.wav\"/>";
    xml += "<sound name=\"Sounds/big.wav\"/></cluster>";
    // Each cluster decodes its picture again: every use costs.
    for (const char* image : {"Images/./wide.png", "Images/././wide.png"}) {
        xml += std::string("<cluster image=\"") + image +
               "\"><region type=\"box\" width=\"9\" height=\"9\"/></cluster>";
    }
    WriteBytes(folder.path() + "Cluster.xml", xml + "</clusters>");
    std::vector<ClusterSpec> clusters;
    ASSERT_TRUE(ReadClusterFile(folder.path(), "Cluster.xml", 640, 384, &clusters));
    ASSERT_EQ(clusters.size(), 3u);
    EXPECT_EQ(clusters[0].soundPaths.size(), 48u);  // the big one is over
    EXPECT_EQ(clusters[0].picturePath, folder.path() + "Images/wide.png");
    EXPECT_EQ(clusters[1].picturePath, folder.path() + "Images/./wide.png");
    EXPECT_EQ(clusters[2].picturePath, "");  // a third 2048 x 2048 is over
}

// The set's pictures (four bytes a pixel) and sounds count on top of what the character
// holds already: what goes over its total is left out with a log line, the clusters stay.
TEST(ClusterFile, PicturesAndSoundsCountInTheCharactersTotal) {
    ScratchFolder folder;
    std::string png = "\x89PNG\r\n\x1a\n";
    png += std::string("\0\0\0\x0dIHDR\0\0\x04\0\0\0\x04\0", 16);  // 1024 x 1024
    WriteBytes(folder.path() + "a.png", png);
    WriteBytes(folder.path() + "b.png", png);
    WriteBytes(folder.path() + "hit.wav", ConstantWave(0.5, 0.5, 1u << 16));
    WriteBytes(folder.path() + "Cluster.xml",
               "<clusters><cluster image=\"a.png\"><region type=\"box\"/>"
               "<sound name=\"hit.wav\"/></cluster>"
               "<cluster image=\"b.png\"><region type=\"box\"/></cluster></clusters>");
    const std::uint64_t picture = 1024 * 1024 * 4, sound = (1u << 16) * 4;
    const struct {
        std::uint64_t free;
        int pictures;
        bool sound;
    } cases[] = {{2 * picture + sound, 2, true},
                 {2 * picture + sound - 1, 1, true},
                 {picture + sound - 1, 0, true},
                 {sound - 1, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.free);
        CharacterPackTotal total(kMaxCharacterPackMemoryBytes - c.free);
        std::vector<ClusterSpec> clusters;
        ASSERT_TRUE(ReadClusterFile(folder.path(), "Cluster.xml", 0, 0, &clusters, &total));
        ASSERT_EQ(clusters.size(), 2u);
        EXPECT_EQ(int(!clusters[0].picturePath.empty()) + int(!clusters[1].picturePath.empty()),
                  c.pictures);
        EXPECT_EQ(clusters[0].soundPaths.size(), c.sound ? 1u : 0u);
        EXPECT_LE(total.MemoryBytes(), kMaxCharacterPackMemoryBytes);
    }
}

TEST(ClusterFile, MissingOrBrokenFilesReadNothing) {
    ScratchFolder folder;
    WriteBytes(folder.path() + "Broken.xml", "<clusters><cluster x=\"1\"><region type=\"box\"");
    WriteBytes(folder.path() + "Empty.xml", "<other/>");
    std::vector<ClusterSpec> clusters(3);
    EXPECT_FALSE(ReadClusterFile(folder.path(), "Broken.xml", 0, 0, &clusters));
    EXPECT_TRUE(clusters.empty());
    EXPECT_FALSE(ReadClusterFile(folder.path(), "Missing.xml", 0, 0, &clusters));
    EXPECT_TRUE(ReadClusterFile(folder.path(), "Empty.xml", 0, 0, &clusters));
    EXPECT_TRUE(clusters.empty());
}

}  // namespace
