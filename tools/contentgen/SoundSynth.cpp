/*
 * Synthesises the sound effects as WAV files in memory, from sine partials, pitch sweeps, filtered
 * noise and sung vowels. The generators return buffers of doubles at any loudness; MixInto layers
 * them at given times, and WaveFileBytes scales the result to a chosen peak and writes 16-bit
 * mono. Gains in a recipe therefore set only the balance between its layers, and the peak sets the
 * volume. The noise starts from a fixed state, so equal inputs give equal files.
 */
#include "tools/contentgen/SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "tools/contentgen/MathTypes.h"

namespace contentgen {

namespace {

using Samples = std::vector<double>;

// Deterministic noise.
class Noise {
  public:
    // The multiplication wraps at 64 bits, which unsigned arithmetic defines. The top 53 bits, as
    // many as a double holds exactly, are scaled to the range from -1 up to but not including 1.
    double Next() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state_ >> 11) / static_cast<double>(1ULL << 53) * 2 - 1;
    }

  private:
    std::uint64_t state_ = 0x2545F4914F6CDD1DULL;
};

Samples Silence(double seconds) {
    return Samples(static_cast<std::size_t>(seconds * kSampleRate), 0.0);
}

// Lengthens the target when the source runs past its end, so a recipe can start from an empty
// buffer: a 0.34 s syllable mixed in at 0.15 leaves 0.49 s. The start time must not be negative,
// as it is converted to an unsigned index.
void MixInto(Samples& target, const Samples& source, double at, double gain = 1) {
    std::size_t offset = static_cast<std::size_t>(at * kSampleRate);
    if (target.size() < offset + source.size()) target.resize(offset + source.size(), 0.0);
    for (std::size_t i = 0; i < source.size(); ++i) target[offset + i] += source[i] * gain;
}

// Rises over the attack, holds at 1 and falls to 0 over the release; the lower of the two ramps
// wins, so short sounds may not reach 1. An attack or release of zero skips its ramp and the
// division. With a 0.002 attack, t = 0.001 gives 0.5.
double Envelope(double t, double length, double attack, double release) {
    double a = attack > 0 ? std::min(1.0, t / attack) : 1.0;
    double r = release > 0 ? std::min(1.0, (length - t) / release) : 1.0;
    return std::max(0.0, std::min(a, r));
}

// Decaying partials: a bell, a knock, a pluck.
Samples Partials(double seconds, double base,
                 const std::vector<std::pair<double, double>>& ratioGain, double decay,
                 double attack = 0.002) {
    Samples s = Silence(seconds);
    for (auto [ratio, gain] : ratioGain) {
        double f = base * ratio;
        // Partials close to half the sample rate or above it are left out, since they would fold
        // back as false lower tones.
        if (f > kSampleRate * 0.45) continue;
        for (std::size_t i = 0; i < s.size(); ++i) {
            double t = static_cast<double>(i) / kSampleRate;
            // Higher partials die away faster, as in struck objects. With a decay of 3, ratio 1
            // fades at 3 per second and ratio 5.4 at 3 * 2.76 = 8.28.
            s[i] += gain * std::sin(2 * kPi * f * t) * std::exp(-t * decay * (0.6 + 0.4 * ratio)) *
                    Envelope(t, seconds, attack, 0.01);
        }
    }
    return s;
}

Samples Sweep(double seconds, const std::function<double(double)>& frequency, double decay,
              double attack = 0.004) {
    Samples s = Silence(seconds);
    double phase = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        double t = static_cast<double>(i) / kSampleRate;
        // Adds up the phase step by step because the frequency changes; sin(2 * pi * f(t) * t)
        // would play the wrong pitch during a sweep.
        phase += 2 * kPi * frequency(t) / kSampleRate;
        s[i] = std::sin(phase) * std::exp(-t * decay) * Envelope(t, seconds, attack, 0.02);
    }
    return s;
}

Samples FilteredNoise(double seconds, double smoothing, double decay, Noise& noise) {
    Samples s = Silence(seconds);
    double y = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        double t = static_cast<double>(i) / kSampleRate;
        // A one-pole low-pass: y moves only a part of the way to each new value. A smoothing near
        // 1 keeps the hiss, while 0.04 leaves a dull rumble.
        y += (noise.Next() - y) * smoothing;
        s[i] = y * std::exp(-t * decay) * Envelope(t, seconds, 0.001, 0.01);
    }
    return s;
}

// A vowel sung by a small voice: harmonics shaped by two formants that move from one vowel
// to the next while the pitch follows its contour.
struct Vowel {
    double f1, f2;
};
const Vowel kA{800, 1250}, kI{320, 2300}, kU{360, 820}, kO{480, 860}, kE{480, 1950};

Samples Syllable(double seconds, double pitchFrom, double pitchTo, Vowel from, Vowel to,
                 double formantScale, double vibrato = 0.02) {
    Samples s = Silence(seconds);
    // One running phase per harmonic, matching the limit of 64 in the loop below, so a gliding
    // pitch makes no clicks.
    std::vector<double> phases(64, 0.0);
    for (std::size_t i = 0; i < s.size(); ++i) {
        double t = static_cast<double>(i) / kSampleRate;
        double x = t / seconds;
        double glide = SmoothStep(0, 1, x);
        // The vibrato runs at 5.5 Hz and fades in between 10% and 50% of the syllable, so the
        // onset stays steady.
        double f0 = (pitchFrom + (pitchTo - pitchFrom) * glide) *
                    (1 + vibrato * std::sin(2 * kPi * 5.5 * t) * SmoothStep(0.1, 0.5, x));
        double f1 = (from.f1 + (to.f1 - from.f1) * glide) * formantScale;
        double f2 = (from.f2 + (to.f2 - from.f2) * glide) * formantScale;
        double v = 0;
        for (int k = 1; k <= 64; ++k) {
            double fk = f0 * k;
            // Harmonics above 7000 Hz are skipped: a pitch of 300 sounds 23 of them, up to 6900.
            if (fk > 7000) break;
            phases[k - 1] += 2 * kPi * fk / kSampleRate;
            double d1 = (fk - f1) / (90 * formantScale), d2 = (fk - f2) / (140 * formantScale);
            // Each formant is a resonance peak. A harmonic right on f1 gets 1 from it, one 90 Hz
            // away (at scale 1) gets half, and the second formant adds at most 0.6. Dividing by
            // the root of k softens the high harmonics.
            double gain = (1 / (1 + d1 * d1) + 0.6 / (1 + d2 * d2)) / std::sqrt(k);
            v += gain * std::sin(phases[k - 1]);
        }
        s[i] = v * Envelope(t, seconds, 0.025, 0.07);
    }
    return s;
}

// Twelve steps double the frequency, and negative steps go down: 440 with -12 gives 220.
double Semitone(double base, double steps) { return base * std::pow(2.0, steps / 12.0); }

Samples Bell(double frequency, double seconds = 1.2) {
    return Partials(seconds, frequency, {{1, 1.0}, {2.0, 0.35}, {2.76, 0.25}, {5.4, 0.08}}, 3.0);
}

// A short tune: lead notes on the beat with a bass and a soft hi-hat.
Samples DanceTune(int key, double seconds) {
    Samples s = Silence(seconds);
    Noise noise;
    // Key 0 puts the root at 220 Hz, the lead an octave above at 440 and the bass an octave below
    // at 110.
    double root = Semitone(440.0, key - 12);
    const int lead[] = {0, 4, 7, 12, 11, 7, 4, 7, 0, 4, 7, 9, 7, 4, 2, 0};
    const int bass[] = {0, 0, 5, 5, 7, 7, 0, 0};
    double beat = 0.25, start = 0.35;
    for (int i = 0; i < 14; ++i) {
        double at = start + i * beat;
        double f = Semitone(root * 2, lead[i]);
        // A note lasts 0.4 s but the next begins after 0.25, so neighbours ring into each other.
        Samples note = Partials(beat * 1.6, f, {{1, 1.0}, {3, 0.22}, {5, 0.08}}, 7.0, 0.005);
        MixInto(s, note, at, 0.5);
        Samples hat = FilteredNoise(0.05, 0.9, 60, noise);
        MixInto(s, hat, at, i % 2 == 0 ? 0.05 : 0.09);
    }
    // Seven bass notes of two beats each span the same 3.5 s as the fourteen lead notes.
    for (int i = 0; i < 7; ++i) {
        Samples b = Partials(0.5, Semitone(root / 2, bass[i]), {{1, 1.0}, {2, 0.3}}, 4.0, 0.01);
        MixInto(s, b, start + i * 0.5, 0.55);
    }
    // Cuts off whatever MixInto added beyond the wanted length, so that the closing fade ends
    // exactly on the last sample.
    s.resize(static_cast<std::size_t>(seconds * kSampleRate));
    for (std::size_t i = 0; i < s.size(); ++i) {
        double t = static_cast<double>(i) / kSampleRate;
        s[i] *= Envelope(t, seconds, 0.01, 0.3);
    }
    return s;
}

std::vector<std::uint8_t> Bytes(const Samples& s, double peak) { return WaveFileBytes(s, peak); }

}  // namespace

std::vector<std::uint8_t> WaveFileBytes(const std::vector<double>& samples, double peak) {
    double loudest = 0;
    for (double v : samples) loudest = std::max(loudest, std::fabs(v));
    // Silent or empty input gets gain 0 instead of a division by zero.
    double gain = loudest > 0 ? peak / loudest : 0;
    std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<std::uint8_t> out;
    out.reserve(44 + dataBytes);
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](std::uint16_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(t[i]));
    };
    tag("RIFF");
    // Counts everything after this field: the 44-byte header less the first 8 bytes, plus the
    // samples.
    u32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(kSampleRate);
    // Bytes per second: one channel of two-byte samples.
    u32(kSampleRate * 2);
    u16(2);
    u16(16);
    tag("data");
    u32(dataBytes);
    for (double v : samples) {
        long q = std::lround(v * gain * 32767.0);
        // Keeps rounding, or a peak above 1, from wrapping round to the opposite sign. A peak of
        // 0.6 puts the loudest sample at 19660.
        q = std::max(-32767L, std::min(32767L, q));
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(q)));
    }
    return out;
}

std::vector<SoundFile> BuiltInSounds() {
    // Shared by the recipes below, which draw from it in turn. Adding or moving one that uses
    // noise changes the hiss of those after it.
    Noise noise;
    std::vector<SoundFile> files;
    {
        // The pitch drops from 115 Hz towards 45, and the dull noise on top supplies the impact.
        Samples thump = Sweep(
            0.35, [](double t) { return 45 + 70 * std::exp(-t * 18); }, 11);
        MixInto(thump, FilteredNoise(0.12, 0.08, 40, noise), 0, 0.5);
        files.push_back({"Sound/Hit_Floor_01.wav", Bytes(thump, 0.6)});
    }
    {
        Samples knock = Partials(0.22, 210, {{1, 1.0}, {2.32, 0.5}, {4.1, 0.25}}, 24);
        MixInto(knock, FilteredNoise(0.03, 0.5, 150, noise), 0, 0.35);
        files.push_back({"Sound/Hit_Sides_01.wav", Bytes(knock, 0.55)});
    }
    {
        Samples tock = Partials(0.12, 760, {{1, 1.0}, {2.0, 0.4}, {3.1, 0.15}}, 45);
        MixInto(tock, FilteredNoise(0.015, 0.7, 250, noise), 0, 0.3);
        files.push_back({"Sound/Hit_Gui_01.wav", Bytes(tock, 0.5)});
    }
    {
        Samples pop = Sweep(
            0.18, [](double t) { return 380 + 5200 * t; }, 14, 0.003);
        MixInto(pop, Bell(1568, 0.3), 0.06, 0.25);
        files.push_back({"Sound/Colliders_On.wav", Bytes(pop, 0.5)});
    }
    {
        Samples blip = Partials(0.07, 1400, {{1, 1.0}, {2, 0.2}}, 40, 0.006);
        files.push_back({"Sound/mouseover.wav", Bytes(blip, 0.3)});
    }
    {
        // The bells start 0.16 s apart and the last ends at 2.53 s, the chord beneath at 2.5, so
        // the 2.6 s buffer is not lengthened.
        Samples logo = Silence(2.6);
        const double notes[] = {523.25, 659.26, 783.99, 1046.5};
        for (int i = 0; i < 4; ++i) MixInto(logo, Bell(notes[i], 2.0), 0.05 + i * 0.16, 0.5);
        for (double f : {261.63, 329.63, 392.0}) {
            Samples pad = Partials(2.4, f, {{1, 1.0}, {2, 0.2}}, 0.9, 0.35);
            MixInto(logo, pad, 0.1, 0.18);
        }
        files.push_back({"Sound/Zelmo_Works_Logo.wav", Bytes(logo, 0.6)});
    }
    return files;
}

// The pitch is the lowest partial in Hz: 300 also sounds 810 and 1560. The noise is created
// afresh, so a given pitch yields the same file each time.
std::vector<std::uint8_t> WoodKnockSound(double pitch) {
    Noise noise;
    Samples knock = Partials(0.25, pitch, {{1, 1.0}, {2.7, 0.45}, {5.2, 0.2}}, 22);
    MixInto(knock, FilteredNoise(0.04, 0.35, 120, noise), 0, 0.4);
    return Bytes(knock, 0.55);
}

std::vector<std::uint8_t> CloudPuffSound() {
    Noise noise;
    Samples puff = FilteredNoise(0.45, 0.04, 7, noise);
    for (std::size_t i = 0; i < puff.size(); ++i) {
        double t = static_cast<double>(i) / kSampleRate;
        // FilteredNoise opens within a millisecond, which would sound like a tap; this second
        // envelope stretches the onset to 0.06 s. Its length must match the 0.45 above.
        puff[i] *= Envelope(t, 0.45, 0.06, 0.2);
    }
    MixInto(puff,
            Sweep(
                0.3, [](double t) { return 300 - 180 * t; }, 9),
            0, 0.3);
    return Bytes(puff, 0.45);
}

std::vector<std::uint8_t> StarPingSound() {
    Samples ping = Bell(1760, 0.7);
    // The second bell lies about a fifth higher and ends at 0.55 s, within the first.
    MixInto(ping, Bell(2637, 0.5), 0.05, 0.4);
    return Bytes(ping, 0.5);
}

std::vector<std::uint8_t> MagicSound(const Voice& v) {
    Samples s;
    const double notes[] = {783.99, 987.77, 1174.66, 1567.98, 1975.53};
    for (int i = 0; i < 5; ++i) MixInto(s, Bell(notes[i], 0.9), 0.1 + i * 0.11, 0.35);
    // Two syllables close to the end of the run of bells: the voice rises from O to A, then falls
    // from A to I. The last bell rings on until 1.44 s and sets the length.
    MixInto(s, Syllable(0.22, v.pitch * 1.1, v.pitch * 1.4, kO, kA, v.formantScale), 0.75);
    MixInto(s, Syllable(0.3, v.pitch * 1.45, v.pitch * 1.25, kA, kI, v.formantScale), 0.98);
    return Bytes(s, 0.55);
}

std::vector<SoundFile> CharacterSounds(const std::string& name, const Voice& v) {
    std::string folder = "Glimmerons/" + name + "/Sounds/" + name + "_";
    double p = v.pitch, k = v.formantScale;
    Noise noise;
    std::vector<SoundFile> files;
    // Adds three bells four semitones apart, 0.07 s after one another, or nothing for a voice
    // without sparkle. From 1318.5 they climb to about 1661 and 2093. They outlast the speech:
    // Intro takes 1.24 s with them and 0.49 without.
    auto sparkle = [&](Samples& s, double at, double base) {
        if (v.sparkle <= 0) return;
        for (int i = 0; i < 3; ++i)
            MixInto(s, Bell(Semitone(base, i * 4), 0.8), at + i * 0.07, 0.25 * v.sparkle);
    };
    {
        Samples s;
        MixInto(s, Syllable(0.16, p, p * 1.1, kI, kI, k), 0);
        MixInto(s, Syllable(0.34, p * 1.15, p * 1.45, kI, kA, k), 0.15);
        sparkle(s, 0.3, 1318.5);
        files.push_back({folder + "Intro.wav", Bytes(s, 0.6)});
    }
    {
        Samples s;
        MixInto(s, Syllable(0.2, p * 1.3, p * 1.15, kA, kI, k), 0);
        MixInto(s, Syllable(0.36, p * 1.1, p * 0.8, kA, kE, k), 0.24);
        sparkle(s, 0.35, 987.8);
        files.push_back({folder + "Outro.wav", Bytes(s, 0.6)});
    }
    {
        Samples s = Syllable(0.24, p * 1.25, p * 0.85, kU, kO, k, 0.0);
        files.push_back({folder + "Hit.wav", Bytes(s, 0.6)});
    }
    {
        Samples s = Sweep(
            0.3, [](double t) { return 55 + 60 * std::exp(-t * 20); }, 12);
        MixInto(s, FilteredNoise(0.1, 0.1, 45, noise), 0, 0.45);
        MixInto(s, Syllable(0.14, p * 1.1, p * 0.9, kU, kU, k, 0.0), 0.03, 0.35);
        files.push_back({folder + "HitGround.wav", Bytes(s, 0.6)});
    }
    {
        Samples s;
        MixInto(s, Syllable(0.16, p * 1.1, p * 1.2, kE, kE, k), 0);
        MixInto(s, Syllable(0.3, p * 1.35, p * 1.2, kO, kO, k), 0.17);
        sparkle(s, 0.2, 1568.0);
        files.push_back({folder + "Hello.wav", Bytes(s, 0.6)});
    }
    {
        // Caps the start at 300 Hz so that high voices don't turn shrill: the pitch climbs to 1.72
        // times the base, here 516, with an 18 Hz wobble of 8%.
        double base = std::min(p, 300.0);
        Samples s = Sweep(
            0.45,
            [base](double t) {
                return base * (1 + 1.6 * t) * (1 + 0.08 * std::sin(2 * kPi * 18 * t));
            },
            5);
        files.push_back({folder + "Jump.wav", Bytes(s, 0.5)});
    }
    files.push_back({folder + "Dance.wav", Bytes(DanceTune(v.melodyKey, 4.2), 0.55)});
    {
        Samples s;
        MixInto(s, Syllable(1.1, p * 1.2, p * 0.75, kA, kO, k, 0.03), 0);
        files.push_back({folder + "Yawn.wav", Bytes(s, 0.55)});
    }
    {
        Samples s;
        MixInto(s, Syllable(0.14, p * 0.95, p * 1.2, kU, kA, k), 0.0);
        // Starts at 1.7 s; MixInto fills the gap after the first short syllable with silence.
        MixInto(s, Syllable(0.2, p * 1.2, p * 1.3, kA, kA, k), 1.7);
        files.push_back({folder + "Getup.wav", Bytes(s, 0.55)});
    }
    return files;
}

}  // namespace contentgen
