/*
 * Turns a window's stored picture, lastPixels, into a pixmap that serves as the window's
 * background, and into the shape that decides which pixels take input. UpdateLayeredWindow stores
 * a new picture and SetLayeredAttributes new key settings; both then have ApplyWindowContent
 * compose the whole window, while ApplyWindowContentPart can renew just a box. Rows pass through
 * ComposeRow into the composed image, go from there to the pixmap and the window, and
 * ApplyShownPixels follows when visibility changed. The pixmap, composed and shown share the
 * window's size and are renewed together, whereas lastPixels keeps a size of its own.
 */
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

// Composes count pixels of one row into the window layout and the shape row.
void ComposeRow(const WindowRecord& record, const std::uint8_t* in, std::uint8_t* out,
                std::uint8_t* shown, int count) {
    // Pixels are four bytes with alpha last. Each entry of shown becomes exactly 0 or 1, which
    // ShownRuns relies on when it searches for those values.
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
            if (alpha == 255) {
                // Fully shown (the usual case): whole pixels, no scaling.
                for (int x = 0; x < count; ++x, in += 4, out += 4) {
                    // Read as a little-endian word, the pixel has the same layout as rgb in the
                    // loop below. The mask leaves the fourth byte out of the comparison with the
                    // key.
                    std::uint32_t pixel;
                    std::memcpy(&pixel, in, 4);
                    const bool visible = !(keyed && (pixel & 0xFFFFFF) == key);
                    shown[x] = visible;
                    // With an alpha channel a keyed pixel becomes all zero and thus transparent.
                    // Without one it keeps its colour, and the bounding shape cuts it away.
                    pixel = visible || !record.argb ? pixel | 0xFF000000u : 0u;
                    std::memcpy(out, &pixel, 4);
                }
                break;
            }
            for (int x = 0; x < count; ++x, in += 4, out += 4) {
                const std::uint32_t rgb = (in[2] << 16) | (in[1] << 8) | in[0];
                // Alpha 0 hides every pixel, so the window then takes no input either.
                const bool visible = !(keyed && rgb == key) && alpha > 0;
                shown[x] = visible;
                if (!record.argb) {
                    out[0] = in[0], out[1] = in[1], out[2] = in[2], out[3] = 0xFF;
                } else if (visible) {
                    // The colours are premultiplied by the constant alpha: 200 at alpha 128
                    // becomes 200 * 128 / 255 = 100.
                    out[0] = static_cast<std::uint8_t>(in[0] * alpha / 255);
                    out[1] = static_cast<std::uint8_t>(in[1] * alpha / 255);
                    out[2] = static_cast<std::uint8_t>(in[2] * alpha / 255);
                    out[3] = static_cast<std::uint8_t>(alpha);
                } else {
                    out[0] = out[1] = out[2] = out[3] = 0;
                }
            }
            break;
        }
        case LayeredKind::PerPixel:
            // The source is premultiplied; the constant alpha scales all four bytes.
            for (int x = 0; x < count; ++x, in += 4, out += 4) {
                // Source alpha 200 under constant alpha 128 gives 100. That is shown when the
                // window has an alpha channel, but lies below kShapeThreshold and is cut away when
                // it has none.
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
                    // Colour 64 at source alpha 128 becomes 64 * 255 / 128 = 127. Treating alpha 0
                    // as 1 avoids a division by zero, and the minimum catches a colour larger than
                    // its alpha.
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

// The input shape (and without a compositor the bounding shape) and the input mask from
// record.shown; allVisible: the whole window takes input.
void ApplyShownPixels(WindowRecord& record, bool allVisible) {
    const bool layered = record.layered != LayeredKind::Opaque;
    Display* display = record.display;
    const int width = record.contentWidth, height = record.contentHeight;
    if (layered) {
        std::vector<XRectangle> runs =
            detail::ShownRuns(record.shown, width, {0, 0, width, height});
        // YXBanded promises the server rectangles sorted by row and then by column, the order in
        // which ShownRuns makes them. An empty list sets an empty shape, so nothing takes input.
        XShapeCombineRectangles(display, record.xwindow, ShapeInput, 0, 0, runs.data(),
                                static_cast<int>(runs.size()), ShapeSet, YXBanded);
        if (!record.argb) {
            XShapeCombineRectangles(display, record.xwindow, ShapeBounding, 0, 0, runs.data(),
                                    static_cast<int>(runs.size()), ShapeSet, YXBanded);
        }
    }
    // WindowFromPoint reads the mask from any thread.
    std::lock_guard lock(detail::GetRegistry().mutex);
    // Width 0 tells TakesInputAt that there is no mask to look into.
    record.maskWidth = allVisible ? 0 : width;
    record.maskHeight = allVisible ? 0 : height;
    if (allVisible) {
        record.inputMask.clear();
    } else {
        record.inputMask = record.shown;
    }
}

}  // namespace

namespace detail {

// Collects the runs of shown pixels inside box as rectangles one row high. A row 0 1 1 0 1 gives a
// run at x 1 of width 2 and one at x 4 of width 1. The box must lie within the mask, as nothing is
// clipped here.
std::vector<XRectangle> ShownRuns(const std::vector<std::uint8_t>& mask, int maskWidth,
                                  const Rect& box) {
    std::vector<XRectangle> rectangles;
    for (int y = box.top; y < box.bottom; ++y) {
        const std::uint8_t* row = mask.data() + static_cast<size_t>(y) * maskWidth;
        int x = box.left;
        while (x < box.right) {
            // The mask holds 0 and 1: search for the other value a word at a time.
            const void* shownAt = std::memchr(row + x, 1, static_cast<size_t>(box.right - x));
            if (shownAt == nullptr) break;
            const int start = static_cast<int>(static_cast<const std::uint8_t*>(shownAt) - row);
            const void* hiddenAt =
                std::memchr(row + start, 0, static_cast<size_t>(box.right - start));
            // Without a hidden pixel after start, the run reaches the edge of the box.
            x = hiddenAt ? static_cast<int>(static_cast<const std::uint8_t*>(hiddenAt) - row)
                         : box.right;
            if (x > start) {
                rectangles.push_back({static_cast<short>(start), static_cast<short>(y),
                                      static_cast<unsigned short>(x - start), 1});
            }
        }
    }
    return rectangles;
}

// Composes everything: whole makes the callee replace the box given here by the full window area.
void ApplyWindowContent(WindowRecord& record) {
    ApplyWindowContentPart(record, {0, 0, record.lastWidth, record.lastHeight}, true);
}

void ApplyWindowContentPart(WindowRecord& record, Rect part, bool whole) {
    if (record.xwindow == 0) return;
    Rect rect;
    {
        std::lock_guard lock(GetRegistry().mutex);
        rect = record.rect;
    }
    // X refuses a pixmap with a side of zero, so an empty window gets one of at least 1 by 1, and
    // empty later marks its pixels as hidden.
    const int width = std::max(rect.Width(), 1), height = std::max(rect.Height(), 1);
    const bool empty = rect.Width() == 0 || rect.Height() == 0;
    const bool layered = record.layered != LayeredKind::Opaque;
    Display* display = record.display;
    // Where a kept picture shows, lastPixels are read back from the server first.
    const Rect takenBack = TakeBackShownPicture(record);
    if (takenBack.Width() > 0 && takenBack.Height() > 0) {
        // The part grows to the box around both areas, so the pixels read back are composed again
        // too.
        part = {std::min(part.left, takenBack.left), std::min(part.top, takenBack.top),
                std::max(part.right, takenBack.right), std::max(part.bottom, takenBack.bottom)};
    }
    // A new size needs a new pixmap, composed whole; otherwise the pixmap stays the window's
    // background and only the part is composed and sent again.
    if (record.content == 0 || record.contentWidth != width || record.contentHeight != height) {
        DropStoredPictures(record);
        // The server keeps a pixmap for as long as a window uses it as background, so the old one
        // may be freed before its successor is set.
        if (record.content != 0) XFreePixmap(display, record.content);
        record.content = XCreatePixmap(display, record.xwindow, width, height, record.depth);
        record.contentWidth = width;
        record.contentHeight = height;
        XSetWindowBackgroundPixmap(display, record.xwindow, record.content);
        if (record.contentGc == nullptr) {
            XGCValues values{};
            // Otherwise each XCopyArea with this context would put a GraphicsExpose or NoExpose
            // event into the queue.
            values.graphics_exposures = False;
            record.contentGc = XCreateGC(display, record.content, GCGraphicsExposures, &values);
        }
        record.composed.Allocate(display, record.visual, record.depth, width, height);
        record.shown.assign(static_cast<size_t>(width) * height, 0);
        // Also sets shapeChanged below, so the shape is applied even if the new content matches
        // the zeros just assigned to shown.
        whole = true;
    }
    if (whole) part = {0, 0, width, height};
    // Each far edge is held at or beyond its near edge, so a box outside the window ends up empty,
    // not negative: 120 to 150 in a width of 100 becomes 100 to 100.
    part.left = std::clamp(part.left, 0, width);
    part.right = std::clamp(part.right, part.left, width);
    part.top = std::clamp(part.top, 0, height);
    part.bottom = std::clamp(part.bottom, part.top, height);
    if (part.Width() == 0 || part.Height() == 0 || record.composed.Data() == nullptr) return;
    // Must come before the rows are written, as composed is the image that Put sends from.
    record.composed.WaitUntilRead();

    // Uncovered parts: transparent for layered windows, white for opaque ones.
    const std::uint8_t fill = layered ? 0 : 0xFF;
    bool shapeChanged = whole;
    // The row buffer lives in the record, so its memory is reused from call to call.
    std::vector<std::uint8_t>& shownRow = record.shownRow;
    shownRow.resize(static_cast<size_t>(part.Width()));
    for (int y = part.top; y < part.bottom; ++y) {
        std::uint8_t* out =
            record.composed.Data() + (static_cast<size_t>(y) * width + part.left) * 4;
        std::uint8_t* shown = shownRow.data();
        int x = part.left;
        // The picture may be smaller than the window. With a part from 60 to 100 and a picture 80
        // wide, columns 60 to 79 are composed and 80 to 99 filled. Rows below the picture are
        // filled entirely.
        const int copyRight = y < record.lastHeight ? std::min(part.right, record.lastWidth) : x;
        if (copyRight > x) {
            ComposeRow(
                record,
                record.lastPixels.data() + (static_cast<size_t>(y) * record.lastWidth + x) * 4, out,
                shown, copyRight - x);
            out += (copyRight - x) * 4;
            shown += copyRight - x;
            x = copyRight;
        }
        std::memset(out, fill, static_cast<size_t>(part.right - x) * 4);
        std::memset(shown, layered ? 0 : 1, static_cast<size_t>(part.right - x));
        if (empty) std::memset(shownRow.data(), 0, shownRow.size());
        std::uint8_t* kept = record.shown.data() + static_cast<size_t>(y) * width + part.left;
        // Visibility is compared row by row with what was kept, so new colours in the same outline
        // cause no shape requests.
        if (std::memcmp(kept, shownRow.data(), shownRow.size()) != 0) {
            std::memcpy(kept, shownRow.data(), shownRow.size());
            shapeChanged = true;
        }
    }
    record.composed.Put(record.content, record.contentGc, part.left, part.top, part.Width(),
                        part.Height());
    // The pixmap is also the background, from which the server repaints exposures itself.
    XCopyArea(display, record.content, record.xwindow, record.contentGc, part.left, part.top,
              part.Width(), part.Height(), part.left, part.top);
    // An opaque window counts as fully visible unless it is empty; then its mask of zeros is
    // stored.
    if (shapeChanged) ApplyShownPixels(record, !layered && !empty);
}

// Clearing content makes the next ApplyWindowContentPart build the pixmap, context and composed
// image anew, whatever size was remembered. It must run while record.display is still open.
void ReleaseWindowContent(WindowRecord& record) {
    DropStoredPictures(record);
    record.composed.Release();
    if (record.content != 0) XFreePixmap(record.display, record.content);
    if (record.contentGc != nullptr) XFreeGC(record.display, record.contentGc);
    record.content = 0;
    record.contentGc = nullptr;
}

// Raises each window owned by this one and then, by recursion, the windows owned by that one, so
// an owned window ends up above its owner. The owner links must not form a circle, or the
// recursion would not end.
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
    // Drops the top byte, since ComposeRow compares only 24 bits of a pixel with the key.
    record->colourKey = colourKey & 0xFFFFFF;
    record->layeredAlpha = alpha;
    // Until this is set ComposeRow hides no pixel by its colour, so an unset key does not cut
    // anything out.
    record->hasKeyAttributes = true;
    // Without an X window or a picture the settings are only stored, and the result is still true.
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
    // Zero is transparent, so areas that the source does not cover stay invisible.
    std::vector<std::uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0);
    for (int row = 0; row < height; ++row) {
        const int sy = sourceY + row;
        if (sy < 0 || sy >= source.Height()) continue;
        // Clips the columns to the source: with sourceX -10, width 50 and a source 30 wide,
        // columns 10 to 39 receive source columns 0 to 29.
        const int first = std::max(0, -sourceX);
        const int last = std::min(width, source.Width() - sourceX);
        if (last <= first) continue;
        std::memcpy(
            pixels.data() + (static_cast<size_t>(row) * width + first) * 4,
            source.Pixels() + static_cast<size_t>(sy) * source.Stride() + (sourceX + first) * 4,
            static_cast<size_t>(last - first) * 4);
    }
    // Move first with no content, so the old picture is not composed again at the new size; the
    // move and the new picture go to the server together.
    record->lastPixels.clear();
    detail::PlaceWindow(window, false, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE, false);
    record->layeredAlpha = constantAlpha;
    // The size must change together with the pixels, because lastWidth is the row length by which
    // lastPixels is read.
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
