#pragma once
// All sound of the game: sets of voices by sound id, one master volume, a mute switch,
// per-play volume offsets, the overlap limit, and loads queued while not started.
// Used under EngineLock. Volumes are hundredths of a decibel.
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "engine/Singleton.h"
#include "engine/SoundSet.h"
#include "platform/audio/AudioDevice.h"

// One id space, shared with the physics collision ids.
using SoundId = std::uint32_t;

inline constexpr SoundId kSoundGroundHit = 2;        // "hitGround" of "XML/Sounds.xml", 32 voices
inline constexpr SoundId kSoundCeilingHit = 3;       // "Sound/Hit_Floor_01.wav"
inline constexpr SoundId kSoundSideWallHit = 4;      // "Sound/Hit_Sides_01.wav"
inline constexpr SoundId kSoundBackWall = 5;         // a collision id without a sound
inline constexpr SoundId kSoundInterfaceHit = 6;     // "Sound/Hit_Gui_01.wav"
inline constexpr SoundId kSoundFirstCollider = 7;    // + the collider cluster's number
inline constexpr SoundId kSoundFirstSegment = 1000;  // + the segment's run-time id
inline constexpr SoundId kSoundHit = 10000;          // "hit" of "XML/Sounds.xml"
inline constexpr SoundId kSoundIntro = 10001;        // "intro" of "XML/Sounds.xml"
inline constexpr SoundId kSoundOutro = 10002;        // "outro" of "XML/Sounds.xml"
inline constexpr SoundId kSoundCollidersOn = 10003;  // "Sound/Colliders_On.wav"
inline constexpr SoundId kSoundMouseOver = 10004;    // "Sound/mouseover.wav"
inline constexpr SoundId kSoundLogo = 10005;         // "Sound/Zelmo_Works_Logo.wav"

class SoundManager : public Singleton<SoundManager> {
  public:
    // Plays on the system output; built-in sounds from the executable's "Sound/" folder.
    SoundManager();
    // Plays on whatever openDevice gives at each Init; built-in sounds from builtInFolder
    // (ending with "/").
    SoundManager(platform::AudioDeviceOpener openDevice, std::wstring builtInFolder);
    ~SoundManager();

    // Opens the output, then loads the built-in sounds and the queued loads (ids ascending,
    // paths in queue order, not overlap-limited). Started even when no output opens; does
    // nothing when already started. Needs no window: the output is not tied to one.
    void Init();
    // Frees every set and the output; the queue stays.
    void Release();

    // Adds one voice to the set of id (alternatives play in turn), or queues the path while
    // not started. A file that does not load is logged and changes nothing.
    void LoadSound(SoundId id, const std::wstring& path, bool overlapLimited);
    // Offset -750 when strength is above 11.0, else -1500.
    void Play(SoundId id, float strength);
    // Offset 0.
    void PlayWithFlags(SoundId id, bool loop);
    // 10001, 10002, 10000 with offset -500; silent when the id has no set.
    void PlayIntro();
    void PlayOutro();
    void PlayHit();
    bool IsPlaying(SoundId id) const;
    void Stop(SoundId id);
    // Stops every set from 1000 up (animation and emo sounds).
    void StopSounds();
    void Remove(SoundId id);
    // Every frame: master volume and mute reach playing voices; play times are pruned.
    void ApplyVolume();
    void ToggleMute();

    int MasterVolume() const { return masterVolume; }
    void SetMasterVolume(int hundredthsOfDecibel) { masterVolume = hundredthsOfDecibel; }
    bool IsMuted() const { return muted; }
    void SetMuted(bool on) { muted = on; }
    bool IsStarted() const { return started; }
    // Alternatives loaded for id; 0 when it has no set.
    std::size_t VoiceCount(SoundId id) const;

    static constexpr int kInitialMasterVolume = -1382;

  private:
    int BaseVolume() const;
    void PlaySet(SoundId id, int offset, bool loop, bool logWhenMissing);

    platform::AudioDeviceOpener openDevice;
    std::wstring builtInFolder;
    std::unique_ptr<platform::AudioDevice> device;  // null while not started or without output
    std::map<SoundId, SoundSet> sets;
    std::map<SoundId, std::list<std::wstring>> pending;
    int masterVolume = kInitialMasterVolume;
    bool muted = false;
    bool started = false;
};
