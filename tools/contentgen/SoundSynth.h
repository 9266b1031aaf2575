// Synthesised sounds: the game's built-in effects and each character's voice, written as
// RIFF WAVE files (PCM, 16 bit, mono, 44100 Hz), normalised well below full scale.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace contentgen {

constexpr int kSampleRate = 44100;

struct SoundFile {
    std::string path;  // relative to the executable's folder
    std::vector<std::uint8_t> bytes;
};

std::vector<std::uint8_t> WaveFileBytes(const std::vector<double>& samples, double peak);

std::vector<SoundFile> BuiltInSounds();

struct Voice {
    double pitch;         // fundamental in Hz
    double formantScale;  // 1 for an adult voice, above 1 for a small creature
    double sparkle;       // amount of bell shimmer mixed into phrases
    int melodyKey;        // semitones above A4 of the dance tune's key
};

// Hit sounds of the default collider sets.
std::vector<std::uint8_t> WoodKnockSound(double pitch);
std::vector<std::uint8_t> CloudPuffSound();
std::vector<std::uint8_t> StarPingSound();
// The sound of an emo: a rising run of bells over a happy phrase of the character's voice.
std::vector<std::uint8_t> MagicSound(const Voice& voice);

// The character's sounds, in "Glimmerons/<name>/Sounds/<name>_<what>.wav".
std::vector<SoundFile> CharacterSounds(const std::string& name, const Voice& voice);

}  // namespace contentgen
