// Tracking and drawing of popup menus.
#include <X11/keysym.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "platform/graphics/Font.h"
#include "platform/graphics/Surface.h"
#include "platform/system/LogSink.h"
#include "platform/window/Menu.h"
#include "platform/window/MenuLayout.h"
#include "platform/window/MessageLoop.h"
#include "platform/window/NativeX11.h"
#include "platform/window/Screen.h"
#include "platform/window/WindowInternals.h"

namespace platform {

namespace {

using namespace menulayout;

// Shows a popup menu with its submenus and returns the id of the command picked, or 0.
// TrackPopupMenu builds a Tracker on the stack, whose Run grabs pointer and keyboard, opens the
// first Level and serves the thread until an event sets done_. Grabbed input reaches OnEvent as an
// X event filter; it finds the item by HitTest or key and changes levels_, a stack with the
// deepest open submenu last. Each change redraws the whole window of its level. The connection
// must be open before Run, and the grabs must be given back by Close on every way out.
constexpr char kMenuClass[] = "GlimPopupMenu";
// The longest wait of the menu's loop between two looks at its state.
constexpr int kServeWaitMs = 50;
constexpr std::uint32_t kBackground = 0xF8F8F8;  // 0x00BBGGRR
constexpr std::uint32_t kFrame = 0xB4B4B4;
constexpr std::uint32_t kHighlight = 0xF5DDC4;  // light blue
constexpr std::uint32_t kText = 0x202020;
constexpr std::uint32_t kGreyText = 0x9A9A9A;
constexpr std::uint32_t kSeparator = 0xDCDCDC;

// The visible text of a label: '&' marks a mnemonic, "&&" is one '&'.
std::string Label(const std::string& text) {
    // "E&xit" gives "Exit" and "A&&B" gives "A&B": the first '&' is stepped over and the character
    // after it is copied unseen, even another '&'. A lone '&' at the end is dropped.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        else if (text[i] == '&')
            continue;
        out += text[i];
    }
    return out;
}

// Grayed items count as selectable, so they can be highlighted; Activate and OpenSubmenu are what
// refuse them.
bool Selectable(const MenuItem& item) { return item.kind != MenuItem::Kind::Separator; }

// A menu taller than the screen is cut to it; the wheel and the arrow keys scroll the rest
// into view.
struct Level {
    // Not owned: the menu passed to TrackPopupMenu, or a submenu of it, has to stay alive and
    // unchanged while it is shown, as items is matched to its Items() by index.
    const Menu* menu = nullptr;
    WindowHandle window = nullptr;
    Rect rect;                // screen
    std::vector<Rect> items;  // client coordinates with the menu scrolled to its top
    int contentHeight = 0;    // of all the items, with border and padding
    int scroll = 0;           // pixels of the items scrolled out above the window
    // -1 while nothing is selected, as in a newly opened level.
    int selected = -1;

    // 0 when everything fits, which makes ScrollBy a no-op for menus shorter than the screen.
    int MaxScroll() const { return std::max(0, contentHeight - rect.Height()); }
    void ScrollBy(int pixels) { scroll = std::clamp(scroll + pixels, 0, MaxScroll()); }
    // Scrolls so that the item shows whole.
    void ScrollTo(int item) {
        const Rect& r = items[item];
        // Padding is included so that the ends come out exact: the first item gives scroll 0, and
        // the last one gives contentHeight minus the window height, which is MaxScroll.
        if (r.top - scroll < kBorder) scroll = r.top - kBorder - kPadding;
        if (r.bottom - scroll > rect.Height() - kBorder)
            scroll = r.bottom - rect.Height() + kBorder + kPadding;
        // Moves nothing by itself; it only clamps the scroll set above to 0..MaxScroll.
        ScrollBy(0);
    }
};

constexpr int kWheelStepItems = 3;

class Tracker {
  public:
    Tracker(unsigned flags)
        : flags_(flags),
          font_(Font::Create("Sans", kFontPixels, kFontWeightNormal)),
          bold_(Font::Create("Sans", kFontPixels, kFontWeightBold)) {}

    unsigned Run(const Menu& menu, int x, int y) {
        // Read without opening it: TrackPopupMenu has already called ThreadDisplay, which opens
        // the connection.
        Display* display = detail::CurrentThread().display;
        // The grab comes first, on the root window (always viewable): once the menu can be
        // seen, every key and click already goes to it.
        grabWindow_ = DefaultRootWindow(display);
        if (!Grab(display, grabWindow_)) {
            platform::Log("Popup menu: pointer or keyboard grab refused");
            Close(display);
            return 0;
        }
        if (!OpenLevel(menu, x, y, nullptr)) {
            Close(display);
            return 0;
        }
        // The filter holds a pointer to this Tracker, so it has to be removed before Run returns.
        // It is called from within ServeThreadWhileModal, which also ends the loop when a quit
        // waits or modal loops are to end; chosen_ is then still 0 unless an item was picked.
        const int filter = AddXEventFilter([this](XEvent& event) { return OnEvent(event); });
        // A quit is left for the thread's own loop.
        while (!done_ && ServeThreadWhileModal(-1, kServeWaitMs)) {
        }
        RemoveXEventFilter(filter);
        Close(display);
        return chosen_;
    }

  private:
    static bool Grab(Display* display, ::Window window) {
        // Another client may still hold a grab for a moment (the click that opened us).
        for (int attempt = 0; attempt < 50; ++attempt) {
            // With owner_events False all pointer events are reported to the grab window, here the
            // root, wherever the pointer is. That is why OwnsWindow accepts the root and OnEvent
            // uses root coordinates.
            const int pointer = XGrabPointer(
                display, window, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                GrabModeAsync, GrabModeAsync, 0, 0, CurrentTime);
            // The keyboard is tried only once the pointer is held; AlreadyGrabbed merely stands
            // for "not obtained" here.
            const int keyboard = pointer == GrabSuccess
                                     ? XGrabKeyboard(display, window, False, GrabModeAsync,
                                                     GrabModeAsync, CurrentTime)
                                     : AlreadyGrabbed;
            if (pointer == GrabSuccess && keyboard == GrabSuccess) return true;
            // Never keeps half a grab between tries, or the pointer would stay captured for a menu
            // that may not open.
            if (pointer == GrabSuccess) XUngrabPointer(display, CurrentTime);
            // 50 tries with 10 ms between them: about half a second before the menu is given up.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    void Close(Display* display) {
        if (display != nullptr) {
            // Also reached when the grab failed; ungrabbing what this client does not hold has no
            // effect in X.
            XUngrabPointer(display, CurrentTime);
            XUngrabKeyboard(display, CurrentTime);
        }
        while (!levels_.empty()) CloseDeepest();
        // The menu is gone and input is free again before the caller goes on.
        if (display != nullptr) XSync(display, False);
    }

    void CloseDeepest() {
        // Removing or adding a level invalidates references into levels_, so callers fetch their
        // Level only after closing deeper ones and do not use it after OpenLevel.
        DestroyWindow(levels_.back().window);
        levels_.pop_back();
    }

    // Pushes a new deepest level, placed at x, y or, when besideItem (screen coordinates) is
    // given, next to that item. On false nothing was pushed; OpenSubmenu passes no result on, so
    // its callers compare the size of levels_.
    bool OpenLevel(const Menu& menu, int x, int y, const Rect* besideItem) {
        Level level;
        level.menu = &menu;
        int width = kMinWidth, height = 2 * (kBorder + kPadding);
        for (const MenuItem& item : menu.Items()) {
            int textWidth = 0;
            // Measured in bold for every item, since the default item is drawn in bold and the
            // width has to hold it too.
            bold_->MeasureText(Label(item.text), &textWidth, nullptr);
            width = std::max(width, kTextLeft + textWidth + kTextRight);
            height += item.kind == MenuItem::Kind::Separator ? kSeparatorHeight : kItemHeight;
        }
        int top = kBorder + kPadding;
        for (const MenuItem& item : menu.Items()) {
            const int itemHeight =
                item.kind == MenuItem::Kind::Separator ? kSeparatorHeight : kItemHeight;
            level.items.push_back({kBorder, top, width - kBorder, top + itemHeight});
            top += itemHeight;
        }
        const ScreenSize screen = PrimaryScreenSize();
        level.contentHeight = height;
        width = std::min(width, std::max(kMinWidth, screen.width));
        // The lower limit leaves room for one whole item however small the reported screen is, so
        // ScrollTo can always show an item entirely.
        height = std::min(height, std::max(2 * (kBorder + kPadding) + kItemHeight, screen.height));
        if (besideItem != nullptr) {
            // Submenus open to the right of their item, or to the left when there is no room.
            x = besideItem->right - 2;
            // The first item of a level lies kBorder + kPadding below its top, so this puts it
            // level with the parent item.
            y = besideItem->top - kBorder - kPadding;
            // On a screen 1920 wide, an item from 1600 to 1800 and a submenu 200 wide: 1798 + 200
            // passes the edge, so x becomes 1600 - 200 + 2 = 1402. Both sides overlap the item by
            // 2 pixels.
            if (x + width > screen.width) x = besideItem->left - width + 2;
        }
        // The inner max keeps the upper limit from going below 0 when the menu is wider than the
        // screen; std::clamp needs ordered limits.
        x = std::clamp(x, 0, std::max(0, screen.width - width));
        y = std::clamp(y, 0, std::max(0, screen.height - height));
        level.rect = {x, y, x + width, y + height};
        WindowCreateParams params{kMenuClass, "", WindowKind::Popup};
        params.topmost = true;
        params.x = x, params.y = y, params.width = width, params.height = height;
        level.window = CreateWindow(params);
        if (level.window == nullptr) return false;
        levels_.push_back(std::move(level));
        Draw(levels_.back());
        ShowWindow(levels_.back().window, true);
        return true;
    }

    void Draw(const Level& level) {
        const int width = level.rect.Width(), height = level.rect.Height();
        auto surface = Surface::Create(width, height);
        if (surface == nullptr) {
            platform::Log("Popup menu not drawn: no picture of " + std::to_string(width) + "x" +
                          std::to_string(height));
            return;
        }
        // The whole area is filled with the frame colour, then the inside is painted over, which
        // leaves a border of kBorder pixels.
        surface->FillRect(0, 0, width, height, kFrame);
        surface->FillRect(kBorder, kBorder, width - 2 * kBorder, height - 2 * kBorder, kBackground);
        const auto& items = level.menu->Items();
        for (size_t i = 0; i < items.size(); ++i) {
            const MenuItem& item = items[i];
            Rect r = level.items[i];
            r.top -= level.scroll, r.bottom -= level.scroll;
            // Items scrolled wholly out of the window are skipped.
            if (r.bottom <= 0 || r.top >= height) continue;
            if (item.kind == MenuItem::Kind::Separator) {
                surface->FillRect(r.left + 8, r.top + r.Height() / 2, r.Width() - 16, 1,
                                  kSeparator);
                continue;
            }
            if (static_cast<int>(i) == level.selected) {
                surface->FillRect(r.left + 3, r.top + 1, r.Width() - 6, r.Height() - 2, kHighlight);
            }
            const std::uint32_t colour = item.grayed ? kGreyText : kText;
            const bool isDefault = static_cast<int>(i) == level.menu->DefaultPosition();
            const Font& font = isDefault ? *bold_ : *font_;
            int textHeight = 0;
            // A fixed sample with an ascender and a descender gives every label the same height,
            // so the texts line up whatever letters they hold.
            font.MeasureText("Ag", nullptr, &textHeight);
            surface->DrawText(font, Label(item.text), r.left + kTextLeft,
                              r.top + (r.Height() - textHeight) / 2, colour);
            cairo_t* cr = cairo_create(surface->CairoSurface());
            // Red is the low byte of the colour, while cairo wants red, green, blue from 0 to 1.
            cairo_set_source_rgb(cr, (colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                                 ((colour >> 16) & 0xFF) / 255.0);
            const double midY = r.top + r.Height() / 2.0;
            if (item.checked) {
                cairo_set_line_width(cr, 2);
                cairo_move_to(cr, r.left + 10, midY);
                cairo_line_to(cr, r.left + 14, midY + 4);
                cairo_line_to(cr, r.left + 21, midY - 5);
                cairo_stroke(cr);
            }
            if (item.kind == MenuItem::Kind::Submenu) {
                const double tipX = r.right - 12;
                cairo_move_to(cr, tipX - 5, midY - 5);
                cairo_line_to(cr, tipX, midY);
                cairo_line_to(cr, tipX - 5, midY + 5);
                cairo_close_path(cr);
                cairo_fill(cr);
            }
            cairo_destroy(cr);
            // Cairo may hold drawing back; it has to be in the pixels before they are drawn on or
            // presented directly.
            cairo_surface_flush(surface->CairoSurface());
        }
        PresentPixels(level.window, surface->Pixels(), width, height, surface->Stride());
    }

    // The level and item under the screen point; level -1 when outside every menu.
    std::pair<int, int> HitTest(int x, int y) const {
        // Deepest first, because a submenu lies over part of its parent and is what the user sees
        // there.
        for (int l = static_cast<int>(levels_.size()) - 1; l >= 0; --l) {
            const Level& level = levels_[l];
            if (x < level.rect.left || y < level.rect.top || x >= level.rect.right ||
                y >= level.rect.bottom) {
                continue;
            }
            // Items are stored unscrolled, so the scroll is added back: with the window top at 100
            // and scroll 44, y 110 looks up 54.
            const int cx = x - level.rect.left, cy = y - level.rect.top + level.scroll;
            for (size_t i = 0; i < level.items.size(); ++i) {
                const Rect& r = level.items[i];
                if (cx >= r.left && cx < r.right && cy >= r.top && cy < r.bottom)
                    return {l, static_cast<int>(i)};
            }
            // Inside the menu but on its border or padding: no item, yet not a click outside.
            return {l, -1};
        }
        return {-1, -1};
    }

    void Select(int levelIndex, int item) {
        while (static_cast<int>(levels_.size()) > levelIndex + 1) CloseDeepest();
        // Taken after the deeper levels are closed; levelIndex is now the deepest level.
        Level& level = levels_[levelIndex];
        const int scroll = level.scroll;
        if (item >= 0) level.ScrollTo(item);
        if (level.selected != item || level.scroll != scroll) {
            level.selected = item;
            Draw(level);
        }
    }

    void Scroll(int levelIndex, int pixels) {
        while (static_cast<int>(levels_.size()) > levelIndex + 1) CloseDeepest();
        // Submenus were closed above because they were placed beside an item that is about to
        // move. The selection stays, even if it scrolls out of view.
        Level& level = levels_[levelIndex];
        const int scroll = level.scroll;
        level.ScrollBy(pixels);
        if (level.scroll != scroll) Draw(level);
    }

    void OpenSubmenu(int levelIndex) {
        Level& level = levels_[levelIndex];
        if (level.selected < 0) return;
        const MenuItem& item = level.menu->Items()[level.selected];
        if (item.kind != MenuItem::Kind::Submenu || !item.submenu || item.grayed) return;
        if (static_cast<int>(levels_.size()) > levelIndex + 1) return;  // already open
        // A copy in screen coordinates, not a reference, since OpenLevel may reallocate levels_.
        // An item at 70 in a window at 100 scrolled by 20 lies at 150.
        Rect beside = level.items[level.selected];
        beside.left += level.rect.left, beside.right += level.rect.left;
        beside.top += level.rect.top - level.scroll, beside.bottom += level.rect.top - level.scroll;
        OpenLevel(*item.submenu, 0, 0, &beside);
    }

    // Chooses the selected item of the level: a command ends tracking, a submenu opens.
    void Activate(int levelIndex) {
        Level& level = levels_[levelIndex];
        if (level.selected < 0) return;
        const MenuItem& item = level.menu->Items()[level.selected];
        if (item.kind == MenuItem::Kind::Submenu) {
            OpenSubmenu(levelIndex);
            if (static_cast<int>(levels_.size()) > levelIndex + 1)
                MoveSelection(levelIndex + 1, +1);
        } else if (item.kind == MenuItem::Kind::String && !item.grayed) {
            // An id of 0 cannot be told from a cancelled menu by the caller.
            chosen_ = item.id;
            done_ = true;
        }
    }

    void MoveSelection(int levelIndex, int step) {
        Level& level = levels_[levelIndex];
        const int count = static_cast<int>(level.items.size());
        int index = level.selected;
        for (int tries = 0; tries < count; ++tries) {
            // Wraps at both ends: with 5 items, 4 + 1 goes to 0 and 0 - 1 to 4. With nothing
            // selected, down starts at the first item and up at the last. At most count steps, so
            // a menu of separators only, or an empty one, changes nothing.
            index = index < 0 ? (step > 0 ? 0 : count - 1) : (index + step + count) % count;
            if (Selectable(level.menu->Items()[index])) {
                Select(levelIndex, index);
                return;
            }
        }
    }

    bool OwnsWindow(::Window window) const {
        if (window == grabWindow_) return true;  // grabbed input is reported to it
        for (const Level& level : levels_) {
            if (NativeWindow(level.window) == window) return true;
        }
        return false;
    }

    bool OnEvent(XEvent& event) {
        // False hands the event on to the window layer, as do the types not handled below, such as
        // exposure of the menu windows.
        if (!OwnsWindow(event.xany.window)) return false;
        switch (event.type) {
            case MotionNotify: {
                auto [level, item] = HitTest(event.xmotion.x_root, event.xmotion.y_root);
                // Over a separator, the border or outside, the selection and any open submenu stay
                // as they are.
                if (level >= 0 && item >= 0 && Selectable(levels_[level].menu->Items()[item])) {
                    Select(level, item);
                    OpenSubmenu(level);
                }
                return true;
            }
            case ButtonPress: {
                // X reports the wheel as presses of buttons 4 (up) and 5 (down). Their releases
                // are dropped below, or each notch would also choose an item.
                const int wheel = event.xbutton.button == Button4   ? -1
                                  : event.xbutton.button == Button5 ? 1
                                                                    : 0;
                if (wheel != 0) {
                    const int level = HitTest(event.xbutton.x_root, event.xbutton.y_root).first;
                    if (level >= 0) Scroll(level, wheel * kWheelStepItems * kItemHeight);
                    return true;
                }
                if (HitTest(event.xbutton.x_root, event.xbutton.y_root).first < 0) {
                    done_ = true;  // a click outside cancels
                }
                return true;
            }
            case ButtonRelease: {
                // Items are chosen on release, so pressing, dragging and letting go works as well
                // as clicking. A release outside does not cancel; only a press does.
                if (event.xbutton.button == Button3 && !(flags_ & TPM_RIGHTBUTTON)) return true;
                if (event.xbutton.button > Button3) return true;
                auto [level, item] = HitTest(event.xbutton.x_root, event.xbutton.y_root);
                if (level >= 0 && item >= 0 && Selectable(levels_[level].menu->Items()[item])) {
                    Select(level, item);
                    Activate(level);
                }
                return true;
            }
            case KeyPress: {
                // Index 0 is the keysym without modifiers, so Shift or Num Lock does not change
                // which key is seen.
                const KeySym key = XLookupKeysym(&event.xkey, 0);
                const int deepest = static_cast<int>(levels_.size()) - 1;
                switch (key) {
                    case XK_Down:
                    case XK_KP_Down:
                        MoveSelection(deepest, +1);
                        break;
                    case XK_Up:
                    case XK_KP_Up:
                        MoveSelection(deepest, -1);
                        break;
                    case XK_Right:
                    case XK_KP_Right:
                        OpenSubmenu(deepest);
                        if (static_cast<int>(levels_.size()) > deepest + 1)
                            MoveSelection(deepest + 1, +1);
                        break;
                    case XK_Left:
                    case XK_KP_Left:
                        // On the first level Left does nothing, whereas Escape there cancels the
                        // menu.
                        if (deepest > 0) CloseDeepest();
                        break;
                    case XK_Escape:
                        if (deepest > 0)
                            CloseDeepest();
                        else
                            done_ = true;
                        break;
                    case XK_Return:
                    case XK_KP_Enter:
                    case XK_space:
                        Activate(deepest);
                        break;
                    default:
                        break;
                }
                return true;
            }
            default:
                return false;
        }
    }

    unsigned flags_;
    std::unique_ptr<Font> font_, bold_;
    std::vector<Level> levels_;
    ::Window grabWindow_ = 0;
    bool done_ = false;
    unsigned chosen_ = 0;
};

}  // namespace

unsigned TrackPopupMenu(const Menu& menu, unsigned flags, int x, int y, WindowHandle owner) {
    static std::once_flag classOnce;
    // Once for the process, since menus may be opened from several threads.
    std::call_once(classOnce, [] { RegisterWindowClass({kMenuClass, nullptr, false}); });
    if (menu.Items().empty() || ThreadDisplay() == nullptr) return 0;
    Tracker tracker(flags);
    const unsigned chosen = tracker.Run(menu, x, y);
    if (chosen != 0 && owner != nullptr && !(flags & TPM_RETURNCMD)) {
        // Posted after Run has closed the menu and released the grabs. Only the low 16 bits of the
        // id fit in wParam: 0x12345 would arrive as 0x2345, while the return value keeps it whole.
        PostMessage(owner, WM_COMMAND, MakeWParam(chosen, 0), 0);
    }
    return chosen;
}

}  // namespace platform
