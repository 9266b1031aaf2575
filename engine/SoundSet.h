#pragma once
// The voices loaded for one sound id: alternatives played in turn, with the volume offset of
// the last play and the times of recent plays for the overlap limit.
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "platform/audio/AudioVoice.h"

class SoundSet {
  public:
    SoundSet();
    ~SoundSet();
    SoundSet(SoundSet&&) noexcept;
    SoundSet& operator=(SoundSet&&) noexcept;

    // Appends one alternative; the set takes the flag of this load and forgets its last offset.
    void AddVoice(std::unique_ptr<platform::AudioVoice> voice, bool overlapLimited);

    // Plays the next voice at clamp(baseVolume + offset); nowMs is the 32-bit tick count.
    // An overlap-limited set refuses while playTimes holds more than one entry.
    void Play(int baseVolume, int offset, bool loop, std::uint32_t nowMs);
    // Sets every voice to clamp(baseVolume + lastOffset), including playing ones.
    void ApplyVolume(int baseVolume);
    // Drops the play times before the newest one older than kOverlapWindowMs; that one stays,
    // so after a pause a second start within the window of the first is refused.
    void PrunePlayTimes(std::uint32_t nowMs);

    bool IsPlaying() const;
    void Stop();

    std::size_t VoiceCount() const { return voices.size(); }
    bool IsOverlapLimited() const { return overlapLimited; }
    int LastOffset() const { return lastOffset; }

    static constexpr std::uint32_t kOverlapWindowMs = 100;

  private:
    bool overlapLimited = false;
    std::list<std::uint32_t> playTimes;
    std::vector<std::unique_ptr<platform::AudioVoice>> voices;
    std::size_t nextVoice = 0;
    int lastOffset = 0;
};

// Every volume handed to a voice.
int ClampVolume(long long hundredthsOfDecibel);
