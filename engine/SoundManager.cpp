/*
 * Routes each play by sound id to a set of voices and adds a per-play offset to the master volume.
 * Loads made before Init wait in a queue; Init opens the device, loads the built-in sounds and
 * then the queued ones. Plays, stops by id and volume updates do nothing until then. A changed
 * master volume or mute reaches voices already playing only through ApplyVolume, which also prunes
 * the play times the overlap limit counts, so it has to run regularly.
 */
#include "engine/SoundManager.h"

#include "engine/DebugLog.h"
#include "engine/StringHelpers.h"
#include "platform/audio/AudioVoice.h"
#include "platform/audio/SystemAudioDevice.h"
#include "platform/system/MonotonicClock.h"

namespace {

constexpr int kStrongHitOffset = -750;
constexpr int kSoftHitOffset = -1500;
constexpr float kStrongHitStrength = 11.0f;
constexpr int kNamedPlayOffset = -500;

// Milliseconds on a 32-bit counter that wraps, as play times are kept.
std::uint32_t TickCount() {
    // The 64-bit step matters: converting a double past the 32-bit range straight to uint32_t is
    // undefined, while narrowing the integer wraps, so 4294967297 ms becomes 1.
    return std::uint32_t(std::uint64_t(platform::MonotonicSeconds() * 1000.0));
}

}  // namespace

SoundManager::SoundManager()
    : SoundManager(platform::OpenSystemAudioDevice, GetExeDirectoryW() + L"Sound/") {}

SoundManager::SoundManager(platform::AudioDeviceOpener opener, std::wstring folder)
    : openDevice(std::move(opener)), builtInFolder(std::move(folder)) {}

SoundManager::~SoundManager() { Release(); }

void SoundManager::Init() {
    if (started) return;
    if (openDevice) device = openDevice();
    // Without an output the manager still counts as started: loads fail, plays find nothing.
    if (device == nullptr) LogText("can't open sound output");
    // Set before the loads below, since LoadSound would otherwise put them in the queue.
    started = true;

    LoadSound(kSoundCollidersOn, builtInFolder + L"Colliders_On.wav", false);
    LoadSound(kSoundMouseOver, builtInFolder + L"mouseover.wav", false);
    LoadSound(kSoundLogo, builtInFolder + L"Zelmo_Works_Logo.wav", false);

    // The flag of a queued load is not kept.
    std::map<SoundId, std::list<std::wstring>> queued;
    // Emptying the member queue here means a later Release and Init do not load these paths again.
    queued.swap(pending);
    for (const auto& [id, paths] : queued)
        for (const std::wstring& path : paths) LoadSound(id, path, false);
}

void SoundManager::Release() {
    sets.clear();  // voices go before their device
    device.reset();
    started = false;
}

void SoundManager::LoadSound(SoundId id, const std::wstring& path, bool overlapLimited) {
    if (!started) {
        pending[id].push_back(path);
        return;
    }
    std::unique_ptr<platform::AudioVoice> voice;
    if (device != nullptr) voice = device->LoadVoice(WideToNarrow(path));
    if (voice == nullptr) {
        LogText("Error loading sound: ");
        LogText(path);
        return;
    }
    sets[id].AddVoice(std::move(voice), overlapLimited);
}

// Offsets are added to this and clamped, so with mute on the zero or negative offsets used here
// still end at silence.
int SoundManager::BaseVolume() const { return muted ? platform::kSilentVolume : masterVolume; }

void SoundManager::PlaySet(SoundId id, int offset, bool loop, bool logWhenMissing) {
    if (!started) return;
    auto found = sets.find(id);
    if (found == sets.end()) {
        if (logWhenMissing) LogText("can't find sound");
        return;
    }
    // At the initial master volume of -1382 a strong hit goes out at -1382 - 750 = -2132.
    found->second.Play(BaseVolume(), offset, loop, TickCount());
}

void SoundManager::Play(SoundId id, float strength) {
    // An unordered strength (NaN) compares false: the soft offset.
    PlaySet(id, strength > kStrongHitStrength ? kStrongHitOffset : kSoftHitOffset, false, true);
}

void SoundManager::PlayWithFlags(SoundId id, bool loop) { PlaySet(id, 0, loop, true); }

void SoundManager::PlayIntro() { PlaySet(kSoundIntro, kNamedPlayOffset, false, false); }
void SoundManager::PlayOutro() { PlaySet(kSoundOutro, kNamedPlayOffset, false, false); }
void SoundManager::PlayHit() { PlaySet(kSoundHit, kNamedPlayOffset, false, false); }

bool SoundManager::IsPlaying(SoundId id) const {
    if (!started) return false;
    auto found = sets.find(id);
    return found != sets.end() && found->second.IsPlaying();
}

void SoundManager::Stop(SoundId id) {
    if (!started) return;
    auto found = sets.find(id);
    if (found != sets.end()) found->second.Stop();
}

void SoundManager::StopSounds() {
    // The map is ordered by id, so this covers everything from 1000 up, including hit, intro and
    // outro at 10000 to 10002.
    for (auto it = sets.lower_bound(kSoundFirstSegment); it != sets.end(); ++it) it->second.Stop();
}

void SoundManager::Remove(SoundId id) { sets.erase(id); }

void SoundManager::ApplyVolume() {
    if (!started) return;
    int base = BaseVolume();
    std::uint32_t now = TickCount();
    for (auto& [id, set] : sets) {
        set.ApplyVolume(base);
        set.PrunePlayTimes(now);
    }
}

void SoundManager::ToggleMute() { muted = !muted; }

std::size_t SoundManager::VoiceCount(SoundId id) const {
    auto found = sets.find(id);
    return found == sets.end() ? 0 : found->second.VoiceCount();
}
