/*
 * Keeps pictures of a colour-key window in server pixmaps and replays them with server-side
 * copies. StoreShownPicture packs the shown runs of the window's content into a pixmap, and
 * ShowStoredPicture copies them back, then brings the shown mask and the input shape into line. A
 * replay does not touch the client's own copy in lastPixels, so it notes the area in
 * storedShownBox. TakeBackShownPicture later settles that by reading the area back from the
 * server.
 */
#include "platform/window/StoredPictures.h"

#include <X11/extensions/shape.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/window/WindowInternals.h"

namespace platform {

namespace {

using detail::WindowRecord;

// Right and bottom are clamped from the clipped left and top, so the result is never inverted. At
// width 100, 90..130 becomes 90..100, and 120..150 becomes the empty 100..100. Width and height
// must not be negative, as std::clamp needs ordered limits.
Rect Clip(const Rect& box, int width, int height) {
    Rect clipped{std::clamp(box.left, 0, width), std::clamp(box.top, 0, height), 0, 0};
    clipped.right = std::clamp(box.right, clipped.left, width);
    clipped.bottom = std::clamp(box.bottom, clipped.top, height);
    return clipped;
}

bool IsEmpty(const Rect& box) { return box.Width() <= 0 || box.Height() <= 0; }

// An empty box must not take part in the minimum: {0, 0, 0, 0} joined with {50, 60, 70, 80} would
// otherwise stretch to the origin.
Rect Join(const Rect& a, const Rect& b) {
    if (IsEmpty(a)) return b;
    if (IsEmpty(b)) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// What is kept is composed for full alpha on a compositor's 32-bit visual: a shown pixel is
// opaque, a hidden one fully transparent, so it can be shown again as it is.
bool CanKeepPictures(const WindowRecord& record) {
    return !record.destroying && record.xwindow != 0 && record.content != 0 && record.argb &&
           record.layered == LayeredKind::ColourKey && record.hasKeyAttributes &&
           record.layeredAlpha == 255;
}

}  // namespace

namespace detail {

// Brings lastPixels up to date with what replays have put into the content pixmap, and returns the
// box it rewrote, or an empty one if it read nothing. It costs a round trip whenever there is
// something to read.
Rect TakeBackShownPicture(WindowRecord& record) {
    const Rect box = Clip(record.storedShownBox, record.lastWidth, record.lastHeight);
    // Cleared before the checks, so a box that cannot be read is forgotten and not tried again.
    record.storedShownBox = {};
    // The box was clipped to the last picture, whose size may differ from the content pixmap's.
    // XGetImage raises an X error for an area outside the pixmap.
    if (IsEmpty(box) || record.content == 0 || box.right > record.contentWidth ||
        box.bottom > record.contentHeight) {
        return {};
    }
    XImage* image = XGetImage(record.display, record.content, box.left, box.top,
                              static_cast<unsigned>(box.Width()),
                              static_cast<unsigned>(box.Height()), AllPlanes, ZPixmap);
    if (image == nullptr) return {};
    const std::uint32_t key = record.colourKey;
    for (int y = 0; y < box.Height(); ++y) {
        std::uint8_t* out = record.lastPixels.data() +
                            (static_cast<size_t>(box.top + y) * record.lastWidth + box.left) * 4;
        for (int x = 0; x < box.Width(); ++x, out += 4) {
            const unsigned long pixel = XGetPixel(image, x, y);
            // Undoes the conversion for the compositor: alpha 0 becomes the colour key again, and
            // other pixels lose their alpha. 0xFF112233 is written as the bytes 33 22 11 FF.
            const std::uint32_t rgb = (pixel >> 24) == 0 ? key : std::uint32_t(pixel & 0xFFFFFF);
            out[0] = std::uint8_t(rgb), out[1] = std::uint8_t(rgb >> 8);
            out[2] = std::uint8_t(rgb >> 16), out[3] = 0xFF;
        }
    }
    XDestroyImage(image);
    return box;
}

// The pixmaps live in the server, so clearing the map alone would not release them.
void DropStoredPictures(WindowRecord& record) {
    for (auto& [key, stored] : record.storedPictures) {
        if (stored.pixmap != 0 && record.display != nullptr)
            XFreePixmap(record.display, stored.pixmap);
    }
    record.storedPictures.clear();
}

}  // namespace detail

bool StoreShownPicture(WindowHandle window, std::uint64_t key, const Rect& box,
                       const std::function<bool(std::size_t bytes)>& fits) {
    auto record = detail::FindRecord(window);
    if (!record || !CanKeepPictures(*record)) return false;
    const Rect kept = Clip(box, record->contentWidth, record->contentHeight);
    // The old picture goes before `fits` is asked, so a refusal leaves nothing under the key. The
    // earlier return for a window that cannot keep pictures leaves it in place.
    DropStoredPicture(window, key);
    WindowRecord::StoredPicture stored;
    stored.box = kept;
    if (!IsEmpty(kept))
        stored.shownRuns = detail::ShownRuns(record->shown, record->contentWidth, kept);
    detail::PackedPicture packed = detail::PackShownRuns(stored.shownRuns);
    if (!fits(packed.Bytes())) return false;
    // X does not allow a pixmap of zero size. A picture with no pieces is still stored, with
    // pixmap 0, and replaying it only clears.
    if (!packed.pieces.empty()) {
        stored.pixmap = XCreatePixmap(
            record->display, record->xwindow, static_cast<unsigned>(packed.width),
            static_cast<unsigned>(packed.height), static_cast<unsigned>(record->depth));
        for (const detail::PackedPiece& piece : packed.pieces) {
            XCopyArea(record->display, record->content, stored.pixmap, record->contentGc, piece.x,
                      piece.y, static_cast<unsigned>(piece.width),
                      static_cast<unsigned>(piece.height), piece.packedX, piece.packedY);
        }
    }
    stored.pieces = std::move(packed.pieces);
    record->storedPictures[key] = std::move(stored);
    return true;
}

bool ShowStoredPicture(WindowHandle window, std::uint64_t key, const Rect& clear) {
    auto record = detail::FindRecord(window);
    if (!record || !CanKeepPictures(*record)) return false;
    const auto found = record->storedPictures.find(key);
    if (found == record->storedPictures.end()) return false;
    const WindowRecord::StoredPicture& stored = found->second;
    const int width = record->contentWidth;
    // The area spans both the old and the new picture: clearing {10, 10, 50, 50} for a picture at
    // {40, 20, 90, 60} works on {10, 10, 90, 60}.
    const Rect area = Clip(Join(clear, stored.box), width, record->contentHeight);
    Display* display = record->display;
    if (!IsEmpty(area)) {
        record->composed.WaitUntilRead();
        // Pixel 0 is fully transparent on the 32-bit visual. The fill has to come first because
        // the pieces cover only the parts that show something.
        XSetForeground(display, record->contentGc, 0);
        XFillRectangle(display, record->content, record->contentGc, area.left, area.top,
                       static_cast<unsigned>(area.Width()), static_cast<unsigned>(area.Height()));
        for (const detail::PackedPiece& piece : stored.pieces) {
            XCopyArea(display, stored.pixmap, record->content, record->contentGc, piece.packedX,
                      piece.packedY, static_cast<unsigned>(piece.width),
                      static_cast<unsigned>(piece.height), piece.x, piece.y);
        }
        // The window receives the finished area in one copy, so the cleared state in between
        // exists only in the content pixmap.
        XCopyArea(display, record->content, record->xwindow, record->contentGc, area.left, area.top,
                  static_cast<unsigned>(area.Width()), static_cast<unsigned>(area.Height()),
                  area.left, area.top);
    }
    // The shown pixels of the area become the kept ones; the shape follows when they differ.
    std::vector<std::uint8_t>& before = record->shownRow;
    // A scratch buffer kept in the record, so its capacity is reused from one replay to the next.
    // It holds the area's old mask rows without gaps, one byte per pixel.
    before.resize(static_cast<size_t>(area.Width()) * std::max(area.Height(), 0));
    for (int y = area.top; y < area.bottom; ++y) {
        std::uint8_t* row = record->shown.data() + static_cast<size_t>(y) * width + area.left;
        std::memcpy(before.data() + static_cast<size_t>(y - area.top) * area.Width(), row,
                    static_cast<size_t>(area.Width()));
        std::memset(row, 0, static_cast<size_t>(area.Width()));
    }
    // Runs are in window coordinates and one row high, so only the row run.y is marked.
    for (const XRectangle& run : stored.shownRuns) {
        std::memset(record->shown.data() + static_cast<size_t>(run.y) * width + run.x, 1,
                    run.width);
    }
    bool changed = false;
    for (int y = area.top; y < area.bottom && !changed; ++y) {
        changed = std::memcmp(before.data() + static_cast<size_t>(y - area.top) * area.Width(),
                              record->shown.data() + static_cast<size_t>(y) * width + area.left,
                              static_cast<size_t>(area.Width())) != 0;
    }
    // Frames with the same outline skip the shape request and the mask update. YXBanded promises
    // the server that the runs are sorted by y, then x, so the order ShownRuns yields matters
    // here.
    if (changed) {
        // Nothing shows outside the area: the kept runs are the whole input shape.
        XShapeCombineRectangles(display, record->xwindow, ShapeInput, 0, 0,
                                const_cast<XRectangle*>(stored.shownRuns.data()),
                                static_cast<int>(stored.shownRuns.size()), ShapeSet, YXBanded);
        std::lock_guard lock(detail::GetRegistry().mutex);
        // With matching dimensions only the area's rows can differ, so just those are copied;
        // otherwise the whole mask is replaced along with its size.
        if (record->inputMask.size() == record->shown.size() && record->maskWidth == width) {
            for (int y = area.top; y < area.bottom; ++y) {
                const size_t row = static_cast<size_t>(y) * width + area.left;
                std::memcpy(record->inputMask.data() + row, record->shown.data() + row,
                            static_cast<size_t>(area.Width()));
            }
        } else {
            record->maskWidth = width;
            record->maskHeight = record->contentHeight;
            record->inputMask = record->shown;
        }
    }
    // Joined and not assigned, because several replays may run before TakeBackShownPicture reads
    // the pixels back once.
    record->storedShownBox = Join(record->storedShownBox, area);
    XFlush(display);
    return true;
}

void DropStoredPicture(WindowHandle window, std::uint64_t key) {
    auto record = detail::FindRecord(window);
    if (!record) return;
    const auto found = record->storedPictures.find(key);
    if (found == record->storedPictures.end()) return;
    // The pixmap id is held only by this entry, so it must be freed before the erase.
    if (found->second.pixmap != 0) XFreePixmap(record->display, found->second.pixmap);
    record->storedPictures.erase(found);
}

}  // namespace platform
