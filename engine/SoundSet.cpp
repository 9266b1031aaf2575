/*
 * Plays a set's voices in rotation, each start rewinding the next voice and recording its time and
 * offset. ApplyVolume uses the offset again, and the times let a limited set refuse starts until
 * PrunePlayTimes has shortened the list.
 */
#include "engine/SoundSet.h"

#include <algorithm>

#include "engine/DebugLog.h"

// Taking long long lets callers add base and offset without int overflow.
int ClampVolume(long long hundredthsOfDecibel) {
    return int(
        std::clamp<long long>(hundredthsOfDecibel, platform::kSilentVolume, platform::kFullVolume));
}

SoundSet::SoundSet() = default;
SoundSet::~SoundSet() = default;
SoundSet::SoundSet(SoundSet&&) noexcept = default;
SoundSet& SoundSet::operator=(SoundSet&&) noexcept = default;

void SoundSet::AddVoice(std::unique_ptr<platform::AudioVoice> voice, bool limited) {
    overlapLimited = limited;
    lastOffset = 0;
    voices.push_back(std::move(voice));
}

void SoundSet::Play(int baseVolume, int offset, bool loop, std::uint32_t nowMs) {
    if (overlapLimited && playTimes.size() > 1) return;
    playTimes.push_back(nowMs);
    int volume = ClampVolume((long long)baseVolume + offset);
    lastOffset = offset;
    if (voices.empty()) return;

    platform::AudioVoice& voice = *voices[nextVoice];
    voice.Rewind();
    voice.SetVolume(volume);
    if (!voice.Play(loop)) LogText("can't play sound...");
    // With one voice this stays 0, so a replay restarts the same voice.
    nextVoice = (nextVoice + 1) % voices.size();
}

void SoundSet::ApplyVolume(int baseVolume) {
    int volume = ClampVolume((long long)baseVolume + lastOffset);
    for (auto& voice : voices) voice->SetVolume(volume);
}

void SoundSet::PrunePlayTimes(std::uint32_t nowMs) {
    // Unsigned differences keep working when the tick count wraps.
    for (auto it = playTimes.end(); it != playTimes.begin();) {
        --it;
        if (std::uint32_t(nowMs - *it) > kOverlapWindowMs) {
            // The erased range ends before this entry, so it stays: at 350, times 0, 50 and 300
            // become 50 and 300, and a limited set still refuses.
            playTimes.erase(playTimes.begin(), it);
            return;
        }
    }
}

bool SoundSet::IsPlaying() const {
    return std::any_of(voices.begin(), voices.end(),
                       [](const auto& voice) { return voice->IsPlaying(); });
}

void SoundSet::Stop() {
    for (auto& voice : voices) voice->Stop();
}
