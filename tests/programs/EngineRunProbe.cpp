// Runs engine runs without a character, interface or sound, the way the tray's "Min/Max All"
// starts and stops them, and writes what it sees of the X display to a result file:
//   EngineRunProbe RESULT_FILE DEBUG_LOG cycles [HANDOVER_FILE]
// With HANDOVER_FILE, the probe hands that file to its own running engine once, as a second
// start of the program does, and reports the answer.
#include <X11/Xlib.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/DebugLog.h"
#include "engine/DesktopEngine.h"
#include "engine/EngineLock.h"
#include "engine/EngineThread.h"
#include "platform/desktop/FileHandover.h"
#include "platform/window/NativeX11.h"

namespace {

int CountWindows(Display* display, Window window) {
    Window root, parent;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
    int total = int(count);
    for (unsigned i = 0; i < count; ++i) total += CountWindows(display, children[i]);
    if (children) XFree(children);
    return total;
}

bool WaitFor(const std::function<bool()>& condition) {
    for (int i = 0; i < 1000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

bool EngineRunning(DesktopEngine& engine) {
    EngineLockGuard hold(EngineLock());
    return engine.running;
}

bool FadedIn(DesktopEngine& engine) {
    EngineLockGuard hold(EngineLock());
    return engine.running && !engine.restoring && engine.windowAlpha == 255.0f;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    std::ofstream out(argv[1]);
    OpenDebugLogAt(argv[2]);
    int cycles = std::stoi(argv[3]);
    platform::InstallXErrorHandler();
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 3;
    Window root = DefaultRootWindow(display);

    auto engine = std::make_unique<DesktopEngine>(nullptr);
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        engine->ToggleThread();
        bool running = WaitFor([&] { return EngineRunning(*engine); });
        bool fadedIn = WaitFor([&] { return FadedIn(*engine); });
        bool found = WaitFor(
            [&] { return platform::FindTopLevelWindow(display, kDesktopWindowClassName) != 0; });
        out << "running " << cycle << " " << running << " " << fadedIn << " " << found << " "
            << CountWindows(display, root) << "\n";
        if (cycle == 1 && argc > 4) {
            std::string problem;
            auto result = platform::SendInstallFileRequest(argv[4], 5000, &problem);
            out << "handover " << int(result) << "\n";
        }
        engine->ToggleThread();  // fade-out, then the run ends
        bool stopped = engine->thread->State() == RunState::Stopped;
        XSync(display, False);
        out << "stopped " << cycle << " " << stopped << " "
            << (platform::FindTopLevelWindow(display, kDesktopWindowClassName) != 0) << " "
            << CountWindows(display, root) << "\n";
        out.flush();
    }
    engine->Shutdown();
    engine.reset();
    out << "done\n";
    CloseDebugLog();
    XCloseDisplay(display);
    return 0;
}
