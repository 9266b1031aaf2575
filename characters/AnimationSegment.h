#pragma once
// A named time range of one of the character's animation sets, with what goes with it: its
// sound, its hot key, the attachments shown while it plays and the behaviour list it joins.
#include <cstdint>
#include <string>
#include <vector>

class AnimationPlaylist;

// Most times a segment or a playlist entry plays in a row.
inline constexpr int kMaxRepeatTimes = 25;

enum SegmentKind : int {
    kSegmentUniversal = 0,
    kSegmentIdle = 1,
    kSegmentAction = 2,
    kSegmentRecovery = 3,
    kSegmentWalk = 4,
    kSegmentRun = 5,
};

// Exact, case-sensitive names; anything else is universal.
SegmentKind ParseSegmentType(const std::string& text);

struct SegmentAttachment {
    std::string name;
    double showTime = 0.0;  // seconds after the segment start
    double hideTime = 0.0;  // 0: shown until the next segment starts
};

class AnimationSegment {
  public:
    AnimationSegment();

    std::wstring segmentName;
    std::wstring name;
    std::wstring modelFile;
    std::wstring clusterName;
    int id = 0;  // unique for the whole run; the segment's sound is 1000 + id
    int category = -1;
    int animationSet = 0;
    bool fromDefaultPack = false;
    double startTime = 0.0;
    double endTime = 0.0;
    double transitionOutTime = 0.7;
    int repeatTimes = 1;  // 1..kMaxRepeatTimes
    int priority = 1;
    bool loopSound = false;
    bool playSound = false;
    bool defaultPlaySound = true;
    bool defaultLoopSound = false;
    std::string sound;
    std::string savedSound;
    std::vector<SegmentAttachment> attachments;
    std::uint64_t packDate = 0;
    int segmentId = 0;
    SegmentKind kind = kSegmentUniversal;
    char hotKey = 0;
};

struct SegmentRequest {
    AnimationPlaylist* playlist = nullptr;
    AnimationSegment* segment = nullptr;
    int elementId = 0;
};

inline constexpr int kSegmentSoundBase = 1000;
