#include "engine/TrayHostWindow.h"

#include <glib.h>

#include "engine/Application.h"
#include "engine/BuildSettings.h"
#include "engine/DebugLog.h"
#include "engine/DesktopEngine.h"
#include "engine/EngineLock.h"
#include "engine/FileDialogs.h"
#include "engine/ShellOpen.h"
#include "engine/SoundManager.h"
#include "engine/StringHelpers.h"
#include "interface/GdiAction.h"
#include "interface/GdiComponents.h"
#include "interface/GdiSlider.h"
#include "platform/desktop/FileHandover.h"
#include "platform/window/MessageLoop.h"
#include "platform/window/NativeX11.h"

using namespace platform;

namespace {

// Engine thread (the toolkit's): the open dialog; the chosen path goes back to the tray host
// window, whose thread hands it to the game like a second start would. The engine thread
// itself must not send it: it would wait for its own answer.
gboolean ChoosePackOnEngineThread(gpointer hostWindow) {
    std::wstring path = ShowPackFileDialog(kPackKindGear, true, nullptr);
    if (!path.empty()) {
        auto* chosen = new std::string(WideToNarrow(path));
        if (!PostMessage(static_cast<WindowHandle>(hostWindow), kTrayInstallPathChosen, 0,
                         reinterpret_cast<LParam>(chosen))) {
            delete chosen;
        }
    }
    return G_SOURCE_REMOVE;
}

void InstallGearPackCommand(WindowHandle hostWindow) {
    // Without the desktop window the engine thread is stopped: nothing happens.
    Display* display = ThreadDisplay();
    if (display == nullptr || FindTopLevelWindow(display, kDesktopWindowClass) == 0) return;
    // The engine thread serves the default main context (and the toolkit on it).
    g_idle_add(ChoosePackOnEngineThread, hostWindow);
}

void HandChosenPackToGame(const std::string& path) {
    std::string problem;
    HandoverResult result = SendInstallFileRequest(path, kHandoverAnswerTimeoutMs, &problem);
    if (result != HandoverResult::kDelivered)
        LogText("The chosen pack was not installed " + problem);
}

// The volume slider follows the mute state at once.
void ToggleMute() {
    EngineLockGuard hold(EngineLock());
    if (SoundManager::instance != nullptr) SoundManager::instance->ToggleMute();
    GdiComponents* gdi = GdiComponents::instance;
    GdiBase* element = gdi != nullptr ? gdi->FindByAction(kActionSound) : nullptr;
    if (auto* slider = dynamic_cast<GdiSlider*>(element)) slider->SyncFromState();
}

// True when the command is one of the tray's.
bool RunTrayCommand(WindowHandle window, unsigned command) {
    DesktopEngine* engine = DesktopEngine::instance;
    if (command >= kTrayCommandFirstCharacter && Application::instance != nullptr &&
        command <
            unsigned(kTrayCommandFirstCharacter + Application::instance->params.characterCount)) {
        if (engine != nullptr) engine->SwitchCharacter(int(command - kTrayCommandFirstCharacter));
        return true;
    }
    switch (command) {
        case kTrayCommandMinMaxAll:
            if (engine != nullptr) engine->ToggleThread();
            return true;
        case kTrayCommandMinMaxUi:
            if (engine != nullptr) engine->ToggleMinimize();
            return true;
        case kTrayCommandSound:
            ToggleMute();
            return true;
        case kTrayCommandInstallGearPack:
            InstallGearPackCommand(window);
            return true;
        case kTrayCommandMakerWebPage:
            ShellOpen(BuildSettings::kMakerWebAddress);
            return true;
        case kTrayCommandExit:
            PostQuitMessage(0);
            return true;
        default:
            return false;
    }
}

}  // namespace

std::unique_ptr<TrayHostWindow> TrayHostWindow::Create(const std::string& className,
                                                       const std::string& title) {
    if (!RegisterWindowClass({className, TrayHostWndProc, false})) {
        LogText("Can't register the tray host window class " + className);
        return nullptr;
    }
    WindowCreateParams params;
    params.className = className;
    params.title = title;
    params.kind = WindowKind::MessageOnly;
    WindowHandle handle = CreateWindow(params);
    if (handle == nullptr) {
        UnregisterWindowClass(className);
        LogText("Can't create the tray host window");
        return nullptr;
    }
    return std::unique_ptr<TrayHostWindow>(new TrayHostWindow(handle, className));
}

TrayHostWindow::~TrayHostWindow() {
    DestroyWindow(handle_);
    UnregisterWindowClass(className_);
}

LResult TrayHostWndProc(WindowHandle window, unsigned message, WParam wParam, LParam lParam) {
    switch (message) {
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        case kTrayCallbackMessage:
            return Application::instance != nullptr
                       ? Application::instance->tray.HandleNotification(wParam, lParam)
                       : 0;
        case kTrayInstallPathChosen: {
            std::unique_ptr<std::string> path(reinterpret_cast<std::string*>(lParam));
            HandChosenPackToGame(*path);
            return 0;
        }
        case WM_COMMAND:
            if (RunTrayCommand(window, LoWord(wParam))) {
                // A switch or a stop may have taken seconds: the clicks of that time are stale.
                if (Application::instance != nullptr)
                    Application::instance->tray.DropQueuedClicks();
                return 0;
            }
            break;
        default:
            break;
    }
    return DefWindowProc(window, message, wParam, lParam);
}
