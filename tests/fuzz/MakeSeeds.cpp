// Writes the seed inputs of the fuzz targets into the folder given (one folder per target,
// "xml/" for every XML target): the generated data folder's files, small fixtures, and
// reproducers too large to keep in the source tree.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/BuildSettings.h"
#include "engine/StringHelpers.h"
#include "interface/ZipArchive.h"
#include "tests/support/InterfaceTestSupport.h"
#include "tests/support/RenderFixtures.h"
#include "tests/support/SoundTestSupport.h"
#include "tests/support/ZipTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Set once by main and joined to target names as plain text, so it must end with "/": "seeds/"
// gives "seeds/fuzz_dds", while "seeds" would give "seedsfuzz_dds".
std::string out;

// Keeps the file's own name, so two sources with the same name would replace each other within one
// target. Overwriting lets the seeds be made again into the same folder; a missing source throws
// and ends the run.
void Copy(const std::string& from, const std::string& target) {
    fs::create_directories(out + target);
    fs::copy_file(from, out + target + "/" + fs::path(from).filename().string(),
                  fs::copy_options::overwrite_existing);
}

// The bytes travel as a std::string with its own length, so zero bytes inside a seed are kept.
void Write(const std::string& target, const std::string& name, const std::string& bytes) {
    ziptest::WriteBytes(out + target + "/" + name, bytes);
}

// A pack of the given files, made as the pack tool makes them.
void Pack(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files) {
    // The zip is built from files on disk, so the entries are first written below this folder.
    // Their names go in the same order as the list, and serve both as paths below the folder and
    // as the names handed to the zip writer.
    const FixtureFolder source;
    std::vector<std::string> names;
    for (const auto& [entry, bytes] : files) {
        ziptest::WriteBytes(source.path() + entry, bytes);
        names.push_back(entry);
    }
    // Both zip targets take whole packs, so each gets the same one.
    for (const char* target : {"fuzz_zip_archive", "fuzz_zip_repack"}) {
        fs::create_directories(out + target);
        CreateZipFromFiles(NarrowToWide(out + target + "/" + name), names, source.path(),
                           BuildSettings::kArchivePassword);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds OUTPUT_FOLDER/\n");
        return 2;
    }
    out = argv[1];
    const std::string data = GetExeDirectoryA() + "Glimmerons/";
    for (const char* screen : {"Intro.xml", "Main.xml", "Select.xml"})
        Copy(data + "UI/Glimmeron/" + screen, "fuzz_interface_file");
    Copy(data + "UI/Glimmeron/MainCollision.xml", "fuzz_collision_file");
    for (const char* name : {"Pip", "Bramble", "Nova"}) {
        const std::string xml = data + name + "/XML/";
        // One target's folder takes the file of all three characters, and the prefix keeps them
        // apart: "Pip-Ragdoll.xml" beside "Nova-Ragdoll.xml". With five files each, the loops
        // write 15 seeds.
        const std::string prefix = std::string(name) + "-";
        for (const auto& [file, target] : std::vector<std::pair<std::string, std::string>>{
                 {"Animation.xml", "fuzz_animation_xml"},
                 {"Ragdoll.xml", "fuzz_ragdoll_xml"},
                 {"Sounds.xml", "fuzz_sounds_xml"},
                 {"Playlists.xml", "fuzz_playlists_xml"},
                 {"Attachments.xml", "fuzz_attachments_xml"}}) {
            Write(target, prefix + file, ziptest::ReadBytes(xml + file));
        }
    }

    Write("fuzz_x_model", "model.x", FixtureModelText());
    Write("fuzz_x_model", "plain.x", FixtureModelWithoutMaterialsOrNormals());
    Write("fuzz_x_animation", "model.x", FixtureModelText());
    Write("fuzz_wave", "stereo16.wav", ConstantWave(0.5, -0.5, 64));
    Write("fuzz_wave", "mono16.wav", ConstantWave(0.25, 0.0, 64, 1, 22050));
    // 32 bytes at 32 bits a sample make 8 samples, and format tag 3 marks them as floats.
    Write("fuzz_wave", "float.wav", WaveBytes(1, 8000, 32, 3, std::string(32, '\0')));
    // 8-bit PCM is unsigned, so 0x80 is its silence; 32 bytes in two channels make 16 frames.
    Write("fuzz_wave", "pcm8.wav", WaveBytes(2, 11025, 8, 1, std::string(32, '\x80')));
    for (const auto& [name, faces] : {std::pair{"flat.dds", 1}, std::pair{"cube.dds", 6}}) {
        const std::vector<std::uint8_t> dds = MakeDds(4, 4, faces, 0xFF3060A0u);
        Write("fuzz_dds", name, std::string(dds.begin(), dds.end()));
    }
    // Must live until the last read of "rock.png" below, which goes into the Rocks pack.
    const FixtureFolder pictures;
    pictures.Png("rock.png", 5, 3, 0x803060A0u);
    Copy(pictures.path() + "rock.png", "fuzz_picture");
    Copy(pictures.path() + "rock.png", "fuzz_skin_picture");
    Copy(data + "Pip/Model/Pip.png", "fuzz_skin_picture");
    // The skin reader tells PNG from DDS by content, so it gets DDS seeds besides the two PNG
    // files.
    for (const auto& [name, faces] : {std::pair{"flat.dds", 1}, std::pair{"cube.dds", 6}}) {
        const std::vector<std::uint8_t> dds = MakeDds(4, 4, faces, 0xFF3060A0u);
        Write("fuzz_skin_picture", name, std::string(dds.begin(), dds.end()));
    }
    Copy(GetExeDirectoryA() + "Resources/EffectParam.fx", "fuzz_effect_file");

    const std::string png = ziptest::ReadBytes(pictures.path() + "rock.png");
    const std::vector<std::uint8_t> dds = MakeDds(4, 4, 1, 0xFF3060A0u);
    // "Skin.xml" names the picture without its folder, as 'Red.dds', while the entry lies under
    // "Skins/".
    Pack("Suits.zcp", {{"info", "Pip"},
                       {"Skins/Red.dds", std::string(dds.begin(), dds.end())},
                       {"Skin.xml", "<skins><skin fileName='Red.dds' name='Red'/></skins>"}});
    // The box region is 5 by 3, the size "rock.png" was drawn with above, and the image attribute
    // matches the entry's full name in the pack.
    Pack("Rocks.zcp", {{"info", "Pip"},
                       {"Cluster.xml",
                        "<clusters><cluster x='10' y='20' image='Images/rock.png'>"
                        "<region type='box' width='5' height='3'/></cluster></clusters>"},
                       {"Images/rock.png", png}});
    // The model attribute has to match the entry "Wave.x", so that the animation finds its model
    // inside the same pack.
    Pack("Dance.zcp", {{"info", "Pip"},
                       {"Animation.xml",
                        "<animations><animation name='Wave' model='Wave.x' "
                        "duration='1'/></animations>"},
                       {"Wave.x", FixtureModelText()}});

    // Puts a comment line and another key before "Location", the key the target asks for, and ends
    // that line with a carriage return as well.
    Write("fuzz_config_key_file", "tool.conf",
          "# where the tool lives\nOther=x\nLocation=/opt/tool\r\n");
    Write("fuzz_pack_info", "playing", "Pip");
    Write("fuzz_pack_info", "spaced", " Pip\r\n");
    Write("fuzz_pack_info", "other", "Nova");
    // Taken as a folder name, this would lead out of the data folder.
    Write("fuzz_pack_info", "outside", "../Pip");
    // The length is given because a plain literal would stop at the zero byte: 3 + 1 + 4 = 8 keeps
    // "Nova" behind it.
    Write("fuzz_pack_info", "zero", std::string("Pip\0Nova", 8));

    // Elements nested far deeper than any parser's stack allows recursion for.
    std::string deep = "<window>";
    // Each tag is 23 bytes, so with the 8 of "<window>" the file has 920,008 bytes. No tag is
    // closed, so the depth grows with every one.
    for (int i = 0; i < 40000; ++i) deep += "<element type='button'>";
    Write("xml", "deep-nesting.xml", deep);
    return 0;
}
