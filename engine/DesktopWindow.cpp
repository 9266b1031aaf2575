/*
 * Makes the colour-keyed popup window that the character is drawn in and answers its messages
 * under the engine lock. Create registers the class, makes the window invisible, then hooks an X
 * event filter and the screen-size watch; the destructor takes these down again. An install
 * request arrives as an X client message, which the filter turns into WM_COPYDATA;
 * DesktopWindowProc passes it on, and it ends as a playlist import or a pack installation. Mouse
 * buttons mainly leave state in the engine's MouseData, while keys and menu commands act on the
 * character or the engine directly.
 */
#include "engine/DesktopWindow.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cstring>

#include "characters/Character.h"
#include "characters/MouseData.h"
#include "engine/Application.h"
#include "engine/DebugLog.h"
#include "engine/DesktopEngine.h"
#include "engine/EngineLock.h"
#include "engine/StringHelpers.h"
#include "interface/GdiComponents.h"
#include "interface/PackInstall.h"
#include "manager/HelperWindow.h"
#include "platform/desktop/FileHandover.h"
#include "platform/window/Input.h"
#include "platform/window/LayeredWindow.h"
#include "platform/window/MessageLoop.h"
#include "platform/window/NativeX11.h"
#include "platform/window/Screen.h"

namespace {

// DesktopEngine::ApplyWindowAlpha passes the same value as a literal with each alpha change; if
// the two differed, the transparent colour would change at the first paint.
constexpr std::uint32_t kColourKeyWhite = 0xFFFFFF;

// The text after the last "." (the whole path when it has none) is "emo", case-sensitive.
bool NamesPlaylists(const std::string& path) {
    auto dot = path.rfind('.');
    // "/tmp/mix.emo" gives "emo" and matches; "mix.EMO" and "/tmp/emo" do not, while a bare "emo"
    // does.
    std::string extension = dot == std::string::npos ? path : path.substr(dot + 1);
    return extension == "emo";
}

void ShowBalloon(const wchar_t* text) {
    Application* application = Application::instance;
    // Without an application object or balloon support the text is dropped, not shown in another
    // way.
    if (application && application->tray.balloonSupported) {
        application->tray.ShowBalloon(text, L"Zelmo");
    }
}

// The management window marks what plays now.
void RefreshNowPlaying() {
    GdiComponents* gdi = GdiComponents::instance;
    if (gdi != nullptr && gdi->ManagementWindow() != nullptr)
        gdi->ManagementWindow()->RefreshNowPlaying();
}

// The user asked for it: a refusal is told the way a success is, a pack for another
// character than the playing one says whose it is, and one that did not fit beside the
// character's other packs says so.
void TellPackInstalled(bool installed, const PackInstallProblem& problem,
                       const std::string& playingCharacter, bool cutShort) {
    // Tested before the plain success, which would otherwise hide it. A pack that was not
    // installed but has kNone as its failure gets no balloon.
    if (installed && cutShort)
        ShowBalloon(
            L"New Gear have been installed, but not all of it: the gear packs of this "
            L"Glimmeron together are too large.");
    else if (installed)
        ShowBalloon(PackInstalledText(problem, playingCharacter).c_str());
    else if (problem.failure != PackInstallFailure::kNone)
        ShowBalloon(PackInstallProblemText(problem).c_str());
}

// Runs with the engine lock held, from WM_COPYDATA. The extension alone decides between playlists
// and a content pack.
void HandleInstallFileRequest(DesktopEngine& engine, const platform::CopyData& request) {
    if (!request.lpData) return;
    const char* text = static_cast<const char*>(request.lpData);
    // The length is bounded by cbData, so text without a closing zero is not read past its end. A
    // 12-character path comes with cbData 13, and strnlen stops at 12.
    std::string path(text, strnlen(text, request.cbData));
    if (NamesPlaylists(path)) {
        LogText("Install file request for playlists: " + path);
        // Without a character, or when the import fails, no balloon appears and only the log line
        // above tells of the request.
        if (engine.character && engine.character->ImportPlaylists(NarrowToWide(path), nullptr)) {
            GdiComponents* gdi = GdiComponents::instance;
            if (gdi != nullptr && gdi->ManagementWindow() != nullptr)
                gdi->ManagementWindow()->FollowPlaylists();
            ShowBalloon(L"New Playlists have been installed");
        }
    } else {
        LogText("Install file request for a content pack: " + path);
        GdiComponents* gdi = GdiComponents::instance;
        if (gdi == nullptr) {
            // No interface (a run starting or ending): nothing to rebuild, so the pack is
            // installed here and the result told at once.
            PackInstallProblem problem;
            // problem goes in by reference, so TellPackInstalled sees what InstallGearPack wrote
            // through the pointer, whichever argument is evaluated first. No catalogue is built
            // here, hence false for the cut-short case.
            TellPackInstalled(
                InstallGearPack(NarrowToWide(path), Application::instance, true, &problem), problem,
                engine.selectedName, false);
            return;
        }
        // Copying and reading the pack run off the engine lock; the balloon comes once the
        // catalogue shows the pack, or says why it was refused.
        CataloguePackWork work;
        work.packPath = NarrowToWide(path);
        // The playing character's name is copied into the callback, because selectedName may have
        // changed by the time the result comes.
        work.taken = [playing = engine.selectedName](const CataloguePackOutcome& outcome) {
            const std::vector<std::string>& cut = outcome.catalogue.emos.packsCutShort;
            // The name must equal an entry of packsCutShort exactly for the cut-short text to
            // show; the pack's own path supplies it when installedAs is empty.
            const std::string packName =
                outcome.problem.installedAs.empty()
                    ? WideToNarrow(SplitPathW(outcome.work.packPath).second)
                    : outcome.problem.installedAs;
            TellPackInstalled(outcome.installed, outcome.problem, playing,
                              std::find(cut.begin(), cut.end(), packName) != cut.end());
        };
        gdi->TakePack(std::move(work));
    }
}

}  // namespace

std::unique_ptr<DesktopWindow> DesktopWindow::Create(int width, int height) {
    platform::WindowClass windowClass;
    windowClass.name = platform::kDesktopWindowClass;
    windowClass.procedure = DesktopWindowProc;
    // Double-click messages depend on this class style; WM_LBUTTONDBLCLK below sets
    // mouse.doubleClick.
    windowClass.doubleClicks = true;
    if (!platform::RegisterWindowClass(windowClass)) return nullptr;

    // Created right after the class is registered, so that a later failure return runs the
    // destructor and unregisters it.
    std::unique_ptr<DesktopWindow> desktop(new DesktopWindow);
    platform::WindowCreateParams params;
    params.className = platform::kDesktopWindowClass;
    params.kind = platform::WindowKind::Popup;  // no taskbar entry
    params.layered = platform::LayeredKind::ColourKey;
    params.topmost = true;
    // Starts off-screen: at the fallback size of 320 it spans -400 to -80 on both axes.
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
    desktop->screenWatchId_ = platform::WatchScreenSize(desktop->window_);
    return desktop;
}

DesktopWindow::~DesktopWindow() {
    // The filter holds a copy of the window handle, so it goes before the window does; a negative
    // id means none was added. The class goes last, since the window belongs to it.
    if (filterId_ >= 0) platform::RemoveXEventFilter(filterId_);
    platform::StopWatchingScreenSize(screenWatchId_);
    if (window_) platform::DestroyWindow(window_);
    platform::UnregisterWindowClass(platform::kDesktopWindowClass);
}

void DesktopWindow::ListenForInstallFileRequests() {
    Display* display = platform::ThreadDisplay();
    platform::XWindowId own = platform::NativeWindow(window_);
    // Without a display or a native window no filter is added: the desktop window still works but
    // receives no install requests.
    if (!display || !own) return;
    platform::WindowHandle handle = window_;
    // Returns true for an install request, even a refused one, and false for other events. It
    // captures copies rather than this, so it does not depend on the DesktopWindow object's
    // address.
    filterId_ = platform::AddXEventFilter([display, own, handle](XEvent& event) {
        if (event.type != ClientMessage || event.xclient.window != own) return false;
        // Format 32 is what makes data.l the valid view of the event's data, so it is checked
        // before those values are read.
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
        // The request as it reaches the window procedure: the protocol's id and wParam.
        request.dwData = std::uintptr_t(platform::kInstallFileRequestId);
        // Counts the closing zero as well.
        request.cbData = std::uint32_t(path.size() + 1);
        request.lpData = path.c_str();
        // path and request are locals, so the pointers hold only during this call;
        // HandleInstallFileRequest copies the text into its own string.
        platform::SendMessage(handle, platform::WM_COPYDATA,
                              platform::WParam(platform::kInstallFileRequestWParam),
                              reinterpret_cast<platform::LParam>(&request));
        return true;
    });
}

platform::LResult DesktopWindowProc(platform::WindowHandle window, unsigned message,
                                    platform::WParam wParam, platform::LParam lParam) {
    using namespace platform;
    {
        // The guard covers the block only, so the DefWindowProc call at the end runs after this
        // hold is given up. The fade requests called below lock again on the same thread, which
        // the engine lock allows.
        EngineLockGuard hold(EngineLock());
        DesktopEngine* engine = DesktopEngine::instance;
        if (!engine) return DefWindowProc(window, message, wParam, lParam);
        // This pointer is good only while the lock stays held, because a character switch replaces
        // the character under it.
        Character* character = engine->character.get();
        MouseData& mouse = engine->mouse;
        switch (message) {
            case WM_PAINT:
                // CreateDesktopWindow resets appliedAlpha to -1, so a new window gets its alpha at
                // the first paint even when the value equals the previous run's.
                engine->ApplyWindowAlpha(window);
                if (engine->renderer) engine->renderer->BlitToWindow();
                break;
            case WM_COPYDATA: {
                auto* request = reinterpret_cast<const CopyData*>(lParam);
                // Data with another id falls through to the key polling and default processing.
                if (request && request->dwData == std::uintptr_t(kInstallFileRequestId)) {
                    HandleInstallFileRequest(*engine, *request);
                    return 0;  // no key polling, no default processing
                }
                break;
            }
            case WM_DISPLAYCHANGE:
                engine->FollowScreenSize();
                break;
            case WM_CONTEXTMENU:
                engine->ShowContextMenu(window, XFromLParam(lParam), YFromLParam(lParam));
                break;
            case WM_KEYDOWN:
                if (!character) break;
                // 0.1 and 0.2 are the single-precision values, widened.
                if (wParam == VK_ADD) {
                    // The check keeps the divisor above zero: 0.25 drops to 0.15, and the next
                    // press changes nothing. The other direction has no upper limit.
                    if (character->speedDivisor >= double(0.2f)) {
                        character->speedDivisor -= double(0.1f);
                    }
                } else if (wParam == VK_SUBTRACT) {
                    character->speedDivisor += double(0.1f);
                } else if ((wParam >= '1' && wParam <= 0x3A) || (wParam >= 'A' && wParam <= 'Z')) {
                    // The key code is passed unchanged, so 'A' arrives as 65. '0' lies below the
                    // range and is not forwarded.
                    character->HandleAnimationKey(int(wParam));
                }
                break;
            case WM_COMMAND: {
                unsigned command = LoWord(wParam);
                if (command == kDesktopMenuMinimizeAll) {
                    engine->Minimize(false);
                } else if (command == kDesktopMenuExit) {
                    engine->RequestQuit();
                } else if (command == kDesktopMenuDefault) {
                    // No playlist: the default animation plays.
                    if (character) character->SelectPlaylist(-1);
                    RefreshNowPlaying();
                } else if (command >= kDesktopMenuFirstPlaylist) {
                    // Reverses the sum made in ShowContextMenu: command 34005 selects playlist
                    // index 2. The fixed commands have lower numbers, so they cannot be taken for
                    // a playlist.
                    if (character)
                        character->SelectPlaylist(int(command - kDesktopMenuFirstPlaylist));
                    RefreshNowPlaying();
                }
                break;
            }
            case WM_LBUTTONDOWN: {
                mouse.leftDown = true;
                int x = XFromLParam(lParam), y = YFromLParam(lParam);
                // The press is recorded in screen coordinates; if the conversion fails, leftDown
                // is still set but no position is stored.
                if (ClientToScreen(window, &x, &y)) mouse.LeftPressedAt(x, y);
                // With the mouse captured, the release reaches this window even when the pointer
                // has left it; otherwise leftDown could stay set.
                SetCapture(window);
                SetFocus(window);
                break;
            }
            case WM_LBUTTONUP:
                mouse.leftDown = false;
                ReleaseCapture();
                break;
            case WM_LBUTTONDBLCLK:
                mouse.doubleClick = true;
                break;
            case WM_RBUTTONDOWN:
                SetCapture(window);
                break;
            case WM_RBUTTONUP:
                ReleaseCapture();
                break;
            case WM_MBUTTONDOWN:
                mouse.middleDown = true;
                break;
            case WM_MBUTTONUP:
                mouse.middleDown = false;
                break;
            case WM_MOUSEWHEEL:
                // Turning the wheel also ends a middle-button hold, and the button counts as up
                // until its next press.
                mouse.middleDown = false;
                if (engine->gdi) engine->gdi->ForwardMouseWheel(wParam, lParam);
                break;
        }
        // Every message, the per-frame paint included, polls the arrow keys while this
        // window has the keyboard. A menu let go of the lock: the character is read again.
        character = engine->character.get();
        if (character && GetForegroundWindow() == window) {
            // 0x8000 is the bit for a key held down; the low bit, the toggle state, is masked
            // away.
            auto down = [](unsigned key) { return (GetKeyState(key) & 0x8000) != 0; };
            character->WalkByArrowKeys(down(VK_LEFT), down(VK_RIGHT), down(VK_UP), down(VK_DOWN));
        }
    }
    return DefWindowProc(window, message, wParam, lParam);
}
