#pragma once
// Decides frame by frame which animation segment the character plays: a requested one (key,
// hot key, playlist entry, default, random recovery), the forced run segment while the
// character walks, the next element of the current playlist, or the default animation.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "characters/AnimationSegment.h"

class Character;

class SegBehavior {
  public:
    explicit SegBehavior(Character* owner);
    virtual ~SegBehavior();
    SegBehavior(const SegBehavior&) = delete;
    SegBehavior& operator=(const SegBehavior&) = delete;

    // Reads the character's animation list and loads the segment sounds; true in every case.
    bool LoadAnimations(const std::wstring& path);
    // All segments, or only the emos (segments with a cluster name).
    void ClearAnimations(bool all);
    void LoadAnimationSounds();
    // One listener is told of every segment start. A new one replaces the one before; a
    // listener ends its listening with the id it was given before it goes (when it is still
    // the one listening).
    using AnimationStarted = std::function<void(const SegmentRequest& started)>;
    int ListenForAnimationStarts(AnimationStarted started);
    void StopListeningForAnimationStarts(int listener);

    // Requests start at the next Update with a positive engine step.
    void RequestDefault();
    void RequestAction(int i);
    // `key` is an upper-case key code; false when no segment has it as hot key.
    bool RequestByHotKey(char key);
    void RequestRandom();
    // A recovery chosen by the caller, started as RequestRandom starts its own.
    void RequestRecovery(AnimationSegment* segment);
    void RequestRun();
    bool RequestWalk();
    void RequestByIndex(int i);
    void Request(const SegmentRequest& request, int loops);
    void RequestPlaylistEntry(AnimationPlaylist* playlist, int elementId);
    void SetInterrupt() { interruptRequested = true; }

    AnimationSegment* FindAnimation(const std::wstring& segmentName,
                                    const std::wstring& clusterName) const;
    bool HasAnimation(const std::wstring& segmentName, const std::wstring& clusterName) const {
        return FindAnimation(segmentName, clusterName) != nullptr;
    }
    AnimationSegment* GetDefault() const;
    int IndexOfDefault() const { return IndexOf(defaultSegment); }
    void SetDefaultByIndex(int i);
    int IndexOf(const AnimationSegment* segment) const;
    bool RemoveAnimation(int i);

    // Once per frame with the character's animation step (seconds).
    void Update(double dt);

    // The engine's undivided step of this frame; a pending request waits for a positive one.
    void SetEngineStep(double step) { engineStep = step; }

    Character* owner = nullptr;
    double elapsed = 0.0;
    std::vector<std::unique_ptr<AnimationSegment>> segments;
    SegmentRequest current;
    int remainingLoops = 0;
    std::vector<int> idleList;
    std::vector<int> actionList;
    std::vector<int> recoveryList;
    AnimationSegment* walkSegment = nullptr;
    AnimationSegment* runSegment = nullptr;
    bool shuffle = false;
    AnimationSegment* defaultSegment = nullptr;
    bool interruptRequested = false;
    AnimationSegment* forcedSegment = nullptr;
    double playLength = 0.0;
    bool soundsDuringPhysics = false;
    int pendingLoops = 1;
    SegmentRequest pending;
    double pendingDelay = -1.0;

  private:
    bool ApplyPendingRequest();
    void SetPending(const SegmentRequest& request, int loops);
    // The next element of the current playlist as a request, false when it cannot be played.
    bool NextPlaylistRequest(SegmentRequest* request, int* loops);
    void SetSoundFlags(const SegmentRequest& request);
    void StartedCallback(const SegmentRequest& request);
    void BuildLists();
    // Drops every pointer to a segment about to be deleted.
    void Forget(const AnimationSegment* segment);
    std::string CharacterFolder() const;

    std::wstring animationXmlPath;
    double engineStep = 0.0;
    AnimationStarted animationStarted_;
    int animationStartListener_ = 0;  // the id of the one listening, 0 for none
    int lastAnimationStartListener_ = 0;
};
