// colliderbench: how long the tray menu takes to open while the management window's slow
// commands run on a large collider set.
//
//   colliderbench [--megabytes N]
//
// Under a private Xvfb with a compositor and a tray, the game plays Pip from its own copy of
// the build's game folder, whose "Clusters/" holds one pack: a collider set with N MB (150 by
// default) of random, so incompressible, pictures beside it, and a skin. A double click on the
// set in the management window, then "Delete" on it: for each it prints the milliseconds from
// the command's start (its log line) to the tray menu's showing, and whether the command had
// ended by then. Exit status 0 when both ran to their end, 1 otherwise.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/BuildSettings.h"
#include "engine/StringHelpers.h"
#include "interface/ZipArchive.h"
#include "tests/support/GameDesktop.h"
#include "tests/support/ManagementWindowDriver.h"
#include "tests/support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

bool WriteRandomFile(const std::string& path, std::size_t bytes, unsigned seed) {
    std::mt19937_64 random(seed);
    std::string data(bytes, '\0');
    for (std::size_t i = 0; i + 8 <= bytes; i += 8) {
        const std::uint64_t value = random();
        std::memcpy(&data[i], &value, 8);
    }
    WriteFileBytes(path, data);
    return fs::file_size(path) == bytes;
}

// The pack: "info", a "Cluster.xml" with one cluster of a picture of the game's own interface,
// the random pictures in 50-MB entries and "Skins/Keep.dds".
bool WriteBigPack(const GameFolder& folder, int megabytes, const std::string& pack) {
    const std::string source = folder.path() + "colliderbench-source/";
    fs::create_directories(source + "Images");
    fs::create_directories(source + "Skins");
    WriteFileBytes(source + "info", "Pip");
    WriteFileBytes(source + "Skins/Keep.dds", "keep");
    std::string picture;
    for (const auto& entry : fs::recursive_directory_iterator(folder.path() + "Glimmerons/UI"))
        if (entry.path().extension() == ".png") {
            picture = entry.path().string();
            break;
        }
    if (picture.empty()) return false;
    fs::copy_file(picture, source + "Images/rock.png");
    WriteFileBytes(source + "Cluster.xml",
                   R"(<clusters><cluster image="Images/rock.png" x="100" y="100">)"
                   R"(<region type="box" width="60" height="60"/></cluster></clusters>)");
    std::vector<std::string> entries = {"info", "Cluster.xml", "Images/rock.png", "Skins/Keep.dds"};
    for (unsigned i = 0; megabytes > 0; ++i, megabytes -= 50) {
        entries.push_back("Images/noise" + std::to_string(i) + ".bin");
        if (!WriteRandomFile(source + entries.back(), std::size_t(std::min(megabytes, 50)) << 20,
                             i))
            return false;
    }
    return CreateZipFromFiles(NarrowToWide(pack), entries, source, BuildSettings::kArchivePassword);
}

// Milliseconds from the log line `started` to the tray menu's showing; *ended: whether the
// log held `ended` by then (*endedFirst). -1 when the command or the menu did not show.
long TrayWait(GameDesktop& desktop, const GameFolder& folder, const std::string& started,
              const std::string& ended, bool* endedFirst) {
    if (!WaitUntil([&] { return folder.DebugLog().find(started) != std::string::npos; })) return -1;
    const auto start = Clock::now();
    const Window icon = desktop.TrayIcon();
    const Geometry g = desktop.GeometryOf(icon);
    desktop.ClickAt(g.x + g.width / 2, g.y + g.height / 2, 3);
    if (!WaitUntil([&] { return desktop.FindMapped("GlimPopupMenu") != 0; }, 60000)) return -1;
    const long ms =
        long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    *endedFirst = folder.DebugLog().find(ended) != std::string::npos;
    desktop.Xdotool({"key", "Escape"});
    WaitUntil([&] { return desktop.FindMapped("GlimPopupMenu") == 0; });
    WaitUntil([&] { return folder.DebugLog().find(ended) != std::string::npos; }, 120000);
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    int megabytes = 150;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--megabytes") == 0 && i + 1 < argc) {
            megabytes = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: colliderbench [--megabytes N]\n");
            return 2;
        }
    }
    GameDesktop desktop;
    if (!desktop.Open()) {
        std::fprintf(stderr, "colliderbench: %s\n", desktop.failure().c_str());
        return 2;
    }
    GameFolder folder("colliderbench");
    const std::string pip = folder.path() + "Glimmerons/Pip/";
    fs::remove_all(pip + "Clusters");
    fs::create_directories(pip + "Clusters");
    fs::remove(pip + "Categories.xml");
    fs::remove(pip + "Settings.xml");
    if (megabytes < 1 || !WriteBigPack(folder, megabytes, pip + "Clusters/Big.zcp")) {
        std::fprintf(stderr, "colliderbench: the pack could not be made\n");
        return 2;
    }
    Window character = 0;
    if (!desktop.StartGameAndChoose(folder, 0) || !desktop.WaitForCharacter(&character)) {
        std::fprintf(stderr, "colliderbench: the game did not start\n");
        return 2;
    }
    Window manage = 0;
    if (!WaitUntil([&] { return (manage = desktop.FindMapped("GDI_20020")) != 0; }) ||
        !WaitUntil([&] { return desktop.ShownInFull(manage); })) {
        std::fprintf(stderr, "colliderbench: no \"Manage\" button\n");
        return 2;
    }
    const Geometry button = desktop.GeometryOf(manage);
    desktop.ClickAt(button.x + button.width / 2, button.y + button.height / 2);
    ManagementWindowDriver manager(desktop);
    const Window frame = manager.WaitForTitled(ManagementWindowDriver::kTitle);
    if (frame == 0) {
        std::fprintf(stderr, "colliderbench: the management window did not open\n");
        return 2;
    }
    manager.ClickButton(frame, ManagementWindowDriver::kCollidersButtonY);
    // Rows: "Default", Big.
    manager.DoubleClickRow(frame, 1);
    bool activated = false, removed = false;
    const long activating = TrayWait(desktop, folder, "Collider set being extracted: Big.zcp",
                                     "Collider set activated: Big.zcp", &activated);
    std::printf("double click on a %d-MB set: tray menu after %ld ms (%s)\n", megabytes, activating,
                activated ? "the set was already shown" : "while it was extracted");
    manager.RowCommand(frame, 1, "d");
    const long removing = TrayWait(desktop, folder, "Collider set being removed: Big.zcp",
                                   "Collider set removed: Big.zcp", &removed);
    std::printf("\"Delete\" on it: tray menu after %ld ms (%s)\n", removing,
                removed ? "the pack was already rewritten" : "while the pack was rewritten");
    const bool ended =
        folder.DebugLog().find("Collider set activated: Big.zcp") != std::string::npos &&
        folder.DebugLog().find("Collider set removed: Big.zcp") != std::string::npos;
    desktop.ExitFromTray();
    return ended && activating >= 0 && removing >= 0 ? 0 : 1;
}
