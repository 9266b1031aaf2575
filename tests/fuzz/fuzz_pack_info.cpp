// Fuzz target: a pack's "info" and the install decision that follows from it. The input is
// the text of "info" in an otherwise good pack; the pack is installed into a data folder with
// the characters Pip and Nova. A pack is copied only into the "Clusters/" of the character its
// "info" names.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "engine/BuildSettings.h"
#include "engine/StringHelpers.h"
#include "interface/PackInstall.h"
#include "interface/ZipArchive.h"
#include "tests/fuzz/FuzzSupport.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string dataFolder = fuzz::Scratch() + "data/";
    static const bool folders = [&dataFolder] {
        for (const char* character : {"Pip", "Nova"})
            fs::create_directories(dataFolder + character + "/Clusters");
        fuzz::WriteInput(reinterpret_cast<const std::uint8_t*>("a"), 1, "source/Skins/a.dds");
        return true;
    }();
    (void)folders;
    fuzz::WriteInput(data, size, "source/info");
    const std::string pack = fuzz::Scratch() + "Fuzz.zcp";
    if (!CreateZipFromFiles(NarrowToWide(pack), {"info", "Skins/a.dds"},
                            fuzz::Scratch() + "source/", BuildSettings::kArchivePassword))
        std::abort();
    PackInstallFolders install;
    install.dataFolder = NarrowToWide(dataFolder);
    install.cacheFolder = NarrowToWide(fuzz::Scratch() + "cache/");
    install.markerFolder = NarrowToWide(fuzz::Scratch() + "marker/");
    PackInstallProblem problem;
    const bool installed = InstallPackFile(NarrowToWide(pack), install, true, &problem);
    PackInstallProblemText(problem);
    // Installed means copied into the Clusters folder of the character "info" names, and
    // nowhere else.
    std::error_code error;
    bool copied = false;
    for (const char* character : {"Pip", "Nova"}) {
        const std::string copy = dataFolder + character + "/Clusters/Fuzz.zcp";
        const bool here = fs::exists(copy, error);
        if (here && !(installed && problem.character == character)) std::abort();
        copied = copied || here;
        fs::remove(copy, error);
    }
    if (installed != copied) std::abort();
    return 0;
}
