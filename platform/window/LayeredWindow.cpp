#include "platform/window/LayeredWindow.h"

#include <X11/extensions/shape.h>

#include <algorithm>
#include <cstring>

#include "platform/window/WindowInternals.h"

namespace platform {

namespace {

using detail::WindowRecord;

// Without a compositor a pixel is either shown or cut away.
constexpr unsigned kShapeThreshold = 128;

// One picture for the window: what the X server shows and which pixels exist and take input.
struct Composed {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;   // in the window visual's 32-bit layout (BGRA in memory)
    std::vector<std::uint8_t> visible;  // per pixel, 1: part of the window's shape and input
    bool allVisible = true;
};

// Composes count pixels of one row into the window layout and the shape row.
void ComposeRow(const WindowRecord& record, const std::uint8_t* in, std::uint8_t* out,
                std::uint8_t* shown, int count) {
    const unsigned alpha = record.layeredAlpha;
    switch (record.layered) {
        case LayeredKind::Opaque:
            for (int x = 0; x < count; ++x, in += 4, out += 4) {
                out[0] = in[0], out[1] = in[1], out[2] = in[2], out[3] = 0xFF;
                shown[x] = 1;
            }
            break;
        case LayeredKind::ColourKey: {
            const std::uint32_t key = record.colourKey;
            const bool keyed = record.hasKeyAttributes;
            for (int x = 0; x < count; ++x, in += 4, out += 4) {
                const std::uint32_t rgb = (in[2] << 16) | (in[1] << 8) | in[0];
                const bool visible = !(keyed && rgb == key) && alpha > 0;
                shown[x] = visible;
                if (!record.argb) {
                    out[0] = in[0], out[1] = in[1], out[2] = in[2], out[3] = 0xFF;
                } else if (visible) {
                    out[0] = static_cast<std::uint8_t>(in[0] * alpha / 255);
                    out[1] = static_cast<std::uint8_t>(in[1] * alpha / 255);
                    out[2] = static_cast<std::uint8_t>(in[2] * alpha / 255);
                    out[3] = static_cast<std::uint8_t>(alpha);
                }
            }
            break;
        }
        case LayeredKind::PerPixel:
            // The source is premultiplied; the constant alpha scales all four bytes.
            for (int x = 0; x < count; ++x, in += 4, out += 4) {
                const unsigned a = in[3] * alpha / 255;
                if (record.argb) {
                    out[0] = static_cast<std::uint8_t>(in[0] * alpha / 255);
                    out[1] = static_cast<std::uint8_t>(in[1] * alpha / 255);
                    out[2] = static_cast<std::uint8_t>(in[2] * alpha / 255);
                    out[3] = static_cast<std::uint8_t>(a);
                    shown[x] = a > 0;
                } else {
                    // Undo the premultiplication: the pixel is shown opaque or not at all.
                    const unsigned source = std::max<unsigned>(in[3], 1);
                    for (int c = 0; c < 3; ++c) {
                        out[c] = static_cast<std::uint8_t>(
                            std::min<unsigned>(in[c] * 255 / source, 255));
                    }
                    out[3] = 0xFF;
                    shown[x] = a >= kShapeThreshold;
                }
            }
            break;
    }
}

Composed Compose(const WindowRecord& record, int width, int height) {
    Composed out;
    out.width = width;
    out.height = height;
    const bool layered = record.layered != LayeredKind::Opaque;
    // Uncovered parts: transparent for layered windows, white for opaque ones.
    out.pixels.assign(static_cast<size_t>(width) * height * 4, layered ? 0 : 0xFF);
    out.visible.assign(static_cast<size_t>(width) * height, layered ? 0 : 1);
    out.allVisible = !layered;
    const int copyWidth = std::min(width, record.lastWidth);
    const int copyHeight = std::min(height, record.lastHeight);
    for (int y = 0; y < copyHeight; ++y) {
        ComposeRow(record, record.lastPixels.data() + static_cast<size_t>(y) * record.lastWidth * 4,
                   out.pixels.data() + static_cast<size_t>(y) * width * 4,
                   out.visible.data() + static_cast<size_t>(y) * width, copyWidth);
    }
    return out;
}

// The visible pixels as rectangles, one per run within a row.
std::vector<XRectangle> Runs(const Composed& composed) {
    std::vector<XRectangle> rectangles;
    for (int y = 0; y < composed.height; ++y) {
        int x = 0;
        while (x < composed.width) {
            while (x < composed.width &&
                   !composed.visible[static_cast<size_t>(y) * composed.width + x])
                ++x;
            const int start = x;
            while (x < composed.width &&
                   composed.visible[static_cast<size_t>(y) * composed.width + x])
                ++x;
            if (x > start) {
                rectangles.push_back({static_cast<short>(start), static_cast<short>(y),
                                      static_cast<unsigned short>(x - start), 1});
            }
        }
    }
    return rectangles;
}

}  // namespace

namespace detail {

void ApplyWindowContent(WindowRecord& record) {
    if (record.xwindow == 0) return;
    Rect rect;
    {
        std::lock_guard lock(GetRegistry().mutex);
        rect = record.rect;
    }
    const int width = std::max(rect.Width(), 1), height = std::max(rect.Height(), 1);
    Composed composed = Compose(record, width, height);
    if (rect.Width() == 0 || rect.Height() == 0) {
        std::fill(composed.visible.begin(), composed.visible.end(), 0);
        composed.allVisible = false;
    }
    Display* display = record.display;
    Pixmap pixmap = XCreatePixmap(display, record.xwindow, width, height, record.depth);
    XImage* image =
        XCreateImage(display, record.visual, record.depth, ZPixmap, 0,
                     reinterpret_cast<char*>(composed.pixels.data()), width, height, 32, width * 4);
    if (image != nullptr) {
        GC gc = XCreateGC(display, pixmap, 0, nullptr);
        XPutImage(display, pixmap, gc, image, 0, 0, 0, 0, width, height);
        XFreeGC(display, gc);
        image->data = nullptr;  // owned by the vector
        XDestroyImage(image);
    }
    // The pixmap becomes the window's background: the server repaints exposures by itself.
    XSetWindowBackgroundPixmap(display, record.xwindow, pixmap);
    XFreePixmap(display, pixmap);
    XClearWindow(display, record.xwindow);
    if (record.layered != LayeredKind::Opaque) {
        std::vector<XRectangle> runs = Runs(composed);
        XShapeCombineRectangles(display, record.xwindow, ShapeInput, 0, 0, runs.data(),
                                static_cast<int>(runs.size()), ShapeSet, YXBanded);
        if (!record.argb) {
            XShapeCombineRectangles(display, record.xwindow, ShapeBounding, 0, 0, runs.data(),
                                    static_cast<int>(runs.size()), ShapeSet, YXBanded);
        }
    }
    // WindowFromPoint reads the mask from any thread.
    std::lock_guard lock(GetRegistry().mutex);
    record.maskWidth = composed.allVisible ? 0 : width;
    record.maskHeight = composed.allVisible ? 0 : height;
    record.inputMask =
        composed.allVisible ? std::vector<std::uint8_t>() : std::move(composed.visible);
}

void RestackOwned(WindowRecord& record) {
    for (const auto& other : ThreadWindows()) {
        if (other->owner != record.handle || other->xwindow == 0 || other->destroying) continue;
        XRaiseWindow(other->display, other->xwindow);
        RestackOwned(*other);
    }
}

}  // namespace detail

bool SetLayeredAttributes(WindowHandle window, std::uint32_t colourKey, std::uint8_t alpha) {
    auto record = detail::FindRecord(window);
    if (!record || record->destroying || record->layered != LayeredKind::ColourKey) return false;
    record->colourKey = colourKey & 0xFFFFFF;
    record->layeredAlpha = alpha;
    record->hasKeyAttributes = true;
    if (record->xwindow && !record->lastPixels.empty()) {
        detail::ApplyWindowContent(*record);
        XFlush(record->display);
    }
    return true;
}

bool UpdateLayeredWindow(WindowHandle window, int x, int y, int width, int height,
                         const Surface& source, int sourceX, int sourceY,
                         std::uint8_t constantAlpha) {
    auto record = detail::FindRecord(window);
    if (!record || record->destroying || record->layered != LayeredKind::PerPixel || width < 0 ||
        height < 0) {
        return false;
    }
    std::vector<std::uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0);
    for (int row = 0; row < height; ++row) {
        const int sy = sourceY + row;
        if (sy < 0 || sy >= source.Height()) continue;
        const int first = std::max(0, -sourceX);
        const int last = std::min(width, source.Width() - sourceX);
        if (last <= first) continue;
        std::memcpy(
            pixels.data() + (static_cast<size_t>(row) * width + first) * 4,
            source.Pixels() + static_cast<size_t>(sy) * source.Stride() + (sourceX + first) * 4,
            static_cast<size_t>(last - first) * 4);
    }
    // Move first with no content, so the old picture is not composed again at the new size.
    record->lastPixels.clear();
    SetWindowPos(window, false, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    record->layeredAlpha = constantAlpha;
    record->lastWidth = width;
    record->lastHeight = height;
    record->lastPixels = std::move(pixels);
    if (record->xwindow) {
        detail::ApplyWindowContent(*record);
        XFlush(record->display);
    }
    return true;
}

}  // namespace platform
