/*
 * Plays keyframed animation sets on a fixed number of tracks and blends them into matrices the
 * caller owns. AdvanceTime drives it: tracks move on, the clock advances, due events change the
 * tracks, and a pose is written for the registered outputs. Setters and key functions only change
 * stored state, which shows in the matrices when a pose is next written. Tracks refer to sets by
 * index, outputs to channels by frame name.
 */
#include "platform/model/AnimationController.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace platform {

namespace {

// Binary search for the first key later than ticks, so keys must be sorted by time. With keys at
// 0, 10 and 20, ticks 10 gives 2, ticks 25 gives 3 and ticks -1 gives 0.
template <typename Key>
std::size_t KeyAfter(const std::vector<Key>& keys, double ticks) {
    return static_cast<std::size_t>(
        std::upper_bound(keys.begin(), keys.end(), ticks,
                         [](double t, const Key& key) { return t < key.time; }) -
        keys.begin());
}

Vector3 SampleVector(const std::vector<VectorKey>& keys, double ticks, const Vector3& fallback) {
    if (keys.empty()) return fallback;
    const std::size_t next = KeyAfter(keys, ticks);
    if (next == 0) return keys.front().value;
    if (next == keys.size()) return keys.back().value;
    const VectorKey& a = keys[next - 1];
    const VectorKey& b = keys[next];
    // Here a.time <= ticks < b.time, so the divisor is above 0. Keys at 10 and 20 with ticks 15
    // give f = 0.5.
    const float f = static_cast<float>((ticks - a.time) / (b.time - a.time));
    return a.value + (b.value - a.value) * f;
}

// Follows the arc between two unit quaternions, which keeps the turning speed even over f.
Vector4 Slerp(Vector4 a, Vector4 b, float f) {
    float cosine = glm::dot(a, b);
    // Neighbouring keys rebuilt from matrices may hold opposite signs of one rotation.
    if (cosine < 0.0f) {
        b = -b;
        cosine = -cosine;
    }
    // For nearly equal rotations the sine below approaches 0 and the division loses its precision,
    // so these are blended linearly and normalised.
    if (cosine > 0.9995f) return glm::normalize(a + (b - a) * f);
    const float angle = std::acos(cosine);
    const float sine = std::sin(angle);
    return a * (std::sin((1.0f - f) * angle) / sine) + b * (std::sin(f * angle) / sine);
}

Vector4 SampleRotation(const std::vector<QuaternionKey>& keys, double ticks) {
    if (keys.empty()) return {0.0f, 0.0f, 0.0f, 1.0f};
    const std::size_t next = KeyAfter(keys, ticks);
    if (next == 0) return keys.front().value;
    if (next == keys.size()) return keys.back().value;
    const QuaternionKey& a = keys[next - 1];
    const QuaternionKey& b = keys[next];
    return Slerp(a.value, b.value, static_cast<float>((ticks - a.time) / (b.time - a.time)));
}

// The clamp keeps an event applied after its end from overshooting. Easing starts and ends slowly:
// 0.25 gives 0.15625, while 0.5 stays 0.5.
float Ease(float f, Transition how) {
    f = std::clamp(f, 0.0f, 1.0f);
    if (how == Transition::EaseInEaseOut) return f * f * (3.0f - 2.0f * f);
    return f;
}

}  // namespace

// Scale, rotation and translation have separate keys with their own times. A part without keys
// falls back to scale 1, no rotation or restTranslation.
ChannelPose SampleChannel(const AnimationChannel& channel, double ticks,
                          const Vector3& restTranslation) {
    ChannelPose pose;
    pose.scale = SampleVector(channel.scaleKeys, ticks, {1.0f, 1.0f, 1.0f});
    pose.rotation = SampleRotation(channel.rotationKeys, ticks);
    pose.translation = SampleVector(channel.positionKeys, ticks, restTranslation);
    return pose;
}

Matrix4 PoseMatrix(const ChannelPose& pose) {
    Matrix4 matrix = Matrix4::Scaling(pose.scale.x, pose.scale.y, pose.scale.z) *
                     Matrix4::RotationQuaternion(pose.rotation);
    matrix.SetTranslation(pose.translation);
    return matrix;
}

// Keeps the pointer, so the matrix must stay alive while poses are written. Its translation at
// this moment becomes the rest position for channels without position keys; register it before an
// animation has moved it.
void AnimationController::RegisterOutput(const std::string& frameName, Matrix4* matrix) {
    if (!matrix) return;
    outputs.push_back({frameName, matrix, matrix->Translation()});
}

int AnimationController::RegisterAnimationSet(const AnimationSet& set) {
    sets.push_back(set);
    return static_cast<int>(sets.size()) - 1;
}

bool AnimationController::UnregisterAnimationSet(int index) {
    if (index < 0 || index >= AnimationSetCount()) return false;
    sets.erase(sets.begin() + index);
    // Later sets moved down by one, and the tracks follow: after removing set 1, a track on set 3
    // refers to 2 and a track on set 1 falls back to 0. Indices the caller holds shift the same
    // way.
    for (TrackDescription& track : tracks) {
        if (track.animationSet > index)
            --track.animationSet;
        else if (track.animationSet == index)
            track.animationSet = 0;
    }
    return true;
}

// The pointer leads into the stored sets and may go stale when a set is registered or removed.
const AnimationSet* AnimationController::GetAnimationSet(int index) const {
    if (index < 0 || index >= AnimationSetCount()) return nullptr;
    return &sets[index];
}

// In seconds: 4800 ticks at 2400 per second give 2. A result of 0 makes WritePose skip the
// wrap-around.
double AnimationController::Period(int index) const {
    const AnimationSet* set = GetAnimationSet(index);
    if (!set || set->ticksPerSecond <= 0.0) return 0.0;
    return set->durationTicks / set->ticksPerSecond;
}

bool AnimationController::SetTrackAnimationSet(int track, int set) {
    if (!ValidTrack(track) || !GetAnimationSet(set)) return false;
    tracks[track].animationSet = set;
    return true;
}

bool AnimationController::SetTrackEnable(int track, bool enabled) {
    if (!ValidTrack(track)) return false;
    tracks[track].enabled = enabled;
    return true;
}

bool AnimationController::SetTrackPosition(int track, double position) {
    if (!ValidTrack(track)) return false;
    tracks[track].position = position;
    return true;
}

bool AnimationController::SetTrackSpeed(int track, float speed) {
    if (!ValidTrack(track)) return false;
    tracks[track].speed = speed;
    return true;
}

bool AnimationController::SetTrackWeight(int track, float weight) {
    if (!ValidTrack(track)) return false;
    tracks[track].weight = weight;
    return true;
}

TrackDescription AnimationController::GetTrackDescription(int track) const {
    return ValidTrack(track) ? tracks[track] : TrackDescription{};
}

// Only queues the change. start is measured on the controller's clock, not the track's position,
// and a negative duration counts as 0, an immediate change.
bool AnimationController::KeyTrackSpeed(int track, float value, double start, double duration,
                                        Transition how) {
    if (!ValidTrack(track)) return false;
    events[track].push_back(
        {EventKind::Speed, start, std::max(duration, 0.0), value, 0.0f, false, how});
    return true;
}

bool AnimationController::KeyTrackWeight(int track, float value, double start, double duration,
                                         Transition how) {
    if (!ValidTrack(track)) return false;
    events[track].push_back(
        {EventKind::Weight, start, std::max(duration, 0.0), value, 0.0f, false, how});
    return true;
}

bool AnimationController::KeyTrackEnable(int track, bool enabled, double at) {
    if (!ValidTrack(track)) return false;
    events[track].push_back(
        {EventKind::Enable, at, 0.0, enabled ? 1.0f : 0.0f, 0.0f, false, Transition::Linear});
    return true;
}

bool AnimationController::UnkeyAllTrackEvents(int track) {
    if (!ValidTrack(track)) return false;
    events[track].clear();
    return true;
}

int AnimationController::PendingEventCount(int track) const {
    return ValidTrack(track) ? static_cast<int>(events[track].size()) : 0;
}

// Events apply in the order they were keyed, so when two act on the same value in one step, the
// one keyed last wins.
void AnimationController::ApplyEvents(int track) {
    TrackDescription& description = tracks[track];
    std::vector<TrackEvent>& list = events[track];
    for (TrackEvent& event : list) {
        if (event.start > time) continue;
        if (event.kind == EventKind::Enable) {
            description.enabled = event.to != 0.0f;
            event.begun = true;
            continue;
        }
        float& value = event.kind == EventKind::Speed ? description.speed : description.weight;
        // The starting value is taken when the event first applies, not when it is keyed. A linear
        // fade from weight 1 to 0 that begins at time 5 and lasts 2 stands at 0.5 at time 6.
        if (!event.begun) {
            event.from = value;
            event.begun = true;
        }
        const float f =
            event.duration > 0.0
                ? Ease(static_cast<float>((time - event.start) / event.duration), event.how)
                : 1.0f;
        value = event.from + (event.to - event.from) * f;
    }
    // Runs after the loop, so an event whose whole span fell within one large step still sets its
    // final value before it goes.
    std::erase_if(list, [this](const TrackEvent& event) {
        return event.begun && time >= event.start + event.duration;
    });
}

void AnimationController::AdvanceTime(double dt) {
    // Positions move before this step's events apply: a new speed counts from the next step on,
    // while a new weight or enabled state already counts in this pose.
    for (TrackDescription& track : tracks) {
        if (track.enabled) track.position += dt * track.speed;
    }
    time += dt;
    for (int track = 0; track < kTrackCount; ++track) ApplyEvents(track);
    WritePose();
}

// Weights are relative and need not add up to 1: heights 0 and 8 with weights 3 and 1 blend to 2.
void AnimationController::WritePose() {
    for (const Output& output : outputs) {
        float totalWeight = 0.0f;
        Vector3 scale{0.0f}, translation{0.0f};
        Vector4 rotation{0.0f};
        bool first = true;
        Vector4 reference{0.0f};
        for (const TrackDescription& track : tracks) {
            if (!track.enabled || track.weight <= 0.0f) continue;
            const AnimationSet* set = GetAnimationSet(track.animationSet);
            if (!set) continue;
            const auto channel = std::find_if(
                set->channels.begin(), set->channels.end(),
                [&](const AnimationChannel& c) { return c.frameName == output.frameName; });
            if (channel == set->channels.end()) continue;
            const double period = Period(track.animationSet);
            double seconds = track.position;
            if (period > 0.0) {
                // fmod keeps the sign, so backward play is shifted up: with period 2, position
                // -0.5 becomes 1.5.
                seconds = std::fmod(seconds, period);
                if (seconds < 0.0) seconds += period;
            }
            const ChannelPose pose =
                SampleChannel(*channel, seconds * set->ticksPerSecond, output.bindTranslation);
            Vector4 q = pose.rotation;
            // A quaternion and its negative are one rotation but would cancel in the sum, so the
            // first contributing track sets the sign the others follow.
            if (first) {
                reference = q;
                first = false;
            } else if (glm::dot(reference, q) < 0.0f) {
                q = -q;
            }
            scale += pose.scale * track.weight;
            translation += pose.translation * track.weight;
            rotation += q * track.weight;
            totalWeight += track.weight;
        }
        // With no contributing track the matrix keeps what it held, and the division by zero is
        // avoided.
        if (totalWeight <= 0.0f) continue;
        ChannelPose blended;
        blended.scale = scale / totalWeight;
        blended.translation = translation / totalWeight;
        blended.rotation = glm::normalize(rotation);
        *output.matrix = PoseMatrix(blended);
    }
}

}  // namespace platform
