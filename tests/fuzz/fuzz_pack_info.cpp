// Fuzz target: a pack's "info" and the install decision that follows from it. The input is
// the text of "info" in an otherwise good pack; the pack is installed into a data folder with
// the characters Pip and Nova while Pip plays. Only a pack for Pip may be copied, and only
// into Pip's "Clusters/".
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
    install.playingCharacter = "Pip";
    PackInstallProblem problem;
    const bool installed = InstallPackFile(NarrowToWide(pack), install, true, &problem);
    PackInstallProblemText(problem);
    const std::string copy = dataFolder + "Pip/Clusters/Fuzz.zcp";
    std::error_code error;
    if (installed != fs::exists(copy, error) ||
        fs::exists(dataFolder + "Nova/Clusters/Fuzz.zcp", error))
        std::abort();
    if (installed && problem.character != "Pip") std::abort();
    fs::remove(copy, error);
    return 0;
}
