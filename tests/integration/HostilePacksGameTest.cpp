// Crafted packs and planted files in the running game: each case is one small fixture that
// once made the game take gigabytes, stop for many seconds or read a file outside its own
// folders. Here the tray menu still opens while the packs load, the character appears, the
// game says what it left out, and its peak memory and its cache folder stay within bounds.
#include <zlib.h>

#include <algorithm>
#include <cstdio>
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
#include "tests/support/SoundTestSupport.h"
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

// A transparent square PNG: a few kilobytes packed, four bytes a pixel once decoded.
std::string BlankPng(std::uint32_t side) {
    const auto be32 = [](std::string& to, std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) to += char((v >> shift) & 0xFF);
    };
    const auto chunk = [&be32](std::string& png, const char* type, const std::string& data) {
        be32(png, static_cast<std::uint32_t>(data.size()));
        const std::string body = type + data;
        png += body;
        be32(png, static_cast<std::uint32_t>(
                      crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
    };
    std::string png = "\x89PNG\r\n\x1a\n", header;
    be32(header, side), be32(header, side);
    header += std::string("\x08\x06\0\0\0", 5);  // 8 bits a sample, RGBA
    chunk(png, "IHDR", header);
    const std::string rows(std::size_t(side) * (side * 4 + 1), '\0');
    uLongf size = compressBound(rows.size());
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
              reinterpret_cast<const Bytef*>(rows.data()), rows.size(), Z_BEST_COMPRESSION);
    packed.resize(size);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", "");
    return png;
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
    // More lines the game writes once it has dealt with the case.
    std::vector<std::string> alsoLogged = {};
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
    {"a_skin_and_collider_pictures_over_the_characters_total",
     [](Planting& p) {
         // Three packs of a 16 MiB sound each fill most of the total; the first pack's skin
         // and collider picture, 16 MiB each once decoded, come on top at the start.
         p.Pack({{"Animation.xml", "<animations><animation name=\"Loud\" model=\"" + p.emoModel +
                                       "\" duration=\"1\" sound=\"big.wav\"/>"
                                       "</animations>"},
                 {"big.wav", SilentWave(16u << 20)},
                 {"Skins/big.png", BlankPng(2048)},
                 {"Cluster.xml",
                  "<clusters><cluster x=\"40\" y=\"40\" image=\"Images/big.png\">"
                  "<region type=\"box\" width=\"20\" height=\"20\"/></cluster></clusters>"},
                 {"Images/big.png", BlankPng(2048)}});
         for (const char* name : {"Loud 1.zcp", "Loud 2.zcp"})
             fs::copy_file(p.Clusters() + kHostilePack, p.Clusters() + name);
     },
     "budget of 48 MiB, left out: ",
     {},
     "",
     {"cache/skin-next/Skins/big.png (and whatever",
      "cache/colliders/Images/big.png (and whatever"}},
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
    for (const std::string& line : c.alsoLogged) {
        EXPECT_TRUE(WaitUntil([&] { return folder.DebugLog().find(line) != std::string::npos; }))
            << line << "\n"
            << folder.DebugLog();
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

// Changes every occurrence of from (same length) in the file's bytes, archive headers included.
void ReplaceInFile(const std::string& path, const std::string& from, const std::string& to) {
    std::string bytes = ReadFileText(path);
    for (std::size_t at; (at = bytes.find(from)) != std::string::npos;)
        bytes.replace(at, from.size(), to);
    WriteFileBytes(path, bytes);
}

// An ".emo" file of playlists: one named with 4,000 characters, then 1,500 more.
std::string CraftedPlaylists() {
    std::string xml = "<playlists><playlist name=\"" + std::string(4000, 'L') + "\"/>";
    for (int n = 0; n < 1500; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "P%04d", n);
        xml += std::string("<playlist name=\"") + name + "\"/>";
    }
    return xml + "</playlists>";
}

// Names, a catalogue file, playlists and packs, all crafted, in one game: started with a pack
// whose skins are named with bytes that are not UTF-8 and with 255 bytes (that one given a
// display name that is not UTF-8 either), and a catalogue file that names one sound 12,000
// times and puts a skin in a folder that does not exist; then a pack named like a pack of the
// game and an ".emo" of 1,501 playlists are handed over by second starts, and the character's
// menu is opened. Before the game runs, a start with a pack whose file name is not UTF-8
// refuses it with a box.
class HostileInputGame : public GameSessionTest {};

GAME_THREADS_TEST_F(HostileInputGame, CraftedNamesCatalogueFilePlaylistsAndPacksNamedLikeTheGames) {
    GameFolder folder("crafted-names"), second("crafted-names-second");
    const std::string pip = folder.path() + "Glimmerons/Pip/";
    fs::remove(pip + "Settings.xml");
    const std::string shippedSkins = ReadFileText(pip + "Clusters/Pip Skins.zcp");
    const std::vector<std::string> skins = ListZipEntries(pip + "Clusters/Pip Skins.zcp", "Skins/");
    ASSERT_FALSE(skins.empty());
    const std::string longName = std::string(251, 'a') + ".png";
    std::string emoModel;
    {
        Planting planting(folder.path());
        emoModel = planting.emoModel;
        ASSERT_TRUE(ExtractZipEntries(NarrowToWide(pip + "Clusters/Pip Skins.zcp"),
                                      BuildSettings::kArchivePassword,
                                      NarrowToWide(planting.Source()), {}));
        const std::string skin = ReadFileText(planting.Source() + skins.front());
        // The long one is named in "Skin.xml" with bytes that are not UTF-8.
        planting.Pack({{"Skins/cafX.png", skin},
                       {"Skins/" + longName, skin},
                       {"Skin.xml", "<skins><skin fileName=\"" + longName +
                                        "\" name=\"Long \xe9.png\"/></skins>"}});
        ReplaceInFile(planting.Clusters() + kHostilePack, "cafX", "caf\xe9");
        // Named like the game's own skins pack, with a "default" entry.
        fs::create_directories(planting.Source() + "crafted");
        WriteFileBytes(planting.Source() + "crafted/info", "Pip");
        WriteFileBytes(planting.Source() + "crafted/default.txt", "d");
        fs::create_directories(planting.Source() + "crafted/Skins");
        WriteFileBytes(planting.Source() + "crafted/Skins/Crafted.png", skin);
        fs::create_directories(folder.path() + "downloads");
        ASSERT_TRUE(CreateZipFromFiles(NarrowToWide(folder.path() + "downloads/Pip Skins.zcp"),
                                       {"info", "default.txt", "Skins/Crafted.png"},
                                       planting.Source() + "crafted/",
                                       BuildSettings::kArchivePassword));
        fs::remove_all(planting.Source());
    }
    std::string categories =
        "<categories/><skins><skin nameInArchive=\"" + skins.front() +
        "\" archive=\"Pip Skins.zcp\" name=\"Lost\" category=\"77\"/></skins><emos>";
    for (int n = 0; n < 12000; ++n) {
        categories +=
            "<emo segmentName=\"" + emoModel + "\" cluster=\"Pip Emos.zcp\" sound=\"s.wav\"/>";
    }
    categories += "</emos>";
    ASSERT_LE(categories.size(), kMaxXmlFileBytes);
    WriteFileBytes(pip + "Categories.xml", categories);
    fs::create_directories(pip + "Sounds");
    WriteFileBytes(pip + "Sounds/s.wav", SilentWave(4u << 20));
    WriteFileBytes(folder.path() + "downloads/Long.emo", CraftedPlaylists());

    // No game runs: a pack whose file name is not UTF-8 is refused with a box.
    const std::string notText = folder.path() + "downloads/caf\xe9.zcp";
    fs::copy_file(pip + "Clusters/Pip Emos.zcp", notText);
    auto installer = Start({folder.path() + kGameProgram, notText});
    EXPECT_TRUE(WaitUntil([&] { return FindMapped("GlimMessageBox") != 0; })) << "no box";
    Xdotool({"key", "Return"});
    EXPECT_EQ(installer->Wait(30000), 0);
    EXPECT_NE(folder.DebugLog().find("Pack not installed, its file name is not UTF-8 text"),
              std::string::npos)
        << folder.DebugLog();

    NotificationDaemon daemon(xvfb_->display());
    ASSERT_TRUE(daemon.ok());
    // With a sound output (a file), so that the sounds are read.
    std::vector<std::string> environment =
        WaveWriterEnvironment(folder.path(), folder.path() + "output.wav");
    environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + daemon.busAddress());
    StartGameAndChoose(folder, 0, environment);
    // The sound the catalogue file names 12,000 times is read once: the character shows in
    // time.
    const Window character = WaitForCharacter();
    ASSERT_NE(character, 0u) << folder.DebugLog();

    auto sender = Start({second.path() + kGameProgram, folder.path() + "downloads/Pip Skins.zcp"},
                        {"DBUS_SESSION_BUS_ADDRESS=" + daemon.busAddress()});
    EXPECT_EQ(sender->Wait(30000), 0);
    std::string told;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (const ReceivedNotification& notification : daemon.Received()) {
                if (notification.body.starts_with("New Gear")) told = notification.body;
            }
            return !told.empty();
        },
        60000))
        << folder.DebugLog();
    EXPECT_EQ(told,
              "New Gear have been installed as Pip Skins 2.zcp. The pack of that name that came "
              "with the game stays as it was.");
    EXPECT_EQ(ReadFileText(pip + "Clusters/Pip Skins.zcp"), shippedSkins);
    EXPECT_TRUE(fs::exists(pip + "Clusters/Pip Skins 2.zcp"));

    sender = Start({second.path() + kGameProgram, folder.path() + "downloads/Long.emo"},
                   {"DBUS_SESSION_BUS_ADDRESS=" + daemon.busAddress()});
    EXPECT_EQ(sender->Wait(30000), 0);
    ASSERT_TRUE(WaitUntil([&] {
        for (const ReceivedNotification& notification : daemon.Received()) {
            if (notification.body == "New Playlists have been installed") return true;
        }
        return false;
    })) << folder.DebugLog();

    // The menu of 1,000 playlists is cut to the screen, and its last item, "Exit", is reached
    // from the keyboard.
    const Geometry g = GeometryOf(character);
    ClickAt(g.x + g.width / 2, g.y + g.height / 2, 3);
    Window menu = 0;
    ASSERT_TRUE(WaitUntil([&] { return (menu = FindMapped("GlimPopupMenu")) != 0; }))
        << "no menu\n"
        << folder.DebugLog();
    EXPECT_LE(GeometryOf(menu).height, DisplayHeight(display_, DefaultScreen(display_)));
    Xdotool({"key", "--delay", "120", "Up", "Return"});
    EXPECT_EQ(game_->Wait(30000), 0);

    const std::string log = folder.DebugLog();
    for (const char* line :
         {"Skin left out, its name is not UTF-8: Skins/caf\\xE9.png",
          "Playlist left out, its name is longer than 256 characters",
          "playlists left out, a character holds at most 1000",
          "Catalogue item of a folder that does not exist put in Default: Lost (folder 77)",
          "Pack named like one of the game's own installed as Pip Skins 2.zcp",
          "Skin name left out, it is not UTF-8: Long \\xE9.png for "})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    for (const char* line :
         {"can't create the output of archive entry", "No system tray is running",
          "No sound device could be opened", "Error loading sound"})
        EXPECT_EQ(log.find(line), std::string::npos) << line << "\n" << log;
    // The skin of no folder is kept in the Default folder.
    const std::string saved = ReadFileText(pip + "Categories.xml");
    EXPECT_NE(saved.find("name=\"Lost\" category=\"-1\""), std::string::npos) << saved;
}

}  // namespace
