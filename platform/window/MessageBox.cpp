/*
 * Shows a modal box with an OK button over an X connection of its own, drawn with cairo and pango.
 * Measure fixes the geometry once, Render paints a picture from it, and Show makes that picture
 * the window's background. The loop in MessageBox then alternates between the box's own events and
 * the calling thread's messages until a key, the button, the close request or the end of modal
 * loops finishes it. Measuring and drawing share TextLayout and one Layout, which keeps the text
 * inside the space reserved for it.
 */
#include "platform/window/MessageBox.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo.h>
#include <pango/pangocairo.h>
#include <poll.h>

#include <algorithm>
#include <cmath>

#include "platform/graphics/Font.h"
#include "platform/graphics/Surface.h"
#include "platform/system/LogSink.h"
#include "platform/window/MessageLoop.h"
#include "platform/window/NativeX11.h"
#include "platform/window/WindowInternals.h"

namespace platform {

namespace {

constexpr int kMargin = 20;
constexpr int kIconSize = 32;
constexpr int kWrapWidth = 380;
constexpr int kButtonWidth = 88, kButtonHeight = 30;
constexpr int kFontPixels = 15;
// The longest wait of the box's loop between two looks at its own connection.
constexpr int kServeWaitMs = 100;

enum class Icon { Plain, Error, Warning, Information };

// Only bits 4 to 7 of the style pick the icon. Flags outside them are masked off, and an unlisted
// value gives Plain, which reserves no room for an icon.
Icon IconFromStyle(unsigned style) {
    switch (style & 0xF0) {
        case MB_ICONERROR:
            return Icon::Error;
        case MB_ICONWARNING:
            return Icon::Warning;
        case MB_ICONINFORMATION:
            return Icon::Information;
        default:
            return Icon::Plain;
    }
}

// Positions in pixels from the window's top-left corner. Drawing and the hit test both read
// button, so the area that reacts is the area that is seen.
struct Layout {
    int width = 0, height = 0;
    int textX = 0, textY = kMargin;
    Rect button;
};

// Builds the wrapped text for measuring as well as for drawing, so that the line breaks agree. The
// caller owns the result and releases it with g_object_unref.
PangoLayout* TextLayout(cairo_t* cr, const Font& font, const std::string& text) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    pango_layout_set_font_description(layout, font.Description());
    // Pango takes the width in units of 1/PANGO_SCALE pixel, hence the factor.
    pango_layout_set_width(layout, kWrapWidth * PANGO_SCALE);
    // Breaks between words where possible, but also inside a word too long for a line, such as a
    // long path, which would otherwise run past the wrap width.
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    return layout;
}

// maxHeight: the screen's; a longer text is cut so that the button stays on it.
Layout Measure(const Font& font, const std::string& text, Icon icon, int maxHeight) {
    // Pango needs a cairo context to measure with; nothing is drawn on it, so one pixel is enough.
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(scratch);
    PangoLayout* layout = TextLayout(cr, font, text);
    int textWidth = 0, textHeight = 0;
    pango_layout_get_pixel_size(layout, &textWidth, &textHeight);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(scratch);
    Layout result;
    // With an icon the text starts at 20 + 32 + 16 = 68, without one at 20.
    result.textX = icon == Icon::Plain ? kMargin : kMargin + kIconSize + 16;
    // The content is at least as tall as the icon and at most what the screen leaves. For a screen
    // 1080 high the limit is 1080 - 40 - 30 - 14 = 996, which makes the box exactly 1080 high. The
    // inner max keeps 32 pixels even on a tiny screen.
    const int contentHeight =
        std::min(std::max(textHeight, icon == Icon::Plain ? 0 : kIconSize),
                 std::max(kIconSize, maxHeight - 2 * kMargin - kButtonHeight - 14));
    // A text 100 wide beside an icon needs 68 + 100 + 20 = 188 and is raised to 260.
    result.width = std::max(result.textX + textWidth + kMargin, 260);
    result.height = kMargin + contentHeight + kMargin + kButtonHeight + 14;
    const int buttonLeft = (result.width - kButtonWidth) / 2;
    // The button ends 14 pixels above the lower edge. With a content height of 32 the box is 116
    // high and the button starts at 72.
    const int buttonTop = result.height - 14 - kButtonHeight;
    result.button = {buttonLeft, buttonTop, buttonLeft + kButtonWidth, buttonTop + kButtonHeight};
    if (textHeight < kIconSize && icon != Icon::Plain)
        result.textY = kMargin + (kIconSize - textHeight) / 2;
    return result;
}

// Draws inside the 32-pixel square at (kMargin, kMargin) that Measure keeps free to the left of
// the text; its centre is (36, 36).
void DrawIcon(cairo_t* cr, Icon icon) {
    const double cx = kMargin + kIconSize / 2.0, cy = kMargin + kIconSize / 2.0,
                 r = kIconSize / 2.0;
    switch (icon) {
        case Icon::Error:
            cairo_set_source_rgb(cr, 0.86, 0.16, 0.16);
            cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
            cairo_fill(cr);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_set_line_width(cr, 3.5);
            cairo_move_to(cr, cx - 7, cy - 7);
            cairo_line_to(cr, cx + 7, cy + 7);
            cairo_move_to(cr, cx + 7, cy - 7);
            cairo_line_to(cr, cx - 7, cy + 7);
            cairo_stroke(cr);
            break;
        case Icon::Warning:
            cairo_set_source_rgb(cr, 0.96, 0.76, 0.05);
            cairo_move_to(cr, cx, kMargin);
            cairo_line_to(cr, kMargin + kIconSize, kMargin + kIconSize);
            cairo_line_to(cr, kMargin, kMargin + kIconSize);
            cairo_close_path(cr);
            cairo_fill(cr);
            cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
            cairo_rectangle(cr, cx - 1.5, cy - 6, 3, 11);
            cairo_rectangle(cr, cx - 1.5, cy + 8, 3, 3);
            cairo_fill(cr);
            break;
        case Icon::Information:
            cairo_set_source_rgb(cr, 0.13, 0.42, 0.82);
            cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
            cairo_fill(cr);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_rectangle(cr, cx - 2, cy - 3, 4, 12);
            cairo_rectangle(cr, cx - 2, cy - 10, 4, 4);
            cairo_fill(cr);
            break;
        case Icon::Plain:
            break;
    }
}

// Paints the complete box for one button state, so a press or release needs a new picture. Returns
// null when the surface cannot be created, which Show accepts.
std::unique_ptr<Surface> Render(const Layout& layout, const Font& font, const std::string& text,
                                Icon icon, bool buttonPressed) {
    auto surface = Surface::Create(layout.width, layout.height);
    if (surface == nullptr) return nullptr;
    surface->FillRect(0, 0, layout.width, layout.height, 0xF2F2F2);
    cairo_t* cr = cairo_create(surface->CairoSurface());
    DrawIcon(cr, icon);
    cairo_set_source_rgb(cr, 0.12, 0.12, 0.12);
    PangoLayout* textLayout = TextLayout(cr, font, text);
    // Text that Measure cut short is clipped 10 pixels above the button. The clip must be undone
    // by cairo_restore before the button is drawn, since the button lies outside it.
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, layout.width, layout.button.top - kMargin / 2);
    cairo_clip(cr);
    cairo_move_to(cr, layout.textX, layout.textY);
    pango_cairo_show_layout(cr, textLayout);
    cairo_restore(cr);
    g_object_unref(textLayout);
    const Rect& b = layout.button;
    // The half-pixel offset puts the outline, one pixel wide, on pixel centres; on whole
    // coordinates it would be smeared over two rows.
    cairo_rectangle(cr, b.left + 0.5, b.top + 0.5, b.Width() - 1, b.Height() - 1);
    cairo_set_source_rgb(cr, buttonPressed ? 0.82 : 0.98, buttonPressed ? 0.82 : 0.98,
                         buttonPressed ? 0.82 : 0.98);
    // Keeps the rectangle as the current path, so that the stroke below can outline it.
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.55, 0.55, 0.55);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    PangoLayout* okLayout = pango_cairo_create_layout(cr);
    pango_layout_set_font_description(okLayout, font.Description());
    pango_layout_set_text(okLayout, "OK", -1);
    int okWidth = 0, okHeight = 0;
    pango_layout_get_pixel_size(okLayout, &okWidth, &okHeight);
    cairo_set_source_rgb(cr, 0.12, 0.12, 0.12);
    cairo_move_to(cr, b.left + (b.Width() - okWidth) / 2, b.top + (b.Height() - okHeight) / 2);
    pango_cairo_show_layout(cr, okLayout);
    g_object_unref(okLayout);
    cairo_destroy(cr);
    // Show reads the pixels directly, so drawing that cairo still holds back has to be finished
    // first.
    cairo_surface_flush(surface->CairoSurface());
    return surface;
}

// Without a picture (one the size of the box could not be made) the box stays blank.
void Show(Display* display, ::Window window, const std::unique_ptr<Surface>& picture) {
    if (picture == nullptr) {
        platform::Log("Message box not drawn: no picture of its size");
        return;
    }
    const Surface& surface = *picture;
    const int screen = DefaultScreen(display);
    const int depth = DefaultDepth(display, screen);
    Pixmap pixmap = XCreatePixmap(display, window, surface.Width(), surface.Height(), depth);
    // The image only borrows the surface's pixels; they reach the server with XPutImage.
    XImage* image = XCreateImage(display, DefaultVisual(display, screen), depth, ZPixmap, 0,
                                 const_cast<char*>(reinterpret_cast<const char*>(surface.Pixels())),
                                 surface.Width(), surface.Height(), 32, surface.Stride());
    if (image != nullptr) {
        GC gc = XCreateGC(display, pixmap, 0, nullptr);
        XPutImage(display, pixmap, gc, image, 0, 0, 0, 0, surface.Width(), surface.Height());
        XFreeGC(display, gc);
        // XDestroyImage would free the data as well, but the pixels belong to the surface.
        image->data = nullptr;
        XDestroyImage(image);
    }
    // The server repaints exposed parts from the background by itself, which is why the event loop
    // has no case for Expose. It also keeps the pixmap alive for as long as it is the background,
    // so our own reference can be freed at once.
    XSetWindowBackgroundPixmap(display, window, pixmap);
    XFreePixmap(display, pixmap);
    // A new background alone does not change what is on screen; clearing the window paints it.
    XClearWindow(display, window);
    XFlush(display);
}

// Sets a property that holds a single atom. For format 32 Xlib expects an array of long-sized
// items, which an Atom is, whatever the size of a long.
void SetAtomProperty(Display* display, ::Window window, const char* name, const char* value) {
    Atom atom = XInternAtom(display, value, False);
    XChangeProperty(display, window, XInternAtom(display, name, False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&atom), 1);
}

::Window CreateBoxWindow(Display* display, const Layout& layout, const std::string& caption,
                         WindowHandle owner, unsigned style) {
    const int screen = DefaultScreen(display);
    const int x = (DisplayWidth(display, screen) - layout.width) / 2;
    const int y = (DisplayHeight(display, screen) - layout.height) / 2;
    XSetWindowAttributes attributes{};
    attributes.event_mask =
        ExposureMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask | StructureNotifyMask;
    attributes.background_pixel = WhitePixel(display, screen);
    ::Window window = XCreateWindow(display, RootWindow(display, screen), x, y, layout.width,
                                    layout.height, 0, CopyFromParent, InputOutput, CopyFromParent,
                                    CWEventMask | CWBackPixel, &attributes);
    // WM_NAME serves older window managers; _NET_WM_NAME carries the caption explicitly as UTF-8.
    XStoreName(display, window, caption.c_str());
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(caption.data()),
                    static_cast<int>(caption.size()));
    XClassHint hint{const_cast<char*>("messagebox"), const_cast<char*>("GlimMessageBox")};
    XSetClassHint(display, window, &hint);
    SetAtomProperty(display, window, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG");
    // Written before the window is mapped, because a window manager reads the initial state from
    // this property when the window is first shown.
    if (style & MB_TOPMOST)
        SetAtomProperty(display, window, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE");
    // Announces that the box handles a close request itself. Without it a window manager would
    // typically cut the X connection instead of sending a ClientMessage.
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteWindow, 1);
    XSizeHints* sizeHints = XAllocSizeHints();
    // Equal minimum and maximum sizes ask the window manager not to let the box be resized; the
    // layout is computed only once.
    sizeHints->flags = PPosition | PMinSize | PMaxSize;
    sizeHints->x = x, sizeHints->y = y;
    sizeHints->min_width = sizeHints->max_width = layout.width;
    sizeHints->min_height = sizeHints->max_height = layout.height;
    XSetWMNormalHints(display, window, sizeHints);
    XFree(sizeHints);
    // Ties the box to its owner, so that the window manager can keep it in front. Skipped when
    // there is no native owner window.
    if (XWindowId ownerWindow = NativeWindow(owner))
        XSetTransientForHint(display, window, ownerWindow);
    return window;
}

}  // namespace

// Runs the box from opening to closing. Once it has been shown, each way out gives IDOK, including
// Escape, the close request and a quit of the thread, so the result does not tell them apart.
int MessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
               unsigned style) {
    // A separate connection keeps the box's events out of the thread's own X queue and works when
    // the thread has none.
    Display* display = detail::OpenOwnDisplay();
    if (display == nullptr) {
        platform::Log("Message box not shown (no display): " + caption + ": " + text);
        return 0;
    }
    const Icon icon = IconFromStyle(style);
    auto font = Font::Create("Sans", kFontPixels, kFontWeightNormal);
    const Layout layout =
        Measure(*font, text, icon, DisplayHeight(display, DefaultScreen(display)));
    const ::Window window = CreateBoxWindow(display, layout, caption, owner, style);
    Show(display, window, Render(layout, *font, text, icon, false));
    XMapRaised(display, window);
    XFlush(display);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    // Only a thread that already has a message context is served; for others the loop just waits
    // on the box's connection.
    const bool servesThread = detail::HasCurrentThread();
    bool done = false, pressed = false, mapped = false;
    while (!done) {
        // Setting the flag wakes no poll, so it is noticed here once the current wait is over.
        if (ModalLoopsEnding()) break;
        // Empties the queue before waiting: events Xlib has already read no longer make the socket
        // readable, and a poll would sleep over them.
        while (!done && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            // The left and top edges count, the right and bottom ones do not. In a box 260 wide
            // the button covers x from 86 to 173, which is 88 columns.
            auto onButton = [&](int x, int y) {
                const Rect& b = layout.button;
                return x >= b.left && x < b.right && y >= b.top && y < b.bottom;
            };
            switch (event.type) {
                // X refuses the focus to a window that is not viewable, so this waits for the
                // event instead of following XMapRaised directly.
                case MapNotify:
                    // Without a window manager nobody else gives the box the keyboard.
                    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
                    mapped = true;
                    break;
                case KeyPress: {
                    // Index 0 is the key without modifiers, so Shift or Caps Lock makes no
                    // difference.
                    const KeySym key = XLookupKeysym(&event.xkey, 0);
                    if (key == XK_Return || key == XK_KP_Enter || key == XK_Escape ||
                        key == XK_space) {
                        done = true;
                    }
                    break;
                }
                case ButtonPress:
                    if (event.xbutton.button == Button1 &&
                        onButton(event.xbutton.x, event.xbutton.y)) {
                        pressed = true;
                        Show(display, window, Render(layout, *font, text, icon, true));
                    }
                    break;
                case ButtonRelease:
                    // The server keeps sending pointer events to the box while the button is held,
                    // so the release arrives even from outside the window. Letting go away from OK
                    // takes the press back and redraws the button as released.
                    if (event.xbutton.button == Button1 && pressed) {
                        pressed = false;
                        if (onButton(event.xbutton.x, event.xbutton.y))
                            done = true;
                        else
                            Show(display, window, Render(layout, *font, text, icon, false));
                    }
                    break;
                case ClientMessage:
                    if (static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow) done = true;
                    break;
                default:
                    break;
            }
        }
        // Skips a last wait, which could delay closing by up to kServeWaitMs.
        if (done) break;
        // The calling thread's own windows stay served while the box is open, from the time it
        // has the keyboard (a key pressed as soon as it shows is not lost behind a long frame).
        // A quit closes the box and is left for the thread's own loop.
        if (servesThread && mapped) {
            // The box's connection goes along as an extra descriptor, so a key or click on the box
            // also ends the wait. False means that a quit is pending or modal loops are ending.
            done = !ServeThreadWhileModal(ConnectionNumber(display), kServeWaitMs);
        } else {
            pollfd own = {ConnectionNumber(display), POLLIN, 0};
            poll(&own, 1, kServeWaitMs);
        }
    }
    XDestroyWindow(display, window);
    // Done while the display is still open; the pointer must not be used after XCloseDisplay.
    detail::UnregisterOwnDisplay(display);
    XCloseDisplay(display);
    return IDOK;
}

}  // namespace platform
