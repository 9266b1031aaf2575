/*
 * Builds a character's animations as one list of frames. Choreographer describes motion either as
 * key poses with times or, for the idle and run loops, as a pose computed directly from the time.
 * BuildTimeline and BuildEmoTimeline pair such a motion with its segment data in a Plan, and
 * Sampled plays each plan at kFramesPerSecond, adds the swing of the sway bones, turns angles into
 * bone rotations and appends the poses. Until that last step a pose is a sparse Channels value, in
 * which a bone without an entry stands at its bind rotation.
 */
#include "tools/contentgen/Animations.h"

#include <cmath>
#include <functional>
#include <map>
#include <set>

namespace contentgen {

namespace {

// Key poses: per bone Euler angles in degrees (pitch about x, yaw about y, roll about z) in the
// bone's bind frame, a translation of the hips and a blink amount.
struct Channels {
    // Keyed by bone name. A name that the skeleton lacks is ignored when the poses are made, so a
    // misspelt bone gives no error, just no motion.
    std::map<std::string, Vec3> euler;
    // Offset from the rest position, not an absolute height: a negative y lowers the body.
    Vec3 hips;
    // 0 is open and 1 is closed. Sums above 1 are allowed here, since Sampled clamps the value.
    double blink = 0;
};

// A pose to be reached at `time`, in seconds from the start of the segment. Keys are listed in
// ascending time, which Sample relies on.
struct Key {
    double time;
    Channels pose;
};

// A bone without an entry reads as zero angles, so poses need to name just the bones they move.
Vec3 Get(const Channels& c, const std::string& bone) {
    auto it = c.euler.find(bone);
    return it == c.euler.end() ? Vec3{} : it->second;
}

// Blends over the union of both poses' bones, so a bone named in one of them moves to or from zero
// instead of jumping. The angles are blended as plain numbers without wrapping at 360, which Spin
// uses to make a full turn.
Channels Mix(const Channels& a, const Channels& b, double t) {
    Channels r;
    std::set<std::string> names;
    for (auto& [n, v] : a.euler) names.insert(n);
    for (auto& [n, v] : b.euler) names.insert(n);
    for (auto& n : names) r.euler[n] = Lerp(Get(a, n), Get(b, n), t);
    r.hips = Lerp(a.hips, b.hips, t);
    r.blink = a.blink + (b.blink - a.blink) * t;
    return r;
}

// Eased interpolation through the keys (each pair blends with a smooth step).
Channels Sample(const std::vector<Key>& keys, double u) {
    // Holds the first pose before its time. The list must not be empty, as front() is undefined on
    // an empty vector.
    if (u <= keys.front().time) return keys.front().pose;
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        if (u < keys[i + 1].time) {
            // The divisor is above zero even when two keys share a time: u is at or past
            // keys[i].time here and below keys[i + 1].time. In Wave, u = 0.225 lies between the
            // keys at 0 and 0.45 and gives t = 0.5.
            double t = (u - keys[i].time) / (keys[i + 1].time - keys[i].time);
            return Mix(keys[i].pose, keys[i + 1].pose, SmoothStep(0, 1, t));
        }
    }
    // Past the last key its pose is held, so a segment longer than its keys freezes rather than
    // running out of data.
    return keys.back().pose;
}

// Sine that repeats after `period` seconds; the phase is in radians. Passing half a loop's length
// as the period gives two swings in the loop and still meets at the ends.
double Cycle(double u, double period, double phase = 0) {
    return std::sin(2 * kPi * (u / period) + phase);
}

// Bump of height 1 centred at `at`, `width` seconds wide.
double Bump(double u, double at, double width) {
    // d runs from -1 to 1 across the bump, and outside that the result is 0. With at = 1.3 and
    // width = 0.22 it is nonzero between 1.19 and 1.41 seconds.
    double d = (u - at) / (width * 0.5);
    return d <= -1 || d >= 1 ? 0 : 0.5 * (1 + std::cos(kPi * d));
}

// Makes the poses and key lists for one character. The helpers Arm, Leg, Set and Crouch edit a
// Channels in place and replace a bone's whole entry, so the order of calls matters where two of
// them touch the same bone. It keeps references into the Character, which must outlive it.
class Choreographer {
  public:
    explicit Choreographer(const Character& c) : c_(c), p_(c.body) {
        size_ = p_.legLength;  // motion amplitudes scale with the legs
    }

    // Rest pose: arms relaxed a little closer to the body, elbows slightly bent.
    Channels Neutral() const {
        Channels n;
        // Arm subtracts armDownDegrees again, so the upper arm's roll comes out as 10 degrees
        // towards the body whatever the character's bind pose is: -10 on the left, +10 on the
        // right.
        double rest = p_.armDownDegrees - 10;
        Arm(n, 1, rest, 6, 12);
        Arm(n, -1, rest, 6, 12);
        return n;
    }

    // Arm of side s (+1 left, -1 right): `raise` degrees from hanging straight down (90 is
    // out to the side, 180 straight up), `forward` swing, `elbow` bend.
    void Arm(Channels& c, int s, double raise, double forward, double elbow) const {
        std::string sfx = s > 0 ? "_L" : "_R";
        // The roll is measured from the bind pose, in which the arm already stands armDownDegrees
        // from hanging; a raise equal to that angle gives no roll. Multiplying by s mirrors the
        // two sides.
        c.euler["UpperArm" + sfx] = {forward, 0, (raise - p_.armDownDegrees) * s};
        c.euler["LowerArm" + sfx] = {elbow, 0, 0};
    }
    // Leg of side s: `forward` swings the thigh, `knee` is a positive bend, `spread` moves the leg
    // outward on either side, `ankle` pitches the foot. All three bones are overwritten, so
    // leaving out spread or ankle resets them to 0.
    void Leg(Channels& c, int s, double forward, double knee, double spread = 0,
             double ankle = 0) const {
        std::string sfx = s > 0 ? "_L" : "_R";
        c.euler["UpperLeg" + sfx] = {forward, 0, spread * s};
        c.euler["LowerLeg" + sfx] = {-knee, 0, 0};
        c.euler["Foot" + sfx] = {ankle, 0, 0};
    }
    static void Set(Channels& c, const std::string& bone, double pitch, double yaw, double roll) {
        c.euler[bone] = {pitch, yaw, roll};
    }

    // Crouch that keeps the feet on the ground: hips down, thighs forward, knees bent.
    void Crouch(Channels& c, double amount) const {
        // An amount of 1 bends the knees by 70 degrees. The thigh gets half of the bend forward,
        // the knee takes the full bend back and the foot gets the other half, so 35 - 70 + 35 = 0
        // and the sole stays level.
        double bend = 70 * amount;
        Leg(c, 1, bend * 0.5, bend, 4 * amount, bend * 0.5);
        Leg(c, -1, bend * 0.5, bend, 4 * amount, bend * 0.5);
        // Thigh and shin both tilt by half the bend, and each loses length * (1 - cos) of its
        // height. For amount 0.8 that is 28 degrees, about 12 percent of each length.
        double drop = p_.upperLeg * (1 - std::cos(Radians(bend * 0.5))) +
                      p_.lowerLeg * (1 - std::cos(Radians(bend * 0.5)));
        // Subtracts from the hips offset already in the pose, whereas the legs and the Spine below
        // are replaced.
        c.hips.y -= drop;
        // A pose that wants another Spine angle has to set it after calling Crouch, as Sit and
        // GetUpFromSide do.
        Set(c, "Spine", -8 * amount, 0, 0);
    }

    // Takes legLength as the standing height of the hips and leaves them 0.9 of the body's half
    // depth above the ground, so that the back rests on it.
    double LyingBackDrop() const { return p_.legLength - 0.9 * p_.bodyRadius * p_.bodyDepth; }
    // Leaves the hips 0.6 units above the ground, a fixed height that does not scale with the
    // body. The result lowers the hips only while legLength is above 0.6.
    double SittingDrop() const { return p_.legLength - 0.6; }

    std::vector<Key> Wave() const {
        std::vector<Key> k;
        Channels n = Neutral();
        k.push_back({0.0, n});
        // Right hand up beside the head (not behind it), the forearm swinging side to side.
        Channels up = n;
        Arm(up, -1, 118, 18, 0);
        // Must follow the Arm call, which would overwrite this entry. The roll, which Arm leaves
        // at 0 for the forearm, is what swings the hand sideways.
        up.euler["LowerArm_R"] = {8, 0, -40};
        Set(up, "Head", 0, -10, 8);
        Set(up, "Spine", 0, -6, 4);
        Set(up, "Chest", 0, 0, 5);
        k.push_back({0.45, up});
        for (int i = 0; i < 4; ++i) {
            Channels w = up;
            // Alternates 26 degrees beyond and 24 degrees short of the -40 of the raised pose,
            // with keys at 0.75, 1.05, 1.35 and 1.65 seconds.
            w.euler["LowerArm_R"] = {8, 0, i % 2 == 0 ? -66.0 : -16.0};
            w.euler["Head"] = {0, -10, i % 2 == 0 ? 4.0 : 11.0};
            k.push_back({0.75 + i * 0.3, w});
        }
        k.push_back({2.0, up});
        k.push_back({2.6, n});
        return k;
    }

    std::vector<Key> Jump() const {
        std::vector<Key> k;
        Channels n = Neutral();
        k.push_back({0.0, n});
        Channels crouch = n;
        Crouch(crouch, 0.8);
        Arm(crouch, 1, 30, -35, 20);
        Arm(crouch, -1, 30, -35, 20);
        k.push_back({0.35, crouch});
        Channels air = n;
        air.hips.y = size_ * 1.3;
        Arm(air, 1, 160, 0, 10);
        Arm(air, -1, 160, 0, 10);
        Leg(air, 1, 25, 45, 6, 20);
        Leg(air, -1, 10, 30, 6, 20);
        Set(air, "Head", 12, 0, 0);
        air.blink = 0;
        k.push_back({0.75, air});
        Channels top = air;
        // Just 0.1 of a leg length above the previous key, so the rise slows down and the
        // character seems to hang at the crest.
        top.hips.y = size_ * 1.4;
        k.push_back({0.9, top});
        Channels land = crouch;
        Crouch(land, 0.1);
        Arm(land, 1, 70, 10, 20);
        Arm(land, -1, 70, 10, 20);
        k.push_back({1.25, land});
        k.push_back({1.8, n});
        return k;
    }

    std::vector<Key> Dance() const {
        std::vector<Key> k;
        Channels n = Neutral();
        k.push_back({0.0, n});
        double beat = 0.5;
        for (int i = 0; i < 8; ++i) {
            // Side of this beat: the whole pose is mirrored through s, so one description serves
            // both directions.
            int s = i % 2 == 0 ? 1 : -1;
            Channels d = n;
            d.hips = {s * 0.12 * size_, -0.08 * size_, 0};
            Set(d, "Hips", 0, s * 8, s * 6);
            Set(d, "Spine", 0, 0, -s * 8);
            Set(d, "Chest", 0, s * 6, -s * 4);
            // The nod changes every second beat (6, 6, -4, -4) while the sway changes on each, so
            // the pattern repeats after four beats, not two.
            Set(d, "Head", (i % 4 < 2) ? 6 : -4, -s * 8, s * 10);
            Arm(d, s, 150, 0, 40);
            Arm(d, -s, 50, 30, 70);
            Leg(d, s, 14, 22, 6, 8);
            Leg(d, -s, -4, 4, 2, 0);
            k.push_back({0.35 + i * beat, d});
        }
        k.push_back({4.2, n});
        return k;
    }

    std::vector<Key> Bow() const {
        std::vector<Key> k;
        Channels n = Neutral();
        k.push_back({0.0, n});
        Channels bow = n;
        Set(bow, "Spine", -22, 0, 0);
        Set(bow, "Chest", -18, 0, 0);
        Set(bow, "Head", -18, 0, 0);
        Arm(bow, -1, 30, 70, 80);  // hand across the tummy
        Arm(bow, 1, 25, -30, 10);  // other arm behind
        Leg(bow, 1, 10, 6, 0, -4);
        Leg(bow, -1, 10, 6, 0, -4);
        bow.hips = {0, -0.05 * size_, 0.15 * size_};
        k.push_back({0.7, bow});
        // The same pose again 0.8 seconds later holds the bow still; with one key the body would
        // start to rise at once.
        k.push_back({1.5, bow});
        Channels rise = n;
        Set(rise, "Head", 6, 0, -6);
        k.push_back({2.0, rise});
        k.push_back({2.5, n});
        return k;
    }

    std::vector<Key> Stretch() const {
        std::vector<Key> k;
        Channels n = Neutral();
        k.push_back({0.0, n});
        Channels up = n;
        Arm(up, 1, 172, -6, 8);
        Arm(up, -1, 172, -6, 8);
        Set(up, "Spine", 8, 0, 0);
        Set(up, "Chest", 8, 0, 0);
        Set(up, "Head", 20, 0, 0);
        Leg(up, 1, 0, 0, 0, -18);
        Leg(up, -1, 0, 0, 0, -18);
        up.hips.y = 0.08 * size_;
        // The side leans copy this pose, so the eyes stay shut from 0.8 to 2.2 seconds and are
        // still a little closed at 2.7.
        up.blink = 1;
        k.push_back({0.8, up});
        Channels lean = up;
        Set(lean, "Spine", 4, 0, 12);
        Set(lean, "Chest", 4, 0, 10);
        k.push_back({1.5, lean});
        Channels lean2 = up;
        Set(lean2, "Spine", 4, 0, -12);
        Set(lean2, "Chest", 4, 0, -10);
        k.push_back({2.2, lean2});
        Channels down = n;
        down.blink = 0.3;
        k.push_back({2.7, down});
        k.push_back({3.1, n});
        return k;
    }

    std::vector<Key> LookAround() const {
        std::vector<Key> k;
        Channels n = Neutral();
        k.push_back({0.0, n});
        Channels visor = n;
        Arm(visor, -1, 95, 70, 120);  // hand to the brow
        k.push_back({0.5, visor});
        for (int i = 0; i < 2; ++i) {
            int s = i == 0 ? 1 : -1;
            Channels look = visor;
            // The turn is shared among Head, Neck, Chest and Spine, so that no single joint has to
            // carry it.
            Set(look, "Head", 4, s * 40, 0);
            Set(look, "Chest", 0, s * 14, 0);
            Set(look, "Spine", 0, s * 8, 0);
            look.euler["Neck"] = {0, s * 10.0, 0};
            k.push_back({0.9 + i * 1.0, look});
            // Second key with the same pose: the gaze rests for 0.4 seconds, from 0.9 to 1.3 on
            // one side and from 1.9 to 2.3 on the other.
            k.push_back({1.3 + i * 1.0, look});
        }
        Channels shrug = n;
        Arm(shrug, 1, 40, 20, 70);
        Arm(shrug, -1, 40, 20, 70);
        Set(shrug, "Head", 0, 0, 14);
        k.push_back({2.9, shrug});
        k.push_back({3.4, n});
        return k;
    }

    std::vector<Key> Spin() const {
        std::vector<Key> k;
        Channels n = Neutral();
        k.push_back({0.0, n});
        Channels wind = n;
        Crouch(wind, 0.3);
        Set(wind, "Hips", 0, 25, 0);
        k.push_back({0.3, wind});
        for (int i = 1; i <= 4; ++i) {
            Channels s = n;
            Arm(s, 1, 100, 0, 10);
            Arm(s, -1, 100, 0, 10);
            // Four equal steps from the wind-up yaw of 25 degrees: -71.25, -167.5, -263.75 and
            // finally 25 - 385 = -360. Each step stays below 180 degrees.
            Set(s, "Hips", 0, 25 - 96.25 * i, 0);
            // A low hop over the turn: highest at i = 2 and back at 0 when i = 4.
            s.hips.y = 0.15 * size_ * std::sin(kPi * i / 4);
            Leg(s, 1, 20, 30);
            k.push_back({0.3 + i * 0.28, s});
        }
        Channels done = n;
        Set(done, "Hips", 0, -360, 0);
        Arm(done, 1, 120, 0, 10);
        Arm(done, -1, 120, 0, 10);
        k.push_back({1.8, done});
        Channels end = n;
        // The yaw stays at -360, which looks the same as 0. Ending on the plain neutral pose would
        // make Mix blend from -360 to 0 and spin the character back during the last 0.4 seconds.
        Set(end, "Hips", 0, -360, 0);
        k.push_back({2.2, end});
        return k;
    }

    // Emo: both arms sweep up and out in an arc while the body twists, like a little magic
    // show, then a bow of the head.
    std::vector<Key> SparkleShow() const {
        std::vector<Key> k;
        Channels n = Neutral();
        k.push_back({0.0, n});
        Channels gather = n;
        Crouch(gather, 0.25);
        Arm(gather, 1, 40, 45, 70);
        Arm(gather, -1, 40, 45, 70);
        Set(gather, "Head", 12, 0, 0);
        k.push_back({0.35, gather});
        for (int i = 0; i < 3; ++i) {
            Channels burst = n;
            burst.hips.y = 0.12 * size_;
            // Each burst opens the arms lower than the one before, at 150, 130 and 110 degrees,
            // which draws the arc downwards.
            Arm(burst, 1, 150 - 20 * i, 10, 5);
            Arm(burst, -1, 150 - 20 * i, 10, 5);
            Set(burst, "Chest", 0, i % 2 == 0 ? 18.0 : -18.0, 0);
            Set(burst, "Head", -10, i % 2 == 0 ? -12.0 : 12.0, i % 2 == 0 ? 6.0 : -6.0);
            k.push_back({0.7 + i * 0.4, burst});
        }
        Channels bow = n;
        Set(bow, "Head", 22, 0, 0);
        Set(bow, "Spine", 12, 0, 0);
        Arm(bow, 1, 60, -20, 30);
        Arm(bow, -1, 60, -20, 30);
        k.push_back({2.0, bow});
        k.push_back({2.5, n});
        return k;
    }

    // Emo: the right hand holds something up (the emo's balloon) while the body sways to and
    // fro and the free arm waves. It starts and ends holding the balloon up, so that played
    // again and again the hand never drops it between two rounds.
    std::vector<Key> BalloonFloat() const {
        std::vector<Key> k;
        const Channels n = Neutral();
        // Pose number i of the sway. Just the parity of i matters, so hold(0), hold(2) and hold(4)
        // are the same pose, while the right arm is equal in both kinds.
        auto hold = [&](int i) {
            Channels pose = n;
            Arm(pose, -1, 150, -8, 6);
            Arm(pose, 1, 60 + (i % 2) * 30, 10, 30);
            Set(pose, "Hips", 0, 0, i % 2 == 0 ? 5.0 : -5.0);
            Set(pose, "Head", -14, 0, i % 2 == 0 ? -8.0 : 8.0);
            pose.hips.y = 0.06 * size_ * (i % 2);
            return pose;
        };
        k.push_back({0.0, hold(0)});
        for (int i = 0; i < 5; ++i) k.push_back({0.4 + i * 0.5, hold(i)});
        // Equal to the pose at time 0, so the round closes without a jump. It also equals hold(4)
        // at 2.4 seconds, so the body rests for the last 0.8 seconds.
        k.push_back({3.2, hold(0)});
        return k;
    }

    std::vector<Key> Cheer() const {
        std::vector<Key> k;
        Channels n = Neutral();
        k.push_back({0.0, n});
        for (int i = 0; i < 2; ++i) {
            Channels dip = n;
            Crouch(dip, 0.4);
            Arm(dip, 1, 120, 0, 40);
            Arm(dip, -1, 120, 0, 40);
            // Dips fall at 0.25 and 0.95 seconds, hops at 0.55 and 1.25: the second round is the
            // first one shifted by 0.7.
            k.push_back({0.25 + i * 0.7, dip});
            Channels hop = n;
            hop.hips.y = 0.55 * size_;
            Arm(hop, 1, 165, -5, 5);
            Arm(hop, -1, 165, -5, 5);
            Set(hop, "Head", 15, 0, i == 0 ? 8 : -8);
            Leg(hop, 1, 20, 50, 5, 20);
            Leg(hop, -1, 20, 50, 5, 20);
            k.push_back({0.55 + i * 0.7, hop});
        }
        Channels land = n;
        Crouch(land, 0.25);
        k.push_back({1.85, land});
        k.push_back({2.3, n});
        return k;
    }

    // Sits down on the spot, swings its legs, and stands up again.
    std::vector<Key> Sit() const {
        std::vector<Key> k;
        Channels n = Neutral();
        k.push_back({0.0, n});
        Channels low = n;
        Crouch(low, 0.7);
        Arm(low, 1, 35, 30, 20);
        Arm(low, -1, 35, 30, 20);
        k.push_back({0.45, low});
        for (int i = 0; i < 4; ++i) {
            Channels sit = n;
            sit.hips = {0, -SittingDrop(), 0};
            int s = i % 2 == 0 ? 1 : -1;
            // One leg is stretched forward while the other hangs with a deeper bend, and s swaps
            // them at each key, which makes the swing.
            Leg(sit, s, 95, 25, 10);
            Leg(sit, -s, 80, 55, 10);
            Arm(sit, 1, 30, -25, 10);
            Arm(sit, -1, 30, -25, 10);
            Set(sit, "Spine", -4, 0, 0);
            Set(sit, "Head", 10, s * 12, s * 6);
            k.push_back({0.9 + i * 0.45, sit});
        }
        Channels kneel = n;
        Crouch(kneel, 0.8);
        Set(kneel, "Spine", -14, 0, 0);
        k.push_back({3.0, kneel});
        k.push_back({3.6, n});
        return k;
    }

    // Getting up after a fall that left the character on its back.
    std::vector<Key> GetUpFromBack() const {
        std::vector<Key> k;
        Channels lying = Neutral();
        // A pitch of 90 degrees on the Hips lays the whole body on its back, and the hips are
        // lowered to match. The segment opens in this pose, not in the neutral one.
        Set(lying, "Hips", 90, 0, 0);
        lying.hips = {0, -LyingBackDrop(), 0};
        Arm(lying, 1, 80, 0, 10);
        Arm(lying, -1, 80, 0, 10);
        Leg(lying, 1, 0, 10, 12);
        Leg(lying, -1, 0, 10, 12);
        Set(lying, "Head", -10, 0, 0);
        lying.blink = 1;
        k.push_back({0.0, lying});
        Channels wake = lying;
        wake.blink = 0;
        Set(wake, "Head", -25, 20, 0);
        k.push_back({0.5, wake});
        Channels sit = Neutral();
        sit.hips = {0, -SittingDrop(), 0};
        Leg(sit, 1, 85, 10, 14);
        Leg(sit, -1, 85, 10, 14);
        Arm(sit, 1, 30, -40, 10);
        Arm(sit, -1, 30, -40, 10);
        Set(sit, "Head", 0, -15, 12);
        k.push_back({1.2, sit});
        Channels kneel = Neutral();
        // Partway between sitting and standing: the hips keep 60 percent of the sitting drop and
        // move along z while the knees fold underneath.
        kneel.hips = {0, -SittingDrop() * 0.6, -0.3 * size_};
        Set(kneel, "Hips", -15, 0, 0);
        Leg(kneel, 1, 80, 110, 8, 30);
        Leg(kneel, -1, 50, 100, 8, 40);
        Arm(kneel, 1, 40, 40, 30);
        Arm(kneel, -1, 40, 40, 30);
        Set(kneel, "Spine", -10, 0, 0);
        k.push_back({1.7, kneel});
        Channels up = Neutral();
        Set(up, "Head", 0, 0, 12);
        k.push_back({2.3, up});
        Channels shake = Neutral();
        Set(shake, "Head", 0, 0, -12);
        k.push_back({2.6, shake});
        k.push_back({2.9, Neutral()});
        return k;
    }

    // Getting up after landing face down: push up on the arms, kneel, stand, dust off.
    std::vector<Key> GetUpFromFront() const {
        std::vector<Key> k;
        Channels lying = Neutral();
        // The opposite sign to GetUpFromBack turns the face to the ground; the same drop serves
        // for both.
        Set(lying, "Hips", -88, 0, 0);
        lying.hips = {0, -LyingBackDrop(), 0};
        Arm(lying, 1, 120, 0, 20);
        Arm(lying, -1, 120, 0, 20);
        Leg(lying, 1, 0, 15, 10);
        Leg(lying, -1, 0, 25, 10);
        Set(lying, "Head", 20, 0, 0);
        lying.blink = 1;
        k.push_back({0.0, lying});
        Channels push = Neutral();
        Set(push, "Hips", -60, 0, 0);
        push.hips = {0, -LyingBackDrop() * 0.8, 0};
        Arm(push, 1, 20, -60, 5);
        Arm(push, -1, 20, -60, 5);
        Leg(push, 1, 30, 60, 8);
        Leg(push, -1, 30, 60, 8);
        Set(push, "Head", 30, 0, 0);
        k.push_back({0.7, push});
        Channels kneel = Neutral();
        kneel.hips = {0, -SittingDrop() * 0.55, 0};
        Set(kneel, "Hips", -20, 0, 0);
        Leg(kneel, 1, 95, 110, 8, 30);
        Leg(kneel, -1, 40, 95, 8, 40);
        Arm(kneel, 1, 30, 50, 40);
        Arm(kneel, -1, 30, 50, 40);
        k.push_back({1.4, kneel});
        Channels stand = Neutral();
        Set(stand, "Spine", -12, 0, 0);
        Arm(stand, 1, 25, 30, 60);
        Arm(stand, -1, 25, 30, 60);
        k.push_back({2.0, stand});
        for (int i = 0; i < 2; ++i) {
            Channels dust = Neutral();
            // The left arm brushes first, then the right; the other arm stays as Neutral set it.
            Arm(dust, i == 0 ? 1 : -1, 30, 45, 95);
            Set(dust, "Spine", -8, i == 0 ? 10 : -10, 0);
            Set(dust, "Head", -10, i == 0 ? 10 : -10, 0);
            k.push_back({2.35 + i * 0.35, dust});
        }
        k.push_back({3.3, Neutral()});
        return k;
    }

    // Getting up after landing on its side: roll to sitting, a dizzy head circle, stand.
    std::vector<Key> GetUpFromSide() const {
        std::vector<Key> k;
        Channels lying = Neutral();
        Set(lying, "Hips", 0, 0, 85);
        lying.hips = {0, -LyingBackDrop() * 0.9, 0};
        Arm(lying, 1, 150, 10, 30);
        Arm(lying, -1, 40, 20, 40);
        Leg(lying, 1, 20, 40, 5);
        Leg(lying, -1, 35, 60, 5);
        lying.blink = 1;
        k.push_back({0.0, lying});
        Channels sit = Neutral();
        sit.hips = {0, -SittingDrop(), 0};
        Leg(sit, 1, 85, 20, 18);
        Leg(sit, -1, 80, 30, 18);
        Arm(sit, 1, 35, -30, 10);
        Arm(sit, -1, 35, -30, 10);
        k.push_back({0.8, sit});
        for (int i = 0; i < 4; ++i) {
            Channels dizzy = sit;
            // Quarter turns: pitch follows the sine and roll the cosine, so the head goes through
            // (0, 12), (12, 0), (0, -12) and (-12, 0) and describes a circle.
            double a = kPi / 2 * i;
            Set(dizzy, "Head", 12 * std::sin(a), 0, 12 * std::cos(a));
            Set(dizzy, "Spine", 4 * std::sin(a), 0, 5 * std::cos(a));
            k.push_back({1.1 + i * 0.22, dizzy});
        }
        Channels kneel = Neutral();
        Crouch(kneel, 0.9);
        Set(kneel, "Spine", -16, 0, 0);
        Arm(kneel, 1, 30, 40, 30);
        Arm(kneel, -1, 30, 40, 30);
        k.push_back({2.2, kneel});
        Channels shake = Neutral();
        Set(shake, "Head", 0, 14, 0);
        k.push_back({2.7, shake});
        Channels shake2 = Neutral();
        Set(shake2, "Head", 0, -14, 0);
        k.push_back({2.95, shake2});
        k.push_back({3.3, Neutral()});
        return k;
    }

    // Procedural loops.
    Channels Idle(double u, double period) const {
        // Pose of the idle loop at u seconds. The cycles run over the period or half of it, so the
        // pose at the end equals the one at the start; a new term has to keep to that or the loop
        // will jump.
        Channels c = Neutral();
        double b = c_.bounce;
        double breath = Cycle(u, period / 2);
        c.euler["Chest"] = {-1.6 * breath, 0, 0};
        c.euler["Spine"] = {0, 2.5 * b * Cycle(u, period, 0.5), 1.8 * b * Cycle(u, period)};
        c.euler["Hips"] = {0, 0, 1.5 * (b - 0.7) * Cycle(u, period / 2, 0.4)};
        c.euler["Head"] = {2.5 * Cycle(u, period, 1.2), 7 * Cycle(u, period, 2.0),
                           5 * b * Cycle(u, period, 0.3)};
        double rest = p_.armDownDegrees - 10;
        Arm(c, 1, rest + 3 * breath, 6 + 3 * b * Cycle(u, period, 0.7), 12 + 4 * breath);
        Arm(c, -1, rest + 3 * breath, 6 + 3 * b * Cycle(u, period, 2.7), 12 + 4 * breath);
        // 1 + breath lies between 0 and 2, so with a positive bounce the hips sink by up to 0.05 *
        // bounce leg lengths and do not rise above rest.
        c.hips.y = -0.025 * b * size_ * (1 + breath);
        // Two blinks per loop, one near the start and one 0.75 seconds before the end. Both bumps
        // are 0 at the seam as long as the period is longer than 1.41 seconds.
        c.blink = Bump(u, 1.3, 0.22) + Bump(u, period - 0.75, 0.22);
        return c;
    }

    Channels Run(double u, double period) const {
        Channels c = Neutral();
        double ph = 2 * kPi * u / period;
        double s = std::sin(ph), co = std::cos(ph);
        // The knee bends between 35 and 70 degrees, with the extra bend in the half of the stride
        // where the cosine is negative; the other leg uses the opposite sign and so runs half a
        // stride behind.
        Leg(c, 1, 38 * s, 35 + 35 * std::max(0.0, -co), 2, 10 * s);
        Leg(c, -1, -38 * s, 35 + 35 * std::max(0.0, co), 2, -10 * s);
        // Each arm swings against the leg of its own side, as in a natural run.
        Arm(c, 1, p_.armDownDegrees - 4, -42 * s, 70);
        Arm(c, -1, p_.armDownDegrees - 4, 42 * s, 70);
        c.euler["Spine"] = {-12, 8 * s, 0};
        c.euler["Chest"] = {-4, -10 * s, 0};
        c.euler["Head"] = {6, 4 * s, 0};
        c.euler["Hips"] = {0, -6 * s, 0};
        // Twice the stride's frequency gives one bounce per step: highest when the legs are
        // furthest apart, 0 when they pass each other.
        c.hips.y = 0.12 * size_ * (0.5 - 0.5 * std::cos(2 * ph));
        return c;
    }

    const Character& c_;
    const Proportions& p_;
    // The leg length, used as the unit for most hips offsets.
    double size_;
};

// One segment to be sampled: `motion` gives the pose for a time in seconds. The segment's
// startFrame is filled in by Sampled.
struct Plan {
    Segment segment;
    std::function<Channels(double)> motion;
    // When set, the time wraps at the segment's length and the sway runs at full strength
    // throughout.
    bool looping = false;
    double energy = 0.5;  // how much ears, tails and antennas swing
};

// Rounds to the nearest frame, since a product such as 2.9 * rate may come out just below the
// whole number and would lose a frame if truncated.
int Frames(double seconds) { return static_cast<int>(std::lround(seconds * kFramesPerSecond)); }

// Samples each plan into poses, one after the other on one time line.
Timeline Sampled(const Character& character, const std::vector<Plan>& plans) {
    const Skeleton& skeleton = character.figure.skeleton;
    Timeline line;
    int frame = 0;
    for (const Plan& plan : plans) {
        Segment s = plan.segment;
        s.startFrame = frame;
        int count = s.loopFrames + s.transitionFrames;
        double length = static_cast<double>(s.loopFrames) / kFramesPerSecond;
        // Both ends are included, so a segment yields count + 1 poses.
        for (int f = 0; f <= count; ++f) {
            double u = static_cast<double>(f) / kFramesPerSecond;
            // In a looping segment the transition frames replay the start of the loop. In a
            // one-shot segment they go on into the keys after `length`, which carry the return to
            // neutral.
            double local = plan.looping ? std::fmod(u, length) : u;
            Channels c = plan.motion(local);
            // Ears, tails and antennas swing with the motion; one-shot segments start and
            // end at rest.
            double envelope =
                plan.looping ? 1.0 : SmoothStep(0, 0.3, u) * SmoothStep(length, length - 0.3, u);
            double sway = plan.energy * envelope;
            // A loop gets a whole number of swings so that the ears meet at the seam: 0.8 seconds
            // / 0.6 rounds to 1 swing of 0.8 seconds. The lower limit of 1 keeps a very short loop
            // from dividing by zero.
            double swayPeriod =
                plan.looping ? length / std::max(1.0, std::round(length / 0.6)) : 0.6;
            for (std::size_t i = 0; i < character.swayBones.size(); ++i) {
                const std::string& b = character.swayBones[i];
                // i / 2 is an integer division, so bones 0 to 3 get phases 0, 0.9, 0.5 and 1.4.
                // Neighbours thus do not move in step.
                double phase = 0.9 * static_cast<double>(i % 2) + 0.5 * static_cast<double>(i / 2);
                double side = b.size() > 2 && b.substr(b.size() - 2) == "_R" ? -1 : 1;
                // Starts from the angles the motion has already set and adds the sway to them.
                Vec3 e = Get(c, b);
                e.x += 10 * sway * Cycle(local, swayPeriod, phase);
                e.z += 7 * sway * side * Cycle(local, swayPeriod, phase + 1.1);
                c.euler[b] = e;
            }
            Pose pose(skeleton.bones.size());
            for (std::size_t b = 0; b < skeleton.bones.size(); ++b) {
                Vec3 e = Get(c, skeleton.bones[b].name);
                pose[b].rotation = EulerDegrees(e.x, e.y, e.z);
            }
            // The index is used without a check, so the skeleton must have a "Hips" bone, whereas
            // the eyes below may be missing.
            pose[skeleton.Find("Hips")].translation = c.hips;
            double blink = Clamp01(c.blink);
            for (const char* eye : {"Eye_L", "Eye_R"}) {
                int e = skeleton.Find(eye);
                // Closing squashes the eye to 12 percent of its height, so a thin line remains.
                if (e >= 0) pose[e].scale = {1, 1 - 0.88 * blink, 1};
            }
            line.frames.push_back(pose);
        }
        // One frame of gap keeps the last key of this segment apart from the first of the next.
        line.frames.push_back(line.frames.back());
        // count + 1 sampled poses and the repeated one. This must match the number of frames
        // pushed above, or the startFrame of later segments would point to the wrong pose.
        frame += count + 2;
        line.segments.push_back(s);
    }
    return line;
}

}  // namespace

Timeline BuildTimeline(const Character& character) {
    Choreographer ch(character);
    // The returned function holds its own copy of the keys, so the list passed in may be a
    // temporary.
    auto keyed = [](std::vector<Key> keys) { return [keys](double u) { return Sample(keys, u); }; };
    // For the keyed plans below, length plus transition equals the time of the last key, for
    // example 2.2 + 0.4 = 2.6 for Wave. Changing the keys' times means changing these numbers too,
    // or the motion is cut short or freezes.
    auto seg = [](std::string name, std::string type, double length, double transition, char key,
                  std::string sound, bool loopSound, bool attachment) {
        Segment s;
        s.name = std::move(name);
        s.type = std::move(type);
        s.loopFrames = Frames(length);
        s.transitionFrames = Frames(transition);
        s.hotKey = key;
        s.sound = std::move(sound);
        s.loopSound = loopSound;
        s.showsAttachment = attachment;
        return s;
    };
    const std::string& n = character.figure.name;
    // Segments that pass this flag show the attachment just for characters that wear it; idle,
    // wave, spin and cheer show it for everyone.
    bool hat = character.wearsProp;
    std::vector<Plan> plans;
    double idle = character.idleSeconds;
    // The same idle length sets both the segment and the period of the motion, which is what
    // closes the loop.
    plans.push_back({seg("idle", "idle", idle, 0.5, 'I', "", false, true),
                     [&ch, idle](double u) { return ch.Idle(u, idle); }, true,
                     0.3 * character.bounce});
    // The 0.8 appears twice, as segment length and as stride period, and both must change
    // together. No hot key is assigned here or to the three recoveries.
    plans.push_back({seg("run", "run", 0.8, 0.2, 0, "", false, hat),
                     [&ch](double u) { return ch.Run(u, 0.8); }, true, 1.0});
    plans.push_back({seg("getup", "recovery", 2.5, 0.4, 0, n + "_Getup.wav", false, hat),
                     keyed(ch.GetUpFromBack()), false, 0.6});
    plans.push_back({seg("pushup", "recovery", 2.9, 0.4, 0, n + "_Getup.wav", false, hat),
                     keyed(ch.GetUpFromFront()), false, 0.6});
    plans.push_back({seg("rollup", "recovery", 2.9, 0.4, 0, n + "_Getup.wav", false, hat),
                     keyed(ch.GetUpFromSide()), false, 0.6});
    plans.push_back({seg("wave", "action", 2.2, 0.4, 'W', n + "_Hello.wav", false, true),
                     keyed(ch.Wave()), false, 0.6});
    plans.push_back({seg("jump", "action", 1.5, 0.3, 'J', n + "_Jump.wav", false, hat),
                     keyed(ch.Jump()), false, 1.0});
    plans.push_back({seg("dance", "action", 3.8, 0.4, 'D', n + "_Dance.wav", false, hat),
                     keyed(ch.Dance()), false, 1.0});
    plans.push_back(
        {seg("bow", "action", 2.1, 0.4, 'B', "", false, hat), keyed(ch.Bow()), false, 0.5});
    plans.push_back({seg("stretch", "action", 2.7, 0.4, 'S', n + "_Yawn.wav", false, hat),
                     keyed(ch.Stretch()), false, 0.4});
    plans.push_back({seg("lookaround", "action", 3.0, 0.4, 'L', "", false, hat),
                     keyed(ch.LookAround()), false, 0.5});
    plans.push_back({seg("spin", "action", 1.8, 0.4, 'P', n + "_Jump.wav", false, true),
                     keyed(ch.Spin()), false, 1.0});
    plans.push_back({seg("cheer", "action", 1.9, 0.4, 'C', n + "_Hello.wav", false, true),
                     keyed(ch.Cheer()), false, 1.0});
    plans.push_back(
        {seg("sit", "action", 3.2, 0.4, 'T', "", false, hat), keyed(ch.Sit()), false, 0.6});

    // The idle and run motions refer to the local `ch`, so the sampling has to finish before this
    // function returns.
    return Sampled(character, plans);
}

// Builds a timeline with one segment for the chosen emo; a value other than SparkleShow selects
// BalloonFloat.
Timeline BuildEmoTimeline(const Character& character, Emo emo) {
    Choreographer ch(character);
    Plan plan;
    plan.segment.name = emo == Emo::SparkleShow ? "SparkleShow" : "BalloonFloat";
    plan.segment.type = "action";
    std::vector<Key> keys = emo == Emo::SparkleShow ? ch.SparkleShow() : ch.BalloonFloat();
    // The whole key list counts as loop length, 2.5 seconds for SparkleShow and 3.2 for
    // BalloonFloat. As the plan is not marked looping, the sway fades to rest at both ends, so
    // repeated rounds join up.
    plan.segment.loopFrames = Frames(keys.back().time);
    plan.motion = [keys](double u) { return Sample(keys, u); };
    plan.energy = 0.8;
    return Sampled(character, {plan});
}

}  // namespace contentgen
