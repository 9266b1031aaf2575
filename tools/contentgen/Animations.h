// The animation timeline of a character: every segment (idle, run, recoveries, actions) on
// one time line, sampled into bone poses.
#pragma once

#include <string>
#include <vector>

#include "tools/contentgen/Characters.h"

namespace contentgen {

constexpr int kFramesPerSecond = 30;
constexpr int kTicksPerSecond = 4800;
constexpr int kTicksPerFrame = kTicksPerSecond / kFramesPerSecond;

struct Segment {
    std::string name;
    std::string type;          // "idle", "run", "recovery" or "action"
    int loopFrames = 0;        // frames until the segment counts as finished
    int transitionFrames = 0;  // blend into whatever follows
    char hotKey = 0;
    std::string sound;  // file in the character's "Sounds/" folder, or empty
    bool loopSound = false;
    bool showsAttachment = false;
    int startFrame = 0;  // filled by the timeline
    double Start() const { return static_cast<double>(startFrame) / kFramesPerSecond; }
    double End() const {
        return static_cast<double>(startFrame + loopFrames + transitionFrames) / kFramesPerSecond;
    }
    double Transition() const { return static_cast<double>(transitionFrames) / kFramesPerSecond; }
};

struct Timeline {
    std::vector<Segment> segments;
    std::vector<Pose> frames;  // one pose per frame of the whole line
    int TotalFrames() const { return static_cast<int>(frames.size()); }
};

Timeline BuildTimeline(const Character& character);

// The extra animations of the character's emo pack, each on a time line of its own.
enum class Emo { SparkleShow, BalloonFloat };
Timeline BuildEmoTimeline(const Character& character, Emo emo);

}  // namespace contentgen
