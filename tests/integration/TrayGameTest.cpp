// The tray of the real program: the launcher started from a folder of its own (the
// installed-pack marker lives next to the executable), with a tray (trayer) and a
// notification daemon (dunst) on a private display.
// clang-format off
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/model/ModelCheck.h"
#include "tests/support/GameThreadsTest.h"
#include "tests/support/NotificationDaemon.h"
#include "tests/support/XvfbSession.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTimeoutMs = 30000;

// Checks once more after the deadline, so a condition that came true during the last 50 ms sleep
// still counts. The condition is called repeatedly and must bear that.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = kTimeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
}

GAME_THREADS_TEST(TrayGame, MarkerIsAnnouncedOnceAndTheIconSurvivesATrayRestart) {
    XvfbSession xvfb;
    ASSERT_TRUE(xvfb.ok());
    Display* display = XOpenDisplay(xvfb.display().c_str());
    ASSERT_NE(display, nullptr);
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/glim-traygame-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    fs::path folder = pattern;
    fs::path build = fs::read_symlink("/proc/self/exe").parent_path();
    // The program is copied while the things it uses are only linked: a link would resolve to the
    // build folder, and the marker has to lie next to the executable.
    fs::copy_file(build / "glimmerons", folder / "glimmerons");
    for (const char* shared :
         {"libVnSDK.so", "Glimmerons", "Sound", "Resources", platform::kModelCheckProgram}) {
        if (fs::exists(build / shared)) fs::create_symlink(build / shared, folder / shared);
    }
    // An empty file serves as the marker; the game must have removed it by the time the
    // announcement is checked.
    std::ofstream(folder / "settings").close();

    std::vector<std::string> env = {"DISPLAY=" + xvfb.display(), "NO_AT_BRIDGE=1"};
    Atom selection = XInternAtom(display, "_NET_SYSTEM_TRAY_S0", False);
    auto startTray = [&] {
        auto tray = std::make_unique<ChildProcess>(
            std::vector<std::string>{"trayer", "--edge", "top", "--height", "24"}, env);
        // The tray for screen 0 is whoever owns this selection, so waiting for an owner makes sure
        // the tray is ready before the test goes on.
        EXPECT_TRUE(WaitUntil([&] { return XGetSelectionOwner(display, selection) != None; }));
        return tray;
    };
    std::unique_ptr<ChildProcess> tray = startTray();
    {
        // Locals end in reverse order, so at the end of this block the game goes first and the
        // daemon after it, both before the folder is removed.
        NotificationDaemon daemon(xvfb.display());
        ASSERT_TRUE(daemon.ok());
        std::vector<std::string> gameEnv = env;
        gameEnv.push_back("DBUS_SESSION_BUS_ADDRESS=" + daemon.busAddress());
        ChildProcess game({(folder / "glimmerons").string()}, gameEnv);
        ASSERT_TRUE(game.started());

        // The icon docks: a window of the icon's class inside the tray, shown.
        unsigned long icon = 0;
        // Docked means viewable and no longer a direct child of the root window. Each call
        // searches again and stores the id in icon, which the picture check reads. If xdotool
        // prints several ids, one to a line, stoul takes the first.
        auto iconDocked = [&] {
            std::string found = RunAndCapture({"xdotool", "search", "--class", "TrayIconClass"},
                                              {"DISPLAY=" + xvfb.display()});
            if (found.empty()) return false;
            icon = std::stoul(found);
            XWindowAttributes attributes;
            Window root, parent, *children = nullptr;
            unsigned count = 0;
            if (!XGetWindowAttributes(display, icon, &attributes)) return false;
            if (!XQueryTree(display, icon, &root, &parent, &children, &count)) return false;
            if (children != nullptr) XFree(children);
            return attributes.map_state == IsViewable && parent != root;
        };
        ASSERT_TRUE(WaitUntil(iconDocked));
        // It shows the game's sparkle logo drawn at the tray's size: a white sparkle at the
        // centre inside a warm glow, nothing dark near the centre.
        EXPECT_TRUE(WaitUntil([&] {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display, icon, &attributes)) return false;
            const int w = attributes.width, h = attributes.height, size = std::min(w, h);
            XImage* image =
                XGetImage(display, icon, 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
            if (image == nullptr) return false;
            auto at = [&](int x, int y) { return XGetPixel(image, x, y) & 0xFFFFFF; };
            const int cx = w / 2, cy = h / 2;
            // The offsets scale with the shorter side: for a 24 by 24 icon the centre is (12, 12),
            // the glow is read at (8, 8), and the loops below cover 6 to 18 both ways.
            const unsigned long centre = at(cx, cy), glow = at(cx - size / 5, cy - size / 5);
            // Warm means red exceeds blue by more than 60: a glow of 0xFFC080 passes with 255
            // against 128, while a grey one fails. The centre's red is covered by the loops.
            bool warm = (centre & 0xFF) > 200 && ((centre >> 8) & 0xFF) > 200 &&
                        (glow >> 16) > (glow & 0xFF) + 60;
            for (int y = cy - size / 4; y <= cy + size / 4; ++y)
                for (int x = cx - size / 4; x <= cx + size / 4; ++x)
                    warm = warm && (at(x, y) >> 16) >= 180;
            XDestroyImage(image);
            return warm;
        }));

        std::vector<ReceivedNotification> received;
        // The assignment inside the condition keeps the very list that ended the wait for the
        // checks below.
        ASSERT_TRUE(WaitUntil([&] { return !(received = daemon.Received()).empty(); }));
        EXPECT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].summary, "Zelmo");
        EXPECT_EQ(received[0].body, "New Gear have been installed");
        EXPECT_FALSE(fs::exists(folder / "settings"));

        tray.reset();
        // The icon must first be seen to leave, or the wait after the restart could succeed on the
        // old docking.
        ASSERT_TRUE(WaitUntil([&] { return !iconDocked(); }));
        tray = startTray();
        EXPECT_TRUE(WaitUntil(iconDocked));
        EXPECT_TRUE(game.Running());
    }
    tray.reset();
    XCloseDisplay(display);
    fs::remove_all(folder);
}

}  // namespace
