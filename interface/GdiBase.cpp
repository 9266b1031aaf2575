/*
 * Gives each interface element a layered window and keeps its screen rectangle, picture and alpha
 * in step with it. An element is built in order: CreateGdiWindow, LoadImage for the size, Redraw
 * for the pixels, PlaceAndShow. Mouse input enters through GdiWindowProc, which finds the element
 * by window handle under the engine lock, stores the press position in the process-wide DragPoint
 * and marks the element as dragged; OnTick then moves it through DragFollow until the release,
 * which also runs its action. An element without a window still updates its fields but skips the
 * platform calls.
 */
#include "interface/GdiBase.h"

#include <algorithm>
#include <cstdio>

#include "engine/EngineLock.h"
#include "interface/GdiButton.h"
#include "interface/GdiComponents.h"
#include "interface/TickCursor.h"
#include "platform/window/Input.h"
#include "platform/window/LayeredWindow.h"

namespace {

// These ids also serve as action codes. Counting from 0 keeps them below kActionClose (20000), so
// ExecuteAction ignores a click on such an element.
int autoIdCounter = 0;

std::string FormatClassName(const char* format, int number) {
    char name[64];
    std::snprintf(name, sizeof name, format, number);
    return name;
}

}  // namespace

GdiDragPoint& DragPoint() {
    static GdiDragPoint point;
    return point;
}

GdiBase::GdiBase(GdiBase* parent, int actionCode)
    : parent_(parent),
      actionCode_(actionCode),
      className_(FormatClassName("GDI_%3.3d", actionCode)) {}

GdiBase::GdiBase(GdiBase* parent) : parent_(parent), actionCode_(autoIdCounter++) {
    className_ = FormatClassName("GDI_AUTO_%3.3d", actionCode_);
}

GdiBase::~GdiBase() {
    // An element whose class name was already taken has no window, and must not unregister the
    // class that belongs to the other element.
    if (window_ != nullptr) {
        platform::DestroyWindow(window_);
        platform::UnregisterWindowClass(className_);
    }
}

GdiBase* GdiBase::Create(platform::ImgDecoder* decoder, const std::string& path, int x, int y) {
    auto* element = new GdiBase(nullptr);
    element->x_ = x;
    element->y_ = y;
    element->CreateGdiWindow();
    element->LoadImage(decoder, path);
    element->Redraw(0, 0, 0);
    element->PlaceAndShow();
    return element;
}

void GdiBase::CreateGdiWindow() {
    platform::WindowClass windowClass;
    windowClass.name = className_;
    windowClass.procedure = GdiWindowProc;
    windowClass.doubleClicks = true;
    if (!platform::RegisterWindowClass(windowClass)) return;
    platform::WindowCreateParams params;
    params.className = className_;
    params.kind = platform::WindowKind::Popup;
    params.layered = platform::LayeredKind::PerPixel;
    params.topmost = true;
    params.owner = parent_ ? parent_->window_ : nullptr;
    params.x = 187;
    params.y = 50;
    // The size is still 0 before LoadImage, so the window starts at 1 by 1 and gets its real size
    // from Redraw or PlaceAndShow.
    params.width = std::max(1, width_);
    params.height = std::max(1, height_);
    window_ = platform::CreateWindow(params);
    // Frees the name again, as the destructor does so only for an element with a window.
    if (window_ == nullptr) platform::UnregisterWindowClass(className_);
}

// A picture that does not load leaves the size alone; for a new element that is 0 by 0, which
// PlaceAndShow refuses to show.
void GdiBase::LoadImage(platform::ImgDecoder* decoder, const std::string& path) {
    if (picture_.Load(decoder, path)) {
        width_ = picture_.Width();
        height_ = picture_.Height();
    }
}

void GdiBase::Redraw(std::uint8_t alpha, int sourceX, int sourceY) {
    // Stored even when nothing can be drawn, since later redraws such as the one in
    // GdiButton::SwapImages reuse it.
    alpha_ = alpha;
    if (window_ == nullptr || picture_.Bitmap() == nullptr) return;
    platform::UpdateLayeredWindow(window_, x_, y_, width_, height_, *picture_.Bitmap(), sourceX,
                                  sourceY, alpha);
}

void GdiBase::PlaceAndShow() {
    if (window_ == nullptr || width_ <= 0 || height_ <= 0) return;
    platform::SetWindowPos(window_, true, x_, y_, width_, height_,
                           platform::SWP_NOSENDCHANGING | platform::SWP_SHOWWINDOW);
}

void GdiBase::MoveTo(int x, int y) {
    x_ = x;
    y_ = y;
    if (window_ != nullptr)
        platform::SetWindowPos(window_, true, x_, y_, width_, height_, kQuietMoveFlags);
}

void GdiBase::SetTopmost(bool show) {
    if (window_ == nullptr) return;
    platform::SetWindowPos(
        window_, true, x_, y_, width_, height_,
        show ? platform::SWP_NOSENDCHANGING | platform::SWP_SHOWWINDOW : kQuietMoveFlags);
}

GdiBase* GdiBase::FindByHandle(platform::WindowHandle) { return nullptr; }
GdiBase* GdiBase::FindByAction(int) { return nullptr; }
bool GdiBase::HandleMessage(unsigned, std::intptr_t) { return false; }

void GdiBase::Hide() {
    if (window_ != nullptr) platform::ShowWindow(window_, false);
    visible_ = false;
}

void GdiBase::Show() {
    if (window_ != nullptr && width_ > 0 && height_ > 0) platform::ShowWindow(window_, true);
    visible_ = true;
}

void GdiBase::OnTick() {
    if (dragging_) {
        DragFollow();
        UpdateObstacle(true);
    } else {
        UpdateObstacle(false);
    }
}

bool DragButtonHeld() {
    // The server's state first: a release that came before it is then on the connection.
    return (platform::GetKeyState(platform::VK_LBUTTON) & 0x8000) != 0 &&
           !platform::ButtonReleaseWaiting();
}

// Moves by the distance the cursor has covered since the last step, then makes the cursor position
// the new reference. Pressed at (100, 50) with the cursor now at (104, 47), an element at (20, 30)
// goes to (24, 27). If the reference stayed at the old point, the next tick would add the same 4
// and -3 again.
void GdiBase::DragFollow() {
    int cursorX = 0, cursorY = 0;
    if (!TickCursor::Get(&cursorX, &cursorY) || !DragButtonHeld()) return;
    GdiDragPoint& drag = DragPoint();
    const int dx = cursorX - drag.x;
    const int dy = cursorY - drag.y;
    if (dx == 0 && dy == 0) return;
    x_ += dx;
    y_ += dy;
    drag = {cursorX, cursorY};
    RepositionChildren();
    if (window_ != nullptr)
        platform::SetWindowPos(window_, true, x_, y_, width_, height_, kQuietMoveFlags);
}

platform::LResult GdiWindowProc(platform::WindowHandle window, unsigned message,
                                platform::WParam wParam, platform::LParam lParam) {
    bool answered = false;
    // Other messages go straight to the default procedure without waiting for the engine lock. A
    // message handled below has to be listed here too, or it never gets there.
    switch (message) {
        case platform::WM_LBUTTONDOWN:
        case platform::WM_LBUTTONUP:
        case platform::WM_LBUTTONDBLCLK:
        case platform::WM_MOUSEWHEEL:
        case platform::WM_CONTEXTMENU:
        case platform::WM_COMMAND:
        case platform::WM_KEYDOWN:
            break;
        default:
            return platform::DefWindowProc(window, message, wParam, lParam);
    }
    {
        // The enclosing block ends before the final DefWindowProc call, so this guard does not
        // hold the lock during it.
        EngineLockGuard lock(EngineLock());
        GdiComponents* components = GdiComponents::instance;
        GdiBase* element = components ? components->FindByHandle(window) : nullptr;
        switch (message) {
            case platform::WM_LBUTTONDOWN: {
                // Keeps the release coming to this window even when the pointer has left it.
                platform::SetCapture(window);
                // Where the button went down: a busy thread handles the press after the
                // pointer has moved on, and the drag follows the pointer from the press.
                GdiDragPoint& drag = DragPoint();
                drag = {platform::XFromLParam(lParam), platform::YFromLParam(lParam)};
                if (!platform::ClientToScreen(window, &drag.x, &drag.y))
                    platform::GetCursorPos(&drag.x, &drag.y);
                if (element != nullptr) {
                    element->SetDragging(true);
                    element->HandleMessage(message, static_cast<std::intptr_t>(wParam));
                }
                break;
            }
            case platform::WM_LBUTTONUP:
                platform::ReleaseCapture();
                // Cleared before the action runs, because an action may open a menu and let go of
                // the lock, and a tick in that time would go on dragging.
                if (element != nullptr) element->SetDragging(false);
                ExecuteAction(element);
                break;
            case platform::WM_LBUTTONDBLCLK:
                if (element != nullptr)
                    element->HandleMessage(message, static_cast<std::intptr_t>(wParam));
                break;
            case platform::WM_MOUSEWHEEL:
                answered = element != nullptr &&
                           element->HandleMessage(message, platform::WheelDeltaFromWParam(wParam));
                break;
            case platform::WM_CONTEXTMENU:
            case platform::WM_COMMAND:
                answered =
                    components != nullptr &&
                    components->ForwardMessage(window, message, static_cast<std::intptr_t>(wParam));
                break;
            case platform::WM_KEYDOWN:
                // The result is not kept, so the key reaches the default procedure as well.
                if (components != nullptr)
                    components->ForwardMessage(window, message, static_cast<std::intptr_t>(wParam));
                break;
            default:
                break;
        }
    }
    if (answered) return 0;
    return platform::DefWindowProc(window, message, wParam, lParam);
}
