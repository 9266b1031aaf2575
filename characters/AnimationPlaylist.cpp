/*
 * Keeps an ordered list of animation entries and picks the one to play next. Entries draw their
 * ids from one counter, and a playlist remembers both the index and the id of its last choice.
 * SetCurrent and Next write that pair, and Next uses the id to find the entry again after edits.
 * ElementAt, FindElementById and Next return pointers into the vector, which adding, removing or
 * moving entries can invalidate.
 */
#include "characters/AnimationPlaylist.h"

#include <cstdlib>

namespace {

int playlistElementIdCounter = 0;

}  // namespace

int RandomIndex(int count) {
    // Draws of 0..32767, whatever the C library's own range.
    const int draw = std::rand() % 32768;
    // Adding 0.5 before the cast rounds to the nearest index: with count 3, draws 0, 16383 and
    // 32767 scale to 0, just under 1 and 2, giving 0, 1 and 2.
    return static_cast<int>(draw / 32767.0 * (count - 1) + 0.5);
}

PlaylistElement::PlaylistElement(std::wstring name, std::wstring clusterName, int repeatTimes,
                                 bool playSound, bool loopSound, bool missing)
    : id(playlistElementIdCounter++),
      name(std::move(name)),
      clusterName(std::move(clusterName)),
      repeatTimes(repeatTimes),
      missing(missing),
      playSound(playSound),
      loopSound(loopSound) {}

PlaylistElement PlaylistElement::CloneWithNewId() const {
    PlaylistElement copy = *this;
    copy.id = playlistElementIdCounter++;
    return copy;
}

AnimationPlaylist::AnimationPlaylist(std::wstring name) : name(std::move(name)) {}

PlaylistElement* AnimationPlaylist::ElementAt(int i) {
    if (i < 0 || i >= static_cast<int>(elements.size())) return nullptr;
    return &elements[i];
}

bool AnimationPlaylist::RemoveElement(int i) {
    if (!ElementAt(i)) return false;
    elements.erase(elements.begin() + i);
    return true;
}

bool AnimationPlaylist::MoveElement(int from, int to) {
    const int count = static_cast<int>(elements.size());
    if (from < 0 || from >= count || from == to || to < 0 || to >= count) return false;
    const PlaylistElement moved = elements[from];
    elements.erase(elements.begin() + from);
    // `to` counts in the shortened list: moving 0 to 2 in A B C D leaves B C D, then gives B C A
    // D.
    elements.insert(elements.begin() + to, moved);
    return true;
}

void AnimationPlaylist::AddElement(const PlaylistElement& element) { elements.push_back(element); }

PlaylistElement* AnimationPlaylist::FindElementById(int id, int* index) {
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (elements[i].id == id) {
            if (index) *index = static_cast<int>(i);
            return &elements[i];
        }
    }
    if (index) *index = -1;
    return nullptr;
}

void AnimationPlaylist::SetCurrent(int i) {
    if (!ElementAt(i)) return;
    currentIndex = i;
    currentElementId = elements[i].id;
}

PlaylistElement* AnimationPlaylist::Next(bool shuffle) {
    const int count = static_cast<int>(elements.size());
    if (count == 0) return nullptr;
    if (shuffle) {
        currentIndex = RandomIndex(count);
    } else {
        int found = -1;
        // Moves and removals shift indices, so the id decides where the last choice now stands.
        // When the id is not found, the stored index is advanced as it is.
        if (currentElementId >= 0 && FindElementById(currentElementId, &found))
            currentIndex = found;
        currentIndex += 1;
        // From the initial -1 the step lands on 0. With 3 entries, index 2 becomes 3 and wraps to
        // 0.
        if (currentIndex > count - 1) currentIndex = 0;
    }
    currentElementId = elements[currentIndex].id;
    return &elements[currentIndex];
}

std::unique_ptr<AnimationPlaylist> AnimationPlaylist::Clone(const AnimationPlaylist& source,
                                                            const std::wstring& name) {
    auto clone = std::make_unique<AnimationPlaylist>(name);
    clone->elements = source.elements;
    return clone;
}

bool PlaylistLess(const AnimationPlaylist* a, const AnimationPlaylist* b) {
    return a->name < b->name;
}
