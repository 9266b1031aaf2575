// Runs engine runs the way the tray starts and stops them (without a character, interface or
// sound unless the mode makes them), and writes what it sees to a result file:
//   EngineRunProbe RESULT_FILE DEBUG_LOG cycles N
//       N start/stop cycles: "running", then "stopped" lines with the X window counts
//   EngineRunProbe RESULT_FILE DEBUG_LOG handover FILE...
//       hands each file to the running engine, as a second start of the program does
//   EngineRunProbe RESULT_FILE DEBUG_LOG modal
//       shuts down while a toolkit modal dialog blocks the engine thread
//   EngineRunProbe RESULT_FILE DEBUG_LOG hitsounds N
//       N cycles with Pip and the interface made as the start-up makes them and the sound on
//       a loopback output:
//       in each run every hit sound is played once, "heard CYCLE ID PEAK" (per mille)
#include <X11/Xlib.h>
#include <glib.h>
#include <wx/dialog.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "characters/Character.h"
#include "engine/DebugLog.h"
#include "engine/DesktopEngine.h"
#include "engine/EngineLock.h"
#include "engine/EngineThread.h"
#include "engine/SoundManager.h"
#include "engine/StringHelpers.h"
#include "engine/ToolkitHost.h"
#include "interface/GdiComponents.h"
#include "platform/audio/LoopbackAudioDevice.h"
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

// Set by the engine thread once its modal dialog is open. Made before any thread starts: the
// idle source that asks for the dialog goes to the engine thread under GLib's own locks, which
// the thread checker cannot see, so it carries nothing.
std::atomic<bool> modalDialogOpened{false};

// Opens a modal dialog on the engine thread, as a management-window command does (the
// toolkit starts with the first such window).
gboolean OpenModalDialog(gpointer) {
    if (!ToolkitHost::StartOnHostThread()) return G_SOURCE_REMOVE;
    wxDialog dialog(nullptr, wxID_ANY, "modal");
    modalDialogOpened.store(true);
    dialog.ShowModal();
    return G_SOURCE_REMOVE;
}

// The output that the engine's sound manager opened last: each run opens its own.
platform::LoopbackAudioDevice* soundOutput = nullptr;

// As the engine's start-up does it: the interface is made, the sound runs on its first
// output while the character is made, then it is released until the first run.
void MakeCharacterWithSound(DesktopEngine& engine) {
    engine.dataFolderPath = GetExeDirectoryW() + L"Glimmerons/";
    engine.selectedName = "Pip";
    engine.gdi =
        std::make_unique<GdiComponents>(WideToNarrow(engine.dataFolderPath) + "UI/Glimmeron/");
    engine.sound = std::make_unique<SoundManager>(
        []() -> std::unique_ptr<platform::AudioDevice> {
            auto device = platform::LoopbackAudioDevice::Open();
            soundOutput = device.get();
            return device;
        },
        GetExeDirectoryW() + L"Sound/");
    {
        EngineLockGuard hold(EngineLock());
        engine.sound->Init();
        engine.sound->SetMasterVolume(0);
    }
    engine.LoadSoundsXml();
    const std::wstring folder = engine.DataPathW();
    engine.character =
        std::make_unique<Character>(folder + L"Model/Pip.x", folder + L"XML/Animation.xml",
                                    folder + L"XML/Ragdoll.xml", 0.0f, 0.0f, 0.0f);
    EngineLockGuard hold(EngineLock());
    engine.sound->Release();
}

// Loudest sample of the next 0.2 s of output, per mille of full scale.
int NextPeak() {
    constexpr std::size_t kFrames = 8820;
    float peak = 0.0f;
    for (float sample : soundOutput->Render(kFrames)) peak = std::max(peak, std::abs(sample));
    return int(peak * 1000.0f);
}

// The peak of what `id` plays in its first 0.2 s, once whatever played before has ended;
// -1 when the output never fell silent.
int PeakOfHit(DesktopEngine& engine, SoundId id) {
    EngineLockGuard hold(EngineLock());
    if (!soundOutput) return -1;
    bool silent = false;
    for (int i = 0; i < 50 && !silent; ++i) silent = NextPeak() == 0;
    if (!silent) return -1;
    engine.sound->Play(id, 20.0f);
    const int peak = NextPeak();
    engine.sound->Stop(id);
    return peak;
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
        return platform::FindTopLevelWindow(display, platform::kDesktopWindowClass) != 0;
    };

    auto engine = std::make_unique<DesktopEngine>(nullptr);
    if (mode == "hitsounds") MakeCharacterWithSound(*engine);
    const int cycles =
        (mode == "cycles" || mode == "hitsounds") && argc > 4 ? std::stoi(argv[4]) : 1;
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
        if (mode == "hitsounds") {
            for (SoundId id :
                 {kSoundGroundHit, kSoundCeilingHit, kSoundSideWallHit, kSoundInterfaceHit})
                out << "heard " << cycle << " " << id << " " << PeakOfHit(*engine, id) << "\n";
        }
        if (mode == "modal") {
            g_idle_add(OpenModalDialog, nullptr);
            out << "modal " << WaitFor([] { return modalDialogOpened.load(); }) << "\n";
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
