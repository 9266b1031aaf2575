// Runs engine runs without a character, interface or sound, the way the tray starts and stops
// them, and writes what it sees of the X display to a result file:
//   EngineRunProbe RESULT_FILE DEBUG_LOG cycles N
//       N start/stop cycles: "running", then "stopped" lines with the X window counts
//   EngineRunProbe RESULT_FILE DEBUG_LOG handover FILE...
//       hands each file to the running engine, as a second start of the program does
//   EngineRunProbe RESULT_FILE DEBUG_LOG modal
//       shuts down while a toolkit modal dialog blocks the engine thread
#include <X11/Xlib.h>
#include <glib.h>
#include <wx/dialog.h>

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

bool FadedIn(DesktopEngine& engine) {
    EngineLockGuard hold(EngineLock());
    return engine.running && !engine.restoring && engine.windowAlpha == 255.0f;
}

// Opens a modal dialog on the engine thread, as a management-window command does.
gboolean OpenModalDialog(gpointer opened) {
    wxDialog dialog(nullptr, wxID_ANY, "modal");
    static_cast<std::atomic<bool>*>(opened)->store(true);
    dialog.ShowModal();
    return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    std::ofstream out(argv[1]);
    OpenDebugLogAt(argv[2]);
    const std::string mode = argv[3];
    platform::InstallXErrorHandler();
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 3;
    Window root = DefaultRootWindow(display);
    auto desktopWindowExists = [&] {
        return platform::FindTopLevelWindow(display, kDesktopWindowClassName) != 0;
    };

    auto engine = std::make_unique<DesktopEngine>(nullptr);
    const int cycles = mode == "cycles" && argc > 4 ? std::stoi(argv[4]) : 1;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        engine->ToggleThread();
        bool fadedIn = WaitFor([&] { return FadedIn(*engine); });
        bool found = WaitFor(desktopWindowExists);
        out << "running " << cycle << " " << fadedIn << " " << found << " "
            << CountWindows(display, root) << "\n";
        if (mode == "handover") {
            for (int i = 4; i < argc; ++i) {
                std::string problem;
                auto result = platform::SendInstallFileRequest(argv[i], 5000, &problem);
                out << "handover " << int(result) << "\n";
            }
        }
        if (mode == "modal") {
            std::atomic<bool> opened{false};
            g_idle_add(OpenModalDialog, &opened);
            out << "modal " << WaitFor([&] { return opened.load(); }) << "\n";
            auto start = std::chrono::steady_clock::now();
            engine->Shutdown();
            out << "shutdown " << (engine->thread == nullptr) << " "
                << std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now() - start)
                       .count()
                << "\n";
            break;
        }
        engine->ToggleThread();  // fade-out, then the run ends
        bool stopped = engine->thread->State() == RunState::Stopped;
        XSync(display, False);
        out << "stopped " << cycle << " " << stopped << " " << desktopWindowExists() << " "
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
