// Crafted packs and planted files in the running game: each case is one small fixture that
// once made the game take gigabytes, stop for many seconds or read a file outside its own
// folders. Here the tray menu still opens while the packs load, the character appears, the
// game says what it left out, and its peak memory and its cache folder stay within bounds.
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "engine/BuildSettings.h"
#include "engine/StringHelpers.h"
#include "engine/XmlFile.h"
#include "interface/ZipArchive.h"
#include "tests/support/GameSession.h"
#include "tests/support/GameThreadsTest.h"
#include "tests/support/NotificationDaemon.h"
#include "tests/support/SanitizedBuild.h"
#include "tests/support/TestFiles.h"

namespace {

namespace fs = std::filesystem;

// Under the sanitizers every allocation carries shadow memory (and, under the address checker,
// a quarantine).
constexpr long kPeakBoundKiB = kSanitizedBuild ? 1024 << 10 : 200 << 10;

constexpr std::uintmax_t kCacheBoundBytes = 300u << 20;

// Sorts before the default packs, so its skin is the one shown and its collider set the one
// placed at start.
constexpr char kHostilePack[] = "A Hostile.zcp";

// The game's peak resident memory, from the kernel's account of the process.
long PeakResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    }
    return -1;
}

// A silent 16-bit stereo WAVE file of the given size: large to hold, small once packed.
std::string SilentWave(std::uint32_t dataBytes) {
    std::string wave = "RIFF";
    const auto u32 = [&wave](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) wave += char((v >> (8 * i)) & 0xFF);
    };
    const auto u16 = [&wave](unsigned v) { wave += {char(v & 0xFF), char(v >> 8)}; };
    u32(36 + dataBytes);
    wave += "WAVEfmt ";
    u32(16), u16(1), u16(2), u32(44100), u32(44100 * 4), u16(4), u16(16);
    wave += "data";
    u32(dataBytes);
    wave.append(dataBytes, '\0');
    return wave;
}

// A text model in the compressed form the model reader accepts ("tzip"): the text after the
// header in blocks of at most 32 KiB, each deflated on its own behind its length and "CK". Its
// animation moves the hips through keys of zeros: megabytes of text, a few kilobytes packed.
std::string CompressedModel(std::size_t keys) {
    std::string text = "Frame Hips {\n}\nAnimationSet Heavy {\n Animation {\n  {Hips}\n";
    text += "  AnimationKey {\n   2;\n   " + std::to_string(keys) + ";\n";
    for (std::size_t k = 0; k < keys; ++k)
        text += k + 1 < keys ? "0;3;0.0,0.0,0.0;;,\n" : "0;3;0.0,0.0,0.0;;;\n";
    text += "  }\n }\n}\n";
    std::string model = "xof 0303tzip0032";
    model.append(6, '\0');  // whole size and first block's size: the reader skips them
    constexpr std::size_t kBlock = 32768;
    for (std::size_t at = 0; at < text.size(); at += kBlock) {
        const std::size_t length = std::min(kBlock, text.size() - at);
        z_stream stream{};
        deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        std::string block(deflateBound(&stream, length), '\0');
        stream.next_in = reinterpret_cast<Bytef*>(text.data() + at);
        stream.avail_in = static_cast<uInt>(length);
        stream.next_out = reinterpret_cast<Bytef*>(block.data());
        stream.avail_out = static_cast<uInt>(block.size());
        deflate(&stream, Z_FINISH);
        block.resize(stream.total_out);
        deflateEnd(&stream);
        model += {char(block.size() & 0xFF), char(block.size() >> 8), 'C', 'K'};
        model += block;
    }
    return model;
}

// The n-th spelling of one name: "name", "./name", "././name", ...
std::string Spelling(const std::string& name, int n) {
    std::string spelled;
    for (int i = 0; i < n; ++i) spelled += "./";
    return spelled + name;
}

// Where a case puts its files: the copy of the game's folder.
class Planting {
  public:
    explicit Planting(const std::string& gameFolder) : game_(gameFolder) {
        // The emo models and the attachment of the character's own emo pack.
        EXPECT_TRUE(ExtractZipEntries(NarrowToWide(Clusters() + "Pip Emos.zcp"),
                                      BuildSettings::kArchivePassword, NarrowToWide(Source()), {}));
        XmlFile emos;
        EXPECT_TRUE(emos.Load(Source() + "Animation.xml"));
        const tinyxml2::XMLElement* list = emos.FirstChildElement("animations");
        for (const tinyxml2::XMLElement* item = list ? list->FirstChildElement("animation")
                                                     : nullptr;
             item; item = item->NextSiblingElement("animation")) {
            if (const tinyxml2::XMLElement* attachment = item->FirstChildElement("attachment")) {
                emoModel = item->Attribute("model");
                attachmentModel = attachment->Attribute("model");
                attachmentBone = attachment->Attribute("bone");
            }
        }
        EXPECT_FALSE(emoModel.empty()) << "the character's emo pack has no attachment";
    }

    std::string Clusters() const { return game_ + "Glimmerons/Pip/Clusters/"; }
    std::string Source() const { return game_ + "pack-source/"; }
    const std::string& Game() const { return game_; }

    // Packs the files (besides "info") as the hostile pack of the character.
    void Pack(const std::vector<std::pair<std::string, std::string>>& files) {
        std::vector<std::string> names = {"info"};
        WriteFileBytes(Source() + "info", "Pip");
        for (const auto& [name, bytes] : files) {
            fs::create_directories(fs::path(Source() + name).parent_path());
            WriteFileBytes(Source() + name, bytes);
            names.push_back(name);
        }
        // The models the emos use are packed as they are.
        for (const std::string& model : {emoModel, attachmentModel}) {
            if (std::find(names.begin(), names.end(), model) == names.end()) names.push_back(model);
        }
        EXPECT_TRUE(CreateZipFromFiles(NarrowToWide(Clusters() + kHostilePack), names, Source(),
                                       BuildSettings::kArchivePassword));
    }

    std::string emoModel, attachmentModel, attachmentBone;

  private:
    std::string game_;
};

struct GameCase {
    const char* name;
    std::function<void(Planting&)> plant;
    // The line the game writes once it has dealt with the case ("" for none).
    const char* logLine;
    // Lines that must not appear.
    std::vector<std::string> never;
    // The folder the game starts in, below the game's folder.
    const char* workingFolder = "";
};

// What the files below folder take.
std::uintmax_t FolderBytes(const std::string& folder) {
    std::uintmax_t bytes = 0;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_regular_file(error)) bytes += it->file_size(error);
    }
    return bytes;
}

std::ostream& operator<<(std::ostream& out, const GameCase& c) { return out << c.name; }

const GameCase kCases[] = {
    {"one_sound_spelled_48_ways_in_a_collider_set",
     [](Planting& p) {
         std::string xml =
             "<clusters><cluster x=\"40\" y=\"40\">"
             "<region type=\"box\" width=\"20\" height=\"20\"/>";
         for (int n = 0; n < 48; ++n)
             xml += "<sound name=\"" + Spelling("Sounds/big.wav", n) + "\"/>";
         xml += "</cluster></clusters>";
         p.Pack({{"Cluster.xml", xml}, {"Sounds/big.wav", SilentWave(60u << 20)}});
     },
     "over the pack's sound budget",
     {}},
    {"one_sound_spelled_48_ways_in_emos",
     [](Planting& p) {
         std::string xml = "<animations>";
         for (int n = 0; n < 48; ++n) {
             xml += "<animation name=\"Loud " + std::to_string(n) + "\" model=\"" + p.emoModel +
                    "\" duration=\"1\" sound=\"" + Spelling("Sounds/big.wav", n) + "\"/>";
         }
         xml += "</animations>";
         p.Pack({{"Animation.xml", xml}, {"Sounds/big.wav", SilentWave(60u << 20)}});
     },
     "over the pack's sound budget",
     {}},
    {"six_thousand_emos_with_attachments",
     [](Planting& p) {
         std::string xml = "<animations>";
         for (int n = 0; n < 6000; ++n) {
             xml += "<animation name=\"E" + std::to_string(n) + "\" model=\"" + p.emoModel +
                    "\" duration=\"1\"><attachment model=\"" + p.attachmentModel + "\" bone=\"" +
                    p.attachmentBone + "\"/></animation>";
         }
         xml += "</animations>";
         p.Pack({{"Animation.xml", xml}});
     },
     "over the pack's animation budget",
     {}},
    {"skin_that_is_a_filtered_vector_picture",
     [](Planting& p) {
         std::string svg =
             "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4096\" height=\"4096\">"
             "<filter id=\"f\" x=\"0\" y=\"0\" width=\"1\" height=\"1\">";
         for (int i = 0; i < 8; ++i) {
             svg +=
                 "<feMorphology operator=\"dilate\" radius=\"120\"/>"
                 "<feGaussianBlur stdDeviation=\"300\"/>";
         }
         svg +=
             "</filter><rect width=\"4096\" height=\"4096\" fill=\"red\" filter=\"url(#f)\"/>"
             "</svg>";
         p.Pack({{"Skins/a.png", svg}});
     },
     "Can't load skin texture: not a PNG picture",
     {}},
    {"sixteen_compressed_models_each_10_MB_inflated",
     [](Planting& p) {
         const std::string model = CompressedModel(520000);
         std::string xml = "<animations>";
         std::vector<std::pair<std::string, std::string>> files;
         for (int n = 0; n < 16; ++n) {
             const std::string name = "Heavy" + std::to_string(n) + ".x";
             xml += "<animation name=\"Heavy " + std::to_string(n) + "\" model=\"" + name +
                    "\" duration=\"1\"/>";
             files.emplace_back(name, model);
         }
         files.emplace_back("Animation.xml", xml + "</animations>");
         p.Pack(files);
     },
     "over the pack's model budget",
     {}},
    {"fifty_emo_packs_each_with_a_16_MiB_sound",
     [](Planting& p) {
         p.Pack({{"Animation.xml", "<animations><animation name=\"Loud\" model=\"" + p.emoModel +
                                       "\" duration=\"1\" sound=\"big.wav\"/>"
                                       "</animations>"},
                 {"big.wav", SilentWave(16u << 20)}});
         // Copies: nothing tells packs or their sounds apart by what they hold.
         for (int n = 0; n < 49; ++n) {
             fs::copy_file(p.Clusters() + kHostilePack,
                           p.Clusters() + "Loud " + std::to_string(n) + ".zcp");
         }
     },
     "Over the character's pack cache budget",
     {}},
    {"effect_and_cube_map_planted_above_the_working_folder",
     [](Planting& p) {
         fs::create_directories(p.Game() + "work/deep");
         WriteFileBytes(p.Game() + "work/Resources/EffectParam.fx", "not an effect at all");
         WriteFileBytes(p.Game() + "work/Resources/LobbyCube.dds", "not a cube map");
     },
     "",
     {"Can't load effect", "Can't load environment map"},
     "work/deep"},
};

class HostilePacksGame : public GameSessionTest, public ::testing::WithParamInterface<GameCase> {};

GAME_THREADS_TEST_P(HostilePacksGame, TheTrayAnswersTheCharacterShowsAndMemoryStaysBounded) {
    const GameCase& c = GetParam();
    GameFolder folder(c.name);
    // As at a first start: no skin chosen before, so the first pack's skin is the one shown.
    fs::remove(folder.path() + "Glimmerons/Pip/Settings.xml");
    {
        Planting planting(folder.path());
        c.plant(planting);
        fs::remove_all(planting.Source());
    }
    // The game starts in the case's folder, as it would from a shell there.
    const fs::path testFolder = fs::current_path();
    fs::current_path(folder.path() + c.workingFolder);
    StartGameAndChoose(folder, 0);
    fs::current_path(testFolder);

    // The tray is served while the packs load.
    TrayMenu({"Escape"});
    EXPECT_TRUE(WaitUntil([&] { return FindMapped("GlimPopupMenu") == 0; }));
    WaitForCharacter();
    if (*c.logLine != '\0') {
        EXPECT_TRUE(WaitUntil([&] {
            return folder.DebugLog().find(c.logLine) != std::string::npos;
        })) << folder.DebugLog();
    }
    const long peak = PeakResidentKiB(game_->pid());
    std::cout << c.name << ": peak resident memory " << peak / 1024 << " MiB\n";
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, kPeakBoundKiB);
    const std::uintmax_t cache = FolderBytes(folder.path() + "cache/");
    std::cout << c.name << ": cache " << (cache >> 20) << " MiB\n";
    EXPECT_LT(cache, kCacheBoundBytes);
    ExitFromTray();
    const std::string log = folder.DebugLog();
    for (const std::string& line : c.never) EXPECT_EQ(log.find(line), std::string::npos) << log;
}

// A pack handed to the running game when the character's other packs already hold what all
// together may: the pack is installed, what does not fit is left out, and the balloon says so.
class HostilePacksHandover : public GameSessionTest {};

GAME_THREADS_TEST_F(HostilePacksHandover, APackOverTheCharactersTotalIsInstalledCutShortAndSaysSo) {
    GameFolder folder("over-the-total"), second("over-the-total-second");
    fs::remove(folder.path() + "Glimmerons/Pip/Settings.xml");
    const std::string handed = folder.path() + "Z Loud.zcp";
    {
        Planting planting(folder.path());
        planting.Pack(
            {{"Animation.xml", "<animations><animation name=\"Loud\" model=\"" + planting.emoModel +
                                   "\" duration=\"1\" sound=\"big.wav\"/>"
                                   "</animations>"},
             {"big.wav", SilentWave(16u << 20)}});
        for (const char* name : {"Loud 1.zcp", "Loud 2.zcp"})
            fs::copy_file(planting.Clusters() + kHostilePack, planting.Clusters() + name);
        fs::copy_file(planting.Clusters() + kHostilePack, handed);
        fs::remove_all(planting.Source());
    }
    NotificationDaemon daemon(xvfb_->display());
    ASSERT_TRUE(daemon.ok());
    StartGameAndChoose(folder, 0, {"DBUS_SESSION_BUS_ADDRESS=" + daemon.busAddress()});
    ASSERT_NE(WaitForCharacter(), 0u) << folder.DebugLog();

    auto sender = Start({second.path() + kGameProgram, handed});
    EXPECT_EQ(sender->Wait(30000), 0);
    ASSERT_TRUE(WaitUntil([&] { return !daemon.Received().empty(); }, 60000)) << folder.DebugLog();
    EXPECT_EQ(daemon.Received()[0].body,
              "New Gear have been installed, but not all of it: the gear packs of this "
              "Glimmeron together are too large.");
    ExitFromTray();
    EXPECT_TRUE(fs::exists(folder.path() + "Glimmerons/Pip/Clusters/Z Loud.zcp"));
    EXPECT_NE(folder.DebugLog().find("Over the character's pack memory budget"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostilePacksGame, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
