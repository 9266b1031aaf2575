// Content generator: writes the data folder beside the executable (the characters, the
// interface, the built-in sounds and the renderer's environment map) and copies the files
// committed under content/data. The same input always gives byte-identical output.
#include <cstdio>
#include <filesystem>

#include "tools/contentgen/CharacterFiles.h"
#include "tools/contentgen/Characters.h"
#include "tools/contentgen/CubeMap.h"
#include "tools/contentgen/InterfaceFiles.h"
#include "tools/contentgen/OutputFolder.h"
#include "tools/contentgen/Portrait.h"
#include "tools/contentgen/Props.h"
#include "tools/contentgen/SoundSynth.h"

int main(int argc, char** argv) {
    using namespace contentgen;
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER [COMMITTED_DATA_FOLDER]\n", argv[0]);
        return 2;
    }
    OutputFolder out{std::filesystem::path(argv[1])};
    for (const SoundFile& f : BuiltInSounds()) out.WriteBytes(f.path, f.bytes);
    out.WriteBytes("Resources/LobbyCube.dds", StudioCubeMapDds(64));
    const Character characters[] = {BuildPip(), BuildBramble(), BuildNova()};
    const Voice voices[] = {{560, 1.35, 0.0, 3}, {150, 0.85, 0.0, -5}, {340, 1.2, 1.0, 0}};
    std::vector<PortraitPicture> portraits;
    for (const Character& c : characters) {
        portraits.push_back({c.figure.name, 96, RenderPortrait(c, BuildProp(c), 96)});
    }
    WriteInterfaceFolder(out, "Glimmerons/UI/Glimmeron/", portraits);
    for (int i = 0; i < 3; ++i) WriteCharacterFolder(out, characters[i], voices[i]);
    if (argc == 3) out.CopyTree(argv[2]);
    return out.ok() ? 0 : 1;
}
