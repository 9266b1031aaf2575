#pragma once
// A named, ordered list of animations that the character plays one after the other, each a
// chosen number of times, with per-entry sound switches.
#include <memory>
#include <string>
#include <vector>

struct PlaylistElement {
    PlaylistElement(std::wstring name, std::wstring clusterName, int repeatTimes, bool playSound,
                    bool loopSound, bool missing);
    // A copy with every field and a fresh id.
    PlaylistElement CloneWithNewId() const;

    int id = 0;  // unique for the whole run, never stored
    std::wstring name;
    std::wstring clusterName;
    int repeatTimes = 1;
    bool missing = false;
    bool playSound = true;
    bool loopSound = false;
};

class AnimationPlaylist {
  public:
    explicit AnimationPlaylist(std::wstring name);
    virtual ~AnimationPlaylist() = default;

    PlaylistElement* ElementAt(int i);
    bool RemoveElement(int i);
    // Moves element `from` so that it ends at position `to`.
    bool MoveElement(int from, int to);
    void AddElement(const PlaylistElement& element);
    bool IsEmpty() const { return elements.empty(); }
    PlaylistElement* FindElementById(int id, int* index);
    void SetCurrent(int i);
    // The element to play next: at random with `shuffle`, else the one after the element
    // chosen last (the first when that one is gone). The playlist must not be empty.
    PlaylistElement* Next(bool shuffle);
    static std::unique_ptr<AnimationPlaylist> Clone(const AnimationPlaylist& source,
                                                    const std::wstring& name);

    std::wstring name;
    std::vector<PlaylistElement> elements;
    int currentIndex = -1;
    int currentElementId = -1;
};

// Order of the character's list: by name, code unit by code unit.
bool PlaylistLess(const AnimationPlaylist* a, const AnimationPlaylist* b);

// Index in 0..count-1 from rand(), the two ends half as likely as the others.
int RandomIndex(int count);
