#include "engine/VnStart.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/DebugLog.h"
#include "engine/DesktopEngine.h"
#include "engine/StaleTemporaries.h"
#include "engine/StringHelpers.h"
#include "engine/VnStartMainLoop.h"
#include "interface/PackInstall.h"
#include "platform/desktop/FileHandover.h"
#include "platform/desktop/SingleInstance.h"
#include "platform/system/EndSignals.h"
#include "platform/system/ProcessInfo.h"
#include "platform/window/MessageBox.h"
#include "platform/window/NativeX11.h"

namespace {

// A second start that names a file gives it to the running instance and ends.
void HandFileToRunningInstance(const std::string& path) {
    std::string problem;
    switch (platform::SendInstallFileRequest(path, platform::kHandoverAnswerTimeoutMs, &problem)) {
        case platform::HandoverResult::kDelivered:
            LogText("File handed to the running instance");
            break;
        case platform::HandoverResult::kNoReceiver:
            LogText("The running instance has no desktop window; the file is dropped");
            break;
        case platform::HandoverResult::kPathRejected:
            LogText("The file cannot be handed over: " + problem);
            platform::MessageBox(nullptr, problem + "\nThe file was not given to the running game.",
                                 "Zelmo", platform::MB_OK | platform::MB_ICONWARNING);
            break;
        case platform::HandoverResult::kRefused:
            LogText("The running instance refused the file");
            break;
        case platform::HandoverResult::kNoAnswer:
            LogText("The running instance did not answer");
            break;
        case platform::HandoverResult::kNoDisplay:
            LogText("No display to reach the running instance");
            break;
    }
}

}  // namespace

int VnStart(const LauncherResources* instance, VnParameters params) {
    platform::InstallXErrorHandler();
    const bool running = platform::IsAnotherInstanceRunning();
    // A second start adds its lines to the log of the game that runs; emptying the file under
    // that game would lose what it wrote.
    OpenDebugLog(!running);
    // Every path of the game starts with the executable's folder, and most are kept as UTF-8
    // text: from a folder whose name is not, they would lose that start.
    const std::string exeFolder = GetExeDirectoryA();
    if (NarrowToWide(exeFolder).empty()) {
        LogText("The game's folder name is not UTF-8 text; the game does not start: " + exeFolder);
        platform::MessageBox(nullptr,
                             "The game's folder has a name that is not UTF-8 text, so the game "
                             "cannot start from it.\nRename the folder or move the game to "
                             "another one.",
                             "Zelmo", platform::MB_OK | platform::MB_ICONWARNING);
        CloseDebugLog();
        return 1;
    }
    // Every return below destroys the Application (menus, tray host window, tray icon).
    Application application(instance, params);

    const std::vector<std::string> arguments = platform::ProcessArguments();
    if (arguments.size() >= 2) {
        if (running) {
            HandFileToRunningInstance(arguments[1]);
        } else if (!IsUtf8Text(arguments[1])) {
            // Refused as a handover refuses it: every path the game keeps is UTF-8 text.
            LogText("Pack not installed, its file name is not UTF-8 text");
            platform::MessageBox(nullptr,
                                 "The file name is not valid UTF-8 text.\nThe pack was not "
                                 "installed.",
                                 "Zelmo", platform::MB_OK | platform::MB_ICONWARNING);
        } else {
            PackInstallProblem problem;
            if (InstallGearPack(NarrowToWide(arguments[1]), &application, false, &problem))
                platform::MessageBox(nullptr,
                                     problem.installedAs.empty()
                                         ? std::string("Cluster pack installed successfully!")
                                         : WideToNarrow(PackInstalledText(problem, "")),
                                     "Zelmo", platform::MB_OK);
            else if (problem.failure != PackInstallFailure::kNone)
                platform::MessageBox(nullptr, WideToNarrow(PackInstallProblemText(problem)),
                                     "Zelmo", platform::MB_OK | platform::MB_ICONWARNING);
        }
        return 0;
    }
    if (running) return 0;
    // Only one instance runs from here on: what a killed one left half written can go.
    if (params.dataFolder != nullptr)
        RemoveStaleTemporaries(exeFolder + WideToNarrow(params.dataFolder));
    RemoveStaleTemporaries(exeFolder + "cache/");
    RemoveStaleWorkFolder(exeFolder + "cache/repack/");

    if (!application.StartTray()) return 0;
    // Intro, character select, device and character. Destroyed before the Application on
    // every return below.
    DesktopEngine engine(instance);
    // The X server's end (a logout) saves the user's files before the process goes.
    platform::SetConnectionLostHook(DesktopEngine::SaveOnConnectionLoss);
    if (!engine.Init(params)) return 0;
    // Asked to end by a signal, the game ends as "Exit" ends it. Before this point the
    // default action ends it: the user has made nothing yet.
    platform::EndSignalWatch endSignals([&engine](int) { engine.RequestQuit(); });
    // "Min/Max All" starts the engine thread.
    application.SendTrayCommand(kTrayCommandMinMaxAll);
    const int exitCode = RunMainLoop(instance != nullptr ? instance->accelerators
                                                         : std::vector<AcceleratorResource>{});
    // Fade-out, outro sound, at most 2500 ms for the engine run to end.
    if (!engine.Shutdown()) {
        // The engine thread still uses the engine, which lives in this frame, and what it
        // owns: the process ends here, before anything is destroyed under the thread.
        CloseDebugLog();
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }
    CloseDebugLog();
    return exitCode;
}
