#include "engine/DesktopWindow.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cstring>

#include "characters/Character.h"
#include "engine/DebugLog.h"
#include "engine/DesktopEngine.h"
#include "engine/EngineLock.h"
#include "interface/GdiComponents.h"
#include "platform/desktop/FileHandover.h"
#include "platform/window/Input.h"
#include "platform/window/LayeredWindow.h"
#include "platform/window/MessageLoop.h"
#include "platform/window/NativeX11.h"

namespace {

constexpr std::uint32_t kColourKeyWhite = 0xFFFFFF;

// The text after the last "." (the whole path when it has none) is "emo", case-sensitive.
bool NamesPlaylists(const std::string& path) {
    auto dot = path.rfind('.');
    std::string extension = dot == std::string::npos ? path : path.substr(dot + 1);
    return extension == "emo";
}

void HandleInstallFileRequest(const platform::CopyData& request) {
    if (!request.lpData) return;
    const char* text = static_cast<const char*>(request.lpData);
    std::string path(text, strnlen(text, request.cbData));
    if (NamesPlaylists(path)) {
        LogText("Install file request for playlists: " + path);
    } else {
        LogText("Install file request for a content pack: " + path);
    }
}

}  // namespace

std::unique_ptr<DesktopWindow> DesktopWindow::Create(int width, int height) {
    platform::WindowClass windowClass;
    windowClass.name = kDesktopWindowClassName;
    windowClass.procedure = DesktopWindowProc;
    windowClass.doubleClicks = true;
    if (!platform::RegisterWindowClass(windowClass)) return nullptr;

    std::unique_ptr<DesktopWindow> desktop(new DesktopWindow);
    platform::WindowCreateParams params;
    params.className = kDesktopWindowClassName;
    params.kind = platform::WindowKind::Popup;  // no taskbar entry
    params.layered = platform::LayeredKind::ColourKey;
    params.topmost = true;
    params.x = -400;
    params.y = -400;
    params.width = width;
    params.height = height;
    desktop->window_ = platform::CreateWindow(params);
    if (!desktop->window_) {
        LogText("The desktop window could not be created");
        return nullptr;  // the destructor unregisters the class
    }
    // Every white pixel is transparent; the window starts invisible.
    platform::SetLayeredAttributes(desktop->window_, kColourKeyWhite, 0);
    desktop->rendererWindow_ = std::make_unique<RendererDesktopWindow>(desktop->window_);
    desktop->ListenForInstallFileRequests();
    return desktop;
}

DesktopWindow::~DesktopWindow() {
    if (filterId_ >= 0) platform::RemoveXEventFilter(filterId_);
    if (window_) platform::DestroyWindow(window_);
    platform::UnregisterWindowClass(kDesktopWindowClassName);
}

void DesktopWindow::ListenForInstallFileRequests() {
    Display* display = platform::ThreadDisplay();
    platform::XWindowId own = platform::NativeWindow(window_);
    if (!display || !own) return;
    platform::WindowHandle handle = window_;
    filterId_ = platform::AddXEventFilter([display, own, handle](XEvent& event) {
        if (event.type != ClientMessage || event.xclient.window != own) return false;
        if (event.xclient.format != 32 ||
            !platform::IsInstallFileRequest(display, event.xclient.message_type,
                                            event.xclient.data.l)) {
            return false;
        }
        std::string path, problem;
        if (!platform::ReceiveInstallFileRequest(display, event.xclient.data.l, &path, &problem)) {
            LogText("Install file request refused: " + problem);
            return true;
        }
        platform::CopyData request;
        request.dwData = kInstallFileRequestData;
        request.cbData = std::uint32_t(path.size() + 1);
        request.lpData = path.c_str();
        platform::SendMessage(handle, platform::WM_COPYDATA, kInstallFileRequestWParam,
                              reinterpret_cast<platform::LParam>(&request));
        return true;
    });
}

platform::LResult DesktopWindowProc(platform::WindowHandle window, unsigned message,
                                    platform::WParam wParam, platform::LParam lParam) {
    using namespace platform;
    {
        EngineLockGuard hold(EngineLock());
        DesktopEngine* engine = DesktopEngine::instance;
        if (!engine) return DefWindowProc(window, message, wParam, lParam);
        switch (message) {
            case WM_PAINT:
                engine->ApplyWindowAlpha(window);
                if (engine->renderer) engine->renderer->BlitToWindow();
                break;
            case WM_COPYDATA: {
                auto* request = reinterpret_cast<const CopyData*>(lParam);
                if (request && request->dwData == kInstallFileRequestData) {
                    HandleInstallFileRequest(*request);
                    return 0;
                }
                break;
            }
            case WM_CONTEXTMENU:
                engine->ShowContextMenu(window, XFromLParam(lParam), YFromLParam(lParam));
                break;
            case WM_KEYDOWN:
                if (Character* character = engine->character) {
                    // 0.1 and 0.2 are the single-precision values, widened.
                    if (wParam == VK_ADD && character->speedDivisor >= double(0.2f)) {
                        character->speedDivisor -= double(0.1f);
                    } else if (wParam == VK_SUBTRACT) {
                        character->speedDivisor += double(0.1f);
                    }
                }
                break;
            case WM_COMMAND:
                switch (LoWord(wParam)) {
                    case kDesktopMenuMinimizeAll:
                        engine->Minimize(false);
                        break;
                    case kDesktopMenuExit:
                        engine->quitRequest = true;
                        break;
                }
                break;
            case WM_LBUTTONDOWN:
                SetCapture(window);
                SetFocus(window);
                break;
            case WM_LBUTTONUP:
            case WM_RBUTTONUP:
                ReleaseCapture();
                break;
            case WM_RBUTTONDOWN:
                SetCapture(window);
                break;
            case WM_MOUSEWHEEL:
                if (engine->gdi) engine->gdi->ForwardMouseWheel(wParam, lParam);
                break;
        }
    }
    return DefWindowProc(window, message, wParam, lParam);
}
