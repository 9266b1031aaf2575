// Makes, lists and extracts content packs (".zcp") with the build's archive password, so that
// packs can be prepared and inspected outside the game.
//   packtool create PACK FOLDER NAME...   pack FOLDER/NAME under each NAME
//   packtool list PACK [PREFIX]           print the entry names, one a line (none when the
//                                         pack cannot be read)
//   packtool extract PACK FOLDER [NAME]   extract every entry, or the entries named NAME
// -p (before the command) leaves the entries unencrypted. Problems go to the debug log
// given by GLIM_PACKTOOL_LOG, if set.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/BuildSettings.h"
#include "engine/DebugLog.h"
#include "engine/StringHelpers.h"
#include "interface/ZipArchive.h"

namespace {

int Usage() {
    std::fputs(
        "usage: packtool [-p] create PACK FOLDER NAME...\n"
        "       packtool list PACK [PREFIX]\n"
        "       packtool [-p] extract PACK FOLDER [NAME]\n",
        stderr);
    return 2;
}

std::string AsFolder(std::string path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const char* password = BuildSettings::kArchivePassword;
    if (!args.empty() && args.front() == "-p") {
        password = nullptr;
        args.erase(args.begin());
    }
    if (const char* log = std::getenv("GLIM_PACKTOOL_LOG")) OpenDebugLogAt(log);
    if (args.size() < 2) return Usage();
    const std::string& command = args[0];
    const std::string& pack = args[1];

    if (command == "list" && args.size() <= 3) {
        const std::string prefix = args.size() == 3 ? args[2] : "";
        const std::vector<std::string> names = ListZipEntries(pack, prefix);
        for (const std::string& name : names) std::printf("%s\n", name.c_str());
        return 0;
    }
    if (command == "create" && args.size() >= 3) {
        const std::vector<std::string> names(args.begin() + 3, args.end());
        return CreateZipFromFiles(NarrowToWide(pack), names, AsFolder(args[2]), password) ? 0 : 1;
    }
    if (command == "extract" && (args.size() == 3 || args.size() == 4)) {
        const std::wstring folder = NarrowToWide(AsFolder(args[2]));
        const bool opened =
            args.size() == 4
                ? ExtractZipEntry(NarrowToWide(pack), folder, NarrowToWide(args[3]), password)
                : ExtractZipEntries(NarrowToWide(pack), password, folder, {});
        return opened ? 0 : 1;
    }
    return Usage();
}
