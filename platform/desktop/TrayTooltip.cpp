/*
 * Shows a fixed text in a small bordered window near the pointer. The constructor measures the
 * text and creates the window unmapped at that size; Show places, maps and paints it, Hide unmaps
 * it, and Paint redraws it whole, also when the icon's thread reports an exposure. The connection
 * is borrowed and must stay open until the destructor has run.
 */
#include "platform/desktop/TrayTooltip.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>
#include <pango/pangocairo.h>

#include <algorithm>

namespace platform {

namespace {
constexpr int kPadding = 4;
constexpr int kPointerGap = 16;
}  // namespace

TrayTooltip::TrayTooltip(Display* display, const std::string& text)
    : display_(display), text_(text) {
    int screen = DefaultScreen(display);
    // Measure the text once; the window is made at that size.
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    // Pango needs a cairo context to lay out text, so a 1 x 1 surface serves for measuring.
    cairo_t* cr = cairo_create(scratch);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("Sans 9");
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, text_.c_str(), -1);
    int textWidth = 0, textHeight = 0;
    pango_layout_get_pixel_size(layout, &textWidth, &textHeight);
    pango_font_description_free(font);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(scratch);
    // A text of 100 x 15 pixels gives a window of 108 x 23, without its border.
    width_ = textWidth + 2 * kPadding;
    height_ = textHeight + 2 * kPadding;

    XSetWindowAttributes attributes{};
    // Keeps the window manager from placing or decorating the window, so the position chosen in
    // Show holds.
    attributes.override_redirect = True;
    attributes.background_pixel = 0xFFFFE1;
    attributes.border_pixel = BlackPixel(display, screen);
    attributes.event_mask = ExposureMask;
    window_ =
        XCreateWindow(display, RootWindow(display, screen), 0, 0, unsigned(width_),
                      unsigned(height_), 1, CopyFromParent, InputOutput, CopyFromParent,
                      CWOverrideRedirect | CWBackPixel | CWBorderPixel | CWEventMask, &attributes);
    XClassHint classHint{const_cast<char*>("tooltip"), const_cast<char*>("TrayTooltip")};
    XSetClassHint(display, window_, &classHint);
    XStoreName(display, window_, text_.c_str());
    Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    Atom tooltipType = XInternAtom(display, "_NET_WM_WINDOW_TYPE_TOOLTIP", False);
    XChangeProperty(display, window_, type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&tooltipType), 1);
}

TrayTooltip::~TrayTooltip() { XDestroyWindow(display_, window_); }

void TrayTooltip::Show(int rootX, int rootY) {
    int screen = DefaultScreen(display_);
    int screenWidth = DisplayWidth(display_, screen);
    int screenHeight = DisplayHeight(display_, screen);
    // The 2 is the border, one pixel on each side. On a 1920 pixel screen, a width of 108 and a
    // pointer at 1900 give 1846, limited to 1810. The inner max keeps the upper bound from
    // dropping below 0, which std::clamp does not allow.
    int x = std::clamp(rootX - width_ / 2, 0, std::max(0, screenWidth - width_ - 2));
    // Below the pointer, or above it when the tray sits at the bottom.
    int y = rootY + kPointerGap;
    // With a screen height of 1080, a tooltip height of 23 and the pointer at 1070, 1086 + 25 is
    // too low, so y becomes 1029.
    if (y + height_ + 2 > screenHeight) y = std::max(0, rootY - kPointerGap - height_ - 2);
    XMoveWindow(display_, window_, x, y);
    XMapRaised(display_, window_);
    shown_ = true;
    Paint();
}

void TrayTooltip::Hide() {
    if (!shown_) return;
    XUnmapWindow(display_, window_);
    XFlush(display_);
    shown_ = false;
}

void TrayTooltip::Paint() {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window_, &attributes)) return;
    cairo_surface_t* surface =
        cairo_xlib_surface_create(display_, window_, attributes.visual, width_, height_);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1.0, 1.0, 0xE1 / 255.0);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    // Must be the font used for measuring in the constructor, or the text would no longer match
    // the window's size.
    PangoFontDescription* font = pango_font_description_from_string("Sans 9");
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, text_.c_str(), -1);
    cairo_move_to(cr, kPadding, kPadding);
    pango_cairo_show_layout(cr, layout);
    pango_font_description_free(font);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    XFlush(display_);
}

}  // namespace platform
