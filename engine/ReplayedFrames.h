#pragma once
// The frames the desktop window keeps to show again, with what the renderer needs to know of
// each: where its drawing lies in the picture and where its vertices fell (for picking). Kept
// pictures cost the X server memory, so they stay within a byte budget. A full budget takes a
// new frame only in place of frames not shown for a while: a loop longer than the budget
// allows then keeps showing the part of it that is kept, where dropping the least recently
// shown frame would drop each one just before it comes round again.
#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

#include "platform/render/RenderTarget.h"

// Where drawn vertices fell, in target pixels and not clipped to the target.
struct DrawnArea {
    bool known = false;  // false: anywhere
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
};

class ReplayedFrames {
  public:
    struct Frame {
        platform::PixelBox box;
        DrawnArea area;
    };

    // staleAfter: how many frames a kept frame may go unshown before a new one may take its
    // place.
    ReplayedFrames(std::size_t byteBudget, int staleAfter)
        : byteBudget_(byteBudget), staleAfter_(staleAfter) {}

    // Counts the frames, once per frame shown.
    void NextFrame() { ++frame_; }
    // The frame kept under `key`, now shown in this frame; null when there is none.
    const Frame* Find(std::uint64_t key);
    // Keeps a frame whose picture holds `bytes` when the budget has room for it, making room
    // from the frames gone stale, whose keys it adds to `dropped` for the window to let go of.
    bool Add(std::uint64_t key, const Frame& frame, std::size_t bytes,
             std::vector<std::uint64_t>* dropped);
    void Remove(std::uint64_t key);
    // Forgets every frame; returns their keys.
    std::vector<std::uint64_t> Clear();
    std::size_t Bytes() const { return bytes_; }

  private:
    struct Entry {
        Frame frame;
        std::size_t bytes = 0;
        long shownIn = 0;
        std::list<std::uint64_t>::iterator recency;
    };
    std::size_t byteBudget_;
    int staleAfter_;
    long frame_ = 0;
    std::size_t bytes_ = 0;
    std::list<std::uint64_t> recency_;  // most recently shown first
    std::unordered_map<std::uint64_t, Entry> entries_;
};

// A 64-bit digest (FNV-1a) of everything a drawn picture depends on.
class FrameKey {
  public:
    void AddBytes(const void* data, std::size_t size);
    template <typename T>
    void Add(const T& value) {
        AddBytes(&value, sizeof value);
    }
    std::uint64_t Value() const { return hash_; }

  private:
    std::uint64_t hash_ = 0xcbf29ce484222325ull;
};
