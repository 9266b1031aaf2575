/*
 * Tracks kept frames within a byte budget and digests bytes into frame keys. A map finds entries
 * by key, while a list orders the keys from latest to longest unused; both must change together.
 * Evicted or cleared keys are handed back to the caller.
 */
#include "engine/ReplayedFrames.h"

const ReplayedFrames::Frame* ReplayedFrames::Find(std::uint64_t key) {
    const auto found = entries_.find(key);
    if (found == entries_.end()) return nullptr;
    found->second.shownIn = frame_;
    // Splicing moves the node without invalidating the iterator stored in the entry.
    recency_.splice(recency_.begin(), recency_, found->second.recency);
    return &found->second.frame;
}

bool ReplayedFrames::Add(std::uint64_t key, const Frame& frame, std::size_t bytes,
                         std::vector<std::uint64_t>* dropped) {
    Remove(key);
    while (bytes_ + bytes > byteBudget_) {
        // With a limit of 640, an entry last shown in frame 100 blocks eviction through frame 740
        // and may go from 741. Entries dropped before a refusal stay dropped.
        if (recency_.empty() || frame_ - entries_.at(recency_.back()).shownIn <= staleAfter_)
            return false;
        const std::uint64_t oldest = recency_.back();
        Remove(oldest);
        dropped->push_back(oldest);
    }
    recency_.push_front(key);
    entries_[key] = {frame, bytes, frame_, recency_.begin()};
    bytes_ += bytes;
    return true;
}

void ReplayedFrames::Remove(std::uint64_t key) {
    const auto found = entries_.find(key);
    if (found == entries_.end()) return;
    bytes_ -= found->second.bytes;
    recency_.erase(found->second.recency);
    entries_.erase(found);
}

std::vector<std::uint64_t> ReplayedFrames::Clear() {
    std::vector<std::uint64_t> keys(recency_.begin(), recency_.end());
    recency_.clear();
    entries_.clear();
    bytes_ = 0;
    return keys;
}

void FrameKey::AddBytes(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        // The digest carries on from earlier calls, so byte order matters.
        hash_ ^= bytes[i];
        hash_ *= 0x100000001b3ull;
    }
}
