#pragma once
// Plays the animation sets of a model on two tracks and writes the blended pose into the
// local matrices of the frames it drives. Each track has an animation set, a position in it
// (seconds), a speed, a weight and an enable flag; speed, weight and enable can be keyed to
// change at a given controller time, speed and weight over a transition.
#include <array>
#include <string>
#include <vector>

#include "platform/model/AnimationSet.h"
#include "platform/render/Matrix.h"

namespace platform {

enum class Transition { Linear, EaseInEaseOut };

struct TrackDescription {
    int animationSet = 0;
    double position = 0.0;  // seconds into the set; the set loops over its period
    float speed = 1.0f;
    float weight = 1.0f;
    bool enabled = false;
};

class AnimationController {
  public:
    static constexpr int kTrackCount = 2;

    // The frame named `frameName` takes its local matrix from the sets that animate it.
    void RegisterOutput(const std::string& frameName, Matrix4* matrix);
    // Index of the new set.
    int RegisterAnimationSet(const AnimationSet& set);
    // False for an index that names no set; tracks on later sets move down with them.
    bool UnregisterAnimationSet(int index);
    int AnimationSetCount() const { return static_cast<int>(sets.size()); }
    const AnimationSet* GetAnimationSet(int index) const;
    // Seconds of one run of the set; 0 for an unknown set.
    double Period(int index) const;

    // Track operations; tracks other than 0 and 1, and unknown sets, are refused with false.
    bool SetTrackAnimationSet(int track, int set);
    bool SetTrackEnable(int track, bool enabled);
    bool SetTrackPosition(int track, double position);
    bool SetTrackSpeed(int track, float speed);
    bool SetTrackWeight(int track, float weight);
    TrackDescription GetTrackDescription(int track) const;

    // From `start` the value moves from what it is then to `value` over `duration` seconds.
    bool KeyTrackSpeed(int track, float value, double start, double duration, Transition how);
    bool KeyTrackWeight(int track, float value, double start, double duration, Transition how);
    bool KeyTrackEnable(int track, bool enabled, double at);
    bool UnkeyAllTrackEvents(int track);
    int PendingEventCount(int track) const;

    double Time() const { return time; }
    // Moves the controller time and the enabled tracks on, applies the events that became
    // due and writes the blended pose of every frame an enabled track animates.
    void AdvanceTime(double dt);

  private:
    enum class EventKind { Speed, Weight, Enable };
    struct TrackEvent {
        EventKind kind = EventKind::Speed;
        double start = 0.0;
        double duration = 0.0;
        float to = 0.0f;
        float from = 0.0f;
        bool begun = false;
        Transition how = Transition::Linear;
    };
    struct Output {
        std::string frameName;
        Matrix4* matrix = nullptr;
        Vector3 bindTranslation{0.0f, 0.0f, 0.0f};  // for channels without position keys
    };

    bool ValidTrack(int track) const { return track >= 0 && track < kTrackCount; }
    void ApplyEvents(int track);
    void WritePose();

    double time = 0.0;
    std::vector<AnimationSet> sets;
    std::vector<Output> outputs;
    std::array<TrackDescription, kTrackCount> tracks{};
    std::array<std::vector<TrackEvent>, kTrackCount> events{};
};

// Scale, rotation and translation of a channel at `seconds` into its set (keys held before
// the first and after the last one, rotations interpolated along the shorter arc).
struct ChannelPose {
    Vector3 scale{1.0f, 1.0f, 1.0f};
    Vector4 rotation{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 translation{0.0f, 0.0f, 0.0f};
};
// A channel without position keys keeps `restTranslation`.
ChannelPose SampleChannel(const AnimationChannel& channel, double ticks,
                          const Vector3& restTranslation);
Matrix4 PoseMatrix(const ChannelPose& pose);

}  // namespace platform
