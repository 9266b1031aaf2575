/*
 * Keeps an icon window docked in the system tray and serves it from a thread of its own. Create
 * opens the connection, makes the window, asks a present tray to dock it and starts the thread;
 * Run then passes each X event to Handle, which docks again, redraws, times the tooltip or calls
 * the mouse handler. The tray is found as the owner of a selection, and its end is noticed when
 * that owner window is destroyed. State holds all of this, and the destructor must stop and join
 * the thread before it frees anything there.
 */
#include "platform/desktop/TrayIcon.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>
#include <cairo.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <thread>

#include "platform/desktop/TrayTooltip.h"
#include "platform/desktop/XErrorTrap.h"

namespace platform {

namespace {

constexpr long kSystemTrayRequestDock = 0;
constexpr long kXEmbedEmbeddedNotify = 0;
constexpr long kXEmbedMapped = 1;
constexpr unsigned long kDoubleClickTimeMs = 500;
constexpr int kDoubleClickDistance = 4;
constexpr int kInitialSize = 22;
constexpr int kTooltipDelayMs = 700;

// The image drawn at `wanted` pixels: the next larger one, else the largest.
const TrayIconImage* ImageForSize(const std::vector<TrayIconImage>& images, int wanted) {
    const TrayIconImage* best = nullptr;
    for (const TrayIconImage& image : images) {
        // An image with fewer than size x size pixels is passed over, because MakeSurface indexes
        // that many without checking. When no image is usable the result is null.
        if (image.size <= 0 || image.pixels.size() < size_t(image.size) * size_t(image.size)) {
            continue;
        }
        bool fits = image.size >= wanted;
        // With sizes 16, 32 and 48 and 22 wanted, 16 is taken first, 32 replaces it because it is
        // large enough, and 48 loses to the smaller 32. With 64 wanted nothing fits, and the
        // choice climbs to 48.
        if (best == nullptr || (fits && (best->size < wanted || image.size < best->size)) ||
            (!fits && best->size < wanted && image.size > best->size)) {
            best = &image;
        }
    }
    return best;
}

// Cairo wants premultiplied alpha.
cairo_surface_t* MakeSurface(const TrayIconImage& image) {
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.size, image.size);
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < image.size; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (int x = 0; x < image.size; ++x) {
            std::uint32_t argb = image.pixels[size_t(y) * size_t(image.size) + size_t(x)];
            std::uint32_t a = argb >> 24;
            // Adding 127 rounds to the nearest value: c = 200 with a = 200 gives 40127 / 255 =
            // 157, where plain division would give 156.
            auto premultiply = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            row[x] = (a << 24) | (premultiply((argb >> 16) & 0xFF) << 16) |
                     (premultiply((argb >> 8) & 0xFF) << 8) | premultiply(argb & 0xFF);
        }
    }
    // Cairo has to be told that the pixels were written behind its back before it uses the surface
    // again.
    cairo_surface_mark_dirty(surface);
    return surface;
}

}  // namespace

// Once the thread runs, it alone uses the connection and the plain fields, until the destructor
// has joined it. Other threads read only the atomics and the icon's window id, which stays the
// same after Create.
struct TrayIcon::State {
    Display* display = nullptr;
    Window root = None;
    Window icon = None;
    Window manager = None;
    Atom selectionAtom = None;
    Atom managerAtom = None;
    Atom opcodeAtom = None;
    Atom xembedAtom = None;
    Atom xembedInfoAtom = None;
    std::vector<TrayIconImage> images;
    TrayIconPainter painter;
    std::map<int, TrayIconImage> painted;  // by size
    std::string tooltipText;
    TrayMouseHandler handler;
    std::unique_ptr<TrayTooltip> tooltip;

    std::atomic<bool> docked{false};
    std::atomic<bool> trayPresent{false};
    // An eventfd that ends the poll in Run when the destructor writes to it; without it the thread
    // could sleep on with no X event to wake it.
    int wakeFd = -1;
    std::atomic<bool> stopping{false};
    std::thread thread;

    int width = kInitialSize;
    int height = kInitialSize;
    // 0 means that there was no press yet.
    Time lastPressTime = 0;
    int lastPressX = 0;
    int lastPressY = 0;
    bool lastPressWasDouble = false;
    bool pointerInside = false;
    int tooltipWaitMs = -1;  // time left before the tooltip shows, -1 when none is due

    void LookForTray();
    void LoseTray();
    void Draw();
    void Handle(XEvent& event);
    void Run();
};

void TrayIcon::State::LookForTray() {
    // Under a server grab, so that the owner cannot go away between the look-up and the
    // request to hear about its destruction.
    XGrabServer(display);
    Window owner = XGetSelectionOwner(display, selectionAtom);
    if (owner != None) XSelectInput(display, owner, StructureNotifyMask);
    XUngrabServer(display);
    XFlush(display);
    // Remembered so that Handle can tell the destruction of this window from that of others.
    manager = owner;
    trayPresent = owner != None;
    // Nothing to ask for now; the MANAGER message of the next tray leads back here.
    if (owner == None) return;

    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = owner;
    request.xclient.message_type = opcodeAtom;
    request.xclient.format = 32;
    request.xclient.data.l[0] = CurrentTime;
    request.xclient.data.l[1] = kSystemTrayRequestDock;
    request.xclient.data.l[2] = long(icon);
    // With an empty event mask the X server delivers the event to the client that created the
    // owner window, which is the tray. This only asks: docked is set later, when Handle sees the
    // embedding.
    XSendEvent(display, owner, False, NoEventMask, &request);
    XFlush(display);
}

void TrayIcon::State::LoseTray() {
    manager = None;
    trayPresent = false;
    docked = false;
    if (tooltip) tooltip->Hide();
    // The server hands a docked window back to the root window (and maps it) when the
    // tray ends: keep it off the desktop until the next tray takes it.
    XUnmapWindow(display, icon);
    XFlush(display);
}

// Draws a centred square as large as the shorter side allows. In a 24 x 22 window the size is 22
// and the picture starts at (1, 0); a 32 pixel image is scaled by 22 / 32 = 0.6875.
void TrayIcon::State::Draw() {
    int size = std::min(width, height);
    const TrayIconImage* image = nullptr;
    if (painter && size > 0) {
        // The painter runs once per size, and its result is kept even when it has the wrong size
        // or pixel count. Such a size then falls back to the supplied images at every draw,
        // without asking the painter again.
        auto [at, added] = painted.try_emplace(size);
        if (added) at->second = painter(size);
        if (at->second.size == size &&
            at->second.pixels.size() == std::size_t(size) * std::size_t(size))
            image = &at->second;
    }
    if (image == nullptr) image = ImageForSize(images, size);
    // Clearing restores the window's background, so that transparent parts do not show the
    // previous picture. It comes before the return below, so the old picture goes even when there
    // is no new one.
    XClearWindow(display, icon);
    if (image == nullptr || size <= 0) return;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, icon, &attributes)) return;
    cairo_surface_t* target =
        cairo_xlib_surface_create(display, icon, attributes.visual, width, height);
    cairo_surface_t* picture = MakeSurface(*image);
    cairo_t* cr = cairo_create(target);
    cairo_translate(cr, (width - size) / 2.0, (height - size) / 2.0);
    cairo_scale(cr, double(size) / image->size, double(size) / image->size);
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(picture);
    cairo_surface_flush(target);
    cairo_surface_destroy(target);
    XFlush(display);
}

void TrayIcon::State::Handle(XEvent& event) {
    switch (event.type) {
        case ClientMessage:
            // Managers of other selections announce themselves with the same message, so the
            // selection named in l[1] must be the tray's.
            if (event.xclient.message_type == managerAtom &&
                Atom(event.xclient.data.l[1]) == selectionAtom) {
                LookForTray();  // a tray started (or restarted): dock into it
            } else if (event.xclient.message_type == xembedAtom &&
                       event.xclient.data.l[1] == kXEmbedEmbeddedNotify) {
                docked = true;
            }
            break;
        case DestroyNotify:
            if (event.xdestroywindow.window == manager) {
                // LoseTray has to come first: it resets manager and trayPresent, and would wipe
                // out what LookForTray finds.
                LoseTray();
                LookForTray();  // another tray may already own the selection
            }
            break;
        case ReparentNotify:
            if (event.xreparent.window != icon) break;
            if (event.xreparent.parent == root) {
                docked = false;
                XUnmapWindow(display, icon);
            } else {
                // Leaving the root window counts as docked by itself, so a tray that sends no
                // XEmbed notice is recognised too.
                docked = true;
                // Show the tray's own background behind the icon when the depths allow it.
                XWindowAttributes parent;
                XWindowAttributes own;
                if (XGetWindowAttributes(display, event.xreparent.parent, &parent) &&
                    XGetWindowAttributes(display, icon, &own) && parent.depth == own.depth) {
                    // X refuses a ParentRelative background with an error when the two depths
                    // differ, hence the comparison above.
                    XSetWindowBackgroundPixmap(display, icon, ParentRelative);
                }
            }
            break;
        case ConfigureNotify:
            // A mere move needs no redraw. The new size is stored first because Draw works from
            // width and height.
            if (event.xconfigure.window == icon &&
                (event.xconfigure.width != width || event.xconfigure.height != height)) {
                width = event.xconfigure.width;
                height = event.xconfigure.height;
                Draw();
            }
            break;
        case Expose:
            // A count above zero means that more Expose events follow; the last one redraws the
            // whole window.
            if (event.xexpose.count != 0) break;
            if (event.xexpose.window == icon) {
                Draw();
            } else if (tooltip && event.xexpose.window == tooltip->window()) {
                tooltip->Paint();
            }
            break;
        case EnterNotify:
            pointerInside = true;
            // Only starts the countdown; Run counts it down and shows the tooltip.
            tooltipWaitMs = kTooltipDelayMs;
            break;
        case LeaveNotify:
            pointerInside = false;
            tooltipWaitMs = -1;
            if (tooltip) tooltip->Hide();
            break;
        case ButtonPress:
        case ButtonRelease: {
            // A click also cancels a tooltip that is still due. The next one becomes due only when
            // the pointer enters again.
            tooltipWaitMs = -1;
            if (tooltip) tooltip->Hide();
            const XButtonEvent& button = event.xbutton;
            bool press = event.type == ButtonPress;
            if (button.button == Button1) {
                TrayMouseEvent what =
                    press ? TrayMouseEvent::LeftButtonDown : TrayMouseEvent::LeftButtonUp;
                if (press) {
                    // A press that completed a double click cannot begin another. Presses on one
                    // spot at 1000, 1300, 1500 and 1700 ms are reported as down, double click,
                    // down, double click.
                    bool isDouble = !lastPressWasDouble && lastPressTime != 0 &&
                                    button.time - lastPressTime <= kDoubleClickTimeMs &&
                                    std::abs(button.x_root - lastPressX) <= kDoubleClickDistance &&
                                    std::abs(button.y_root - lastPressY) <= kDoubleClickDistance;
                    if (isDouble) what = TrayMouseEvent::LeftButtonDoubleClick;
                    lastPressWasDouble = isDouble;
                    lastPressTime = button.time;
                    lastPressX = button.x_root;
                    lastPressY = button.y_root;
                }
                // Runs on the icon's thread, so events wait until the handler returns. The handler
                // must not be empty, and must not destroy the TrayIcon, whose destructor joins
                // this very thread.
                handler(what, button.x_root, button.y_root);
            } else if (button.button == Button3) {
                handler(press ? TrayMouseEvent::RightButtonDown : TrayMouseEvent::RightButtonUp,
                        button.x_root, button.y_root);
            }
            break;
        }
        default:
            break;
    }
}

void TrayIcon::State::Run() {
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wakeFd, POLLIN, 0}};
    while (!stopping) {
        // The queue is emptied before each poll, because Xlib may already have read events from
        // the socket, and poll would not report those. XPending also sends off buffered requests.
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            Handle(event);
        }
        constexpr int kTick = 50;
        // Without a tooltip due the thread sleeps until an event or the wake-up arrives.
        int timeout = tooltipWaitMs >= 0 ? kTick : -1;
        int ready = poll(fds, 2, timeout);
        // Only polls that time out are counted, so 700 ms take 14 quiet ticks of 50 ms, and a tick
        // cut short by an event takes nothing off.
        if (ready == 0 && tooltipWaitMs >= 0) {
            tooltipWaitMs -= kTick;
            if (tooltipWaitMs <= 0) {
                tooltipWaitMs = -1;
                if (pointerInside && docked && tooltip) {
                    Window pointerRoot, child;
                    int rootX = 0, rootY = 0, winX, winY;
                    unsigned mask;
                    XQueryPointer(display, icon, &pointerRoot, &child, &rootX, &rootY, &winX, &winY,
                                  &mask);
                    tooltip->Show(rootX, rootY);
                }
            }
        }
    }
}

std::unique_ptr<TrayIcon> TrayIcon::Create(const std::string& displayName,
                                           std::vector<TrayIconImage> images,
                                           const std::string& tooltip, TrayMouseHandler handler,
                                           TrayIconPainter painter) {
    auto state = std::make_unique<State>();
    state->display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (state->display == nullptr) return nullptr;
    // Installed before any request names a tray's window: that window belongs to another client
    // and can vanish at any moment, which makes the request fail with an X error.
    InstallXErrorTrap(state->display);
    Display* display = state->display;
    int screen = DefaultScreen(display);
    state->root = RootWindow(display, screen);
    state->images = std::move(images);
    state->painter = std::move(painter);
    state->tooltipText = tooltip;
    state->handler = std::move(handler);

    std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
    state->selectionAtom = XInternAtom(display, selection.c_str(), False);
    state->managerAtom = XInternAtom(display, "MANAGER", False);
    state->opcodeAtom = XInternAtom(display, "_NET_SYSTEM_TRAY_OPCODE", False);
    state->xembedAtom = XInternAtom(display, "_XEMBED", False);
    state->xembedInfoAtom = XInternAtom(display, "_XEMBED_INFO", False);

    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(display, screen);
    attributes.event_mask = ExposureMask | StructureNotifyMask | ButtonPressMask |
                            ButtonReleaseMask | EnterWindowMask | LeaveWindowMask;
    state->icon =
        XCreateWindow(display, state->root, 0, 0, kInitialSize, kInitialSize, 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
    long info[2] = {0, kXEmbedMapped};  // protocol version 0; map me once embedded
    XChangeProperty(display, state->icon, state->xembedInfoAtom, state->xembedInfoAtom, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(info), 2);
    // Trays size an embedded window from its size hints.
    XSizeHints sizeHints{};
    sizeHints.flags = PMinSize | PBaseSize;
    sizeHints.min_width = sizeHints.min_height = kInitialSize;
    sizeHints.base_width = sizeHints.base_height = kInitialSize;
    XSetWMNormalHints(display, state->icon, &sizeHints);
    XClassHint classHint{const_cast<char*>("TrayIconClass"), const_cast<char*>("TrayIconClass")};
    XSetClassHint(display, state->icon, &classHint);
    XStoreName(display, state->icon, tooltip.c_str());
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    XChangeProperty(display, state->icon, XInternAtom(display, "_NET_WM_NAME", False), utf8, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(tooltip.data()),
                    int(tooltip.size()));
    // A tray announces itself to every client with MANAGER on the root window.
    XSelectInput(display, state->root, StructureNotifyMask);
    // An empty text leaves the pointer null, which is why each use of tooltip tests it.
    if (!tooltip.empty()) state->tooltip = std::make_unique<TrayTooltip>(display, tooltip);
    XFlush(display);

    // The first look is made here, so that TrayPresent() is right as soon as Create returns;
    // the thread then hears of every tray that starts or ends.
    state->LookForTray();
    state->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    State* raw = state.get();
    // Started last, since Run uses the fields set above. The raw pointer stays valid because the
    // TrayIcon owns the state and joins the thread before releasing it.
    state->thread = std::thread([raw] { raw->Run(); });
    return std::unique_ptr<TrayIcon>(new TrayIcon(std::move(state)));
}

TrayIcon::TrayIcon(std::unique_ptr<State> state) : state_(std::move(state)) {}

TrayIcon::~TrayIcon() {
    // Set before the write, so that the woken thread finds it when it tests the loop condition.
    state_->stopping = true;
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t written = write(state_->wakeFd, &one, sizeof one);
    state_->thread.join();
    // The tooltip destroys its window through this connection, so it has to go before the display
    // is closed.
    state_->tooltip.reset();
    XDestroyWindow(state_->display, state_->icon);
    // Waits until the server has handled the requests so far, so that their errors arrive while
    // the trap is still in place.
    XSync(state_->display, False);
    RemoveXErrorTrap(state_->display);
    XCloseDisplay(state_->display);
    close(state_->wakeFd);
}

bool TrayIcon::Docked() const { return state_->docked; }
bool TrayIcon::TrayPresent() const { return state_->trayPresent; }
unsigned long TrayIcon::NativeWindow() const { return state_->icon; }

}  // namespace platform
