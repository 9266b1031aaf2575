/*
 * Carries clicks from the tray icon to the game's menu and sends balloons out as desktop
 * notifications. The icon's events are posted to the host window with their time packed beside the
 * mouse message, and HandleNotification takes the two apart on the main thread. That time lets it
 * ignore right-clicks that queued up while a menu was open or the game was busy. The menu is only
 * borrowed: the application sets it after Create and clears it before the tray goes.
 */
#include "engine/CSystemTray.h"

#include "engine/Application.h"
#include "engine/DebugLog.h"
#include "engine/StringHelpers.h"
#include "engine/TrayHostMenu.h"
#include "engine/TrayHostWindow.h"
#include "platform/desktop/DesktopNotifications.h"
#include "platform/desktop/TrayIcon.h"
#include "platform/system/MonotonicClock.h"
#include "platform/window/Input.h"
#include "platform/window/MessageLoop.h"

using namespace platform;

namespace {

constexpr size_t kBalloonTextLength = 255;
constexpr size_t kBalloonTitleLength = 63;
constexpr size_t kTooltipLength = 127;
constexpr int kBalloonTimeoutMs = 10000;

unsigned MouseMessageOf(TrayMouseEvent event) {
    switch (event) {
        case TrayMouseEvent::LeftButtonDown:
            return WM_LBUTTONDOWN;
        case TrayMouseEvent::LeftButtonUp:
            return WM_LBUTTONUP;
        case TrayMouseEvent::LeftButtonDoubleClick:
            return WM_LBUTTONDBLCLK;
        case TrayMouseEvent::RightButtonDown:
            return WM_RBUTTONDOWN;
        case TrayMouseEvent::RightButtonUp:
            return WM_RBUTTONUP;
    }
    // A value outside the enumerators becomes WM_NULL, which HandleNotification answers without
    // doing anything.
    return WM_NULL;
}

// The icon's events carry the time they were posted above the mouse message's 16 bits.
constexpr int kPostedTimeShift = 16;

// Post times and the drop limit both come from this clock, so they can be compared, and changes of
// the wall clock don't matter.
std::int64_t NowMs() { return std::int64_t(platform::MonotonicSeconds() * 1000.0); }

}  // namespace

// The notification server is looked for once, here; callers rely on the stored answer.
CSystemTray::CSystemTray() : balloonSupported(NotificationServerReachable()) {}

CSystemTray::~CSystemTray() {
    ownWindow.reset();  // the tray drops the icon when its window goes
    hidden = true;
    removed = true;
}

bool CSystemTray::Create(const LauncherResources* launcher, TrayHostWindow* parent,
                         const std::wstring& tooltipText, const std::vector<IconImage>* icon) {
    launcherResources = launcher;
    enabled = true;
    std::vector<TrayIconImage> images;
    if (icon != nullptr) {
        for (const IconImage& image : *icon) images.push_back({image.size, image.pixels});
    }
    tooltip = tooltipText.substr(0, kTooltipLength);
    WindowHandle target = parent != nullptr ? parent->handle() : nullptr;
    // The icon's thread posts its events to the host window, as a tray would.
    TrayIconPainter painter;
    if (launcher != nullptr && launcher->drawIcon) {
        // Copies the drawing function, so the painter does not depend on the launcher's table
        // later.
        painter = [draw = launcher->drawIcon](int size) {
            IconImage image = draw(size);
            return TrayIconImage{image.size, std::move(image.pixels)};
        };
    }
    ownWindow = TrayIcon::Create(
        "", std::move(images), WideToNarrow(tooltip),
        [target](TrayMouseEvent event, int, int) {
            // The message fills the low 16 bits and the time the rest: WM_RBUTTONUP (517) posted
            // at 5000 ms gives 5000 * 65536 + 517 = 327680517. The handle is captured by value, so
            // events need no access to this object.
            PostMessage(target, kTrayCallbackMessage, kTrayIconId,
                        LParam(MouseMessageOf(event)) | LParam(NowMs() << kPostedTimeShift));
        },
        std::move(painter));
    if (!ownWindow) {
        LogText("Can't make the tray icon: no display");
        return false;
    }
    targetWindow = parent;
    removed = false;
    // A missing tray is not a failure: the icon counts as hidden and pending, and Create still
    // returns true.
    hidden = !ownWindow->TrayPresent();
    addPending = hidden;
    if (hidden) LogText("No system tray is running; the icon appears when one starts");
    return true;
}

void CSystemTray::ShowBalloon(const std::wstring& text, const std::wstring& title) {
    std::string appName;
    if (Application::instance != nullptr && Application::instance->params.appName != nullptr) {
        appName = WideToNarrow(Application::instance->params.appName);
    }
    // The cuts are made on the wide text, before conversion, so they cannot split a multi-byte
    // character of the narrow string.
    if (!SendDesktopNotification(appName, WideToNarrow(title.substr(0, kBalloonTitleLength)),
                                 WideToNarrow(text.substr(0, kBalloonTextLength)),
                                 "dialog-information", kBalloonTimeoutMs)) {
        LogText("can't show the notification");
    }
}

long CSystemTray::HandleNotification(unsigned long wParam, long lParam) {
    if (wParam != kTrayIconId || targetWindow == nullptr) return 0;
    WindowHandle target = targetWindow->handle();
    unsigned mouseMessage = LoWord(static_cast<std::uintptr_t>(lParam));
    // Undoes the packing: 327680517 >> 16 is 5000 again. This needs a `long` of 64 bits to hold
    // the whole time.
    const std::int64_t postedMs = std::int64_t(lParam) >> kPostedTimeShift;
    if (mouseMessage == WM_RBUTTONUP && (trackingMenu_ || postedMs < clicksDroppedBefore_)) {
        // One menu at a time: the menu's own loop serves this window too, and clicks the
        // user gave while the game was busy are not answered by menus opening one by one.
        return 1;
    }
    if (mouseMessage == WM_RBUTTONUP && menu != nullptr) {
        // Marks the first item as the default, the same one a double click runs.
        menu->menu->SetDefaultPosition(0);
        PrepareMenu(menu);
        MarkTrayMenu(*menu->menu);
        SetForegroundWindow(target);
        int x = 0, y = 0;
        GetCursorPos(&x, &y);
        // TrackPopupMenu runs its own message loop, which can call this method again; the flag
        // makes such a nested right-click return at once.
        trackingMenu_ = true;
        TrackPopupMenu(*menu->menu, TPM_LEFTALIGN | TPM_LEFTBUTTON, x, y, target);
        trackingMenu_ = false;
        // Releases posted while the menu was open may still be queued, and without this each could
        // open the menu again.
        DropQueuedClicks();
        // Posting an empty message after the menu, like bringing the window to the foreground
        // before it, is the usual Win32 practice for tray menus.
        PostMessage(target, WM_NULL, 0, 0);
    } else if (mouseMessage == WM_LBUTTONDBLCLK && menu != nullptr &&
               !menu->menu->Items().empty()) {
        SetForegroundWindow(target);
        // Posted rather than sent, so the command runs from the message loop after this handler
        // has returned.
        PostMessage(target, WM_COMMAND, MakeWParam(menu->menu->Items()[0].id, 0), 0);
    }
    return 1;
}

void CSystemTray::PrepareMenu(TrayMenu*) {}

// The extra millisecond covers clicks from the current one: at 8000 the limit becomes 8001, so a
// release stamped 8000 is dropped and one stamped 8001 opens the menu.
void CSystemTray::DropQueuedClicks() { clicksDroppedBefore_ = NowMs() + 1; }
