/*
 * Drives a sound manager through loads, plays, volume changes, muting and restarts, and measures
 * the result as left and right levels of rendered output. Waves hold a constant level per channel,
 * so a level tells which voices sounded, how many and at what gain. Most tests share a fixture
 * whose device factory keeps a pointer to the loopback output. Init has to come before a sound can
 * be heard, and volume or mute changes reach playing voices through ApplyVolume. Two tests build
 * their own manager, one without a device and one on the system output.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "engine/DebugLog.h"
#include "engine/SoundManager.h"
#include "engine/StringHelpers.h"
#include "platform/audio/AudioVoice.h"
#include "tests/support/SoundTestSupport.h"

namespace {

// Frames in one second at 44100 Hz; the default render of a tenth of it is 4410 frames.
constexpr std::size_t kSecond = 44100;

// What a volume in hundredths of a decibel does to the amplitude.
double Amplitude(int volume) { return std::pow(10.0, volume / 2000.0); }

// A manager on a loopback output that the test renders, with its own built-in sound folder
// and debug log.
class SoundManagerTest : public ::testing::Test {
  protected:
    SoundManagerTest()
        : manager(
              [this]() -> std::unique_ptr<platform::AudioDevice> {
                  auto device = platform::LoopbackAudioDevice::Open();
                  // The manager takes ownership of the device, so this raw pointer is only good
                  // while the manager keeps that device. It is set again each time the factory
                  // runs.
                  output = device.get();
                  return device;
              },
              NarrowToWide(folder.path() + "Sound/")) {
        OpenDebugLogAt(LogPath());
        std::filesystem::create_directories(folder.path() + "Sound");
    }
    // The body runs before the members are destroyed, so the log is closed before the manager and
    // the folder that holds the log file go.
    ~SoundManagerTest() override { CloseDebugLog(); }

    std::string LogPath() const { return folder.path() + "debugLog.txt"; }
    std::string Log() const { return ReadFileText(LogPath()); }

    // A file of constant levels; returns its wide path.
    std::wstring Wave(const std::string& name, double left, double right,
                      std::size_t frames = kSecond) {
        // Using a name a second time overwrites the earlier file, which the sharing test relies
        // on.
        std::string path = folder.path() + name;
        WriteFileBytes(path, ConstantWave(left, right, frames));
        return NarrowToWide(path);
    }

    Levels Render(std::size_t frames = kSecond / 10) { return RenderLevels(*output, frames); }

    // Declared before the manager because the manager's initializer reads the folder path; in
    // reverse order the manager is destroyed first and the folder last.
    TempFolder folder;
    platform::LoopbackAudioDevice* output = nullptr;
    SoundManager manager;
};

TEST_F(SoundManagerTest, GainFollowsHundredthsOfDecibel) {
    manager.Init();
    manager.SetMasterVolume(0);
    manager.LoadSound(1001, Wave("a.wav", 0.5, 0.25), false);
    manager.PlayWithFlags(1001, true);
    Levels full = Render();
    EXPECT_NEAR(full.left, 0.5, 1e-4);
    EXPECT_NEAR(full.right, 0.25, 1e-4);

    struct Case {
        int master;
        double expectedGain;
    };
    // 100 hundredths are one decibel, so -2000 is -20 dB and gives 10^-1 = 0.1, and -6000 gives
    // 10^-3 = 0.001. The seven renders of this test take 0.7 s of the one-second wave.
    for (Case c : {Case{-2000, 0.1}, Case{-6000, 0.001}, Case{-10000, 0.0}}) {
        manager.SetMasterVolume(c.master);
        manager.ApplyVolume();
        Render();  // let the gain settle
        EXPECT_NEAR(Render().left, 0.5 * c.expectedGain, 1e-5) << c.master;
    }
}

TEST_F(SoundManagerTest, PlayOffsetsAndClampingByCall) {
    manager.Init();
    manager.LoadSound(1001, Wave("a.wav", 0.5, 0.5), false);
    manager.LoadSound(kSoundIntro, Wave("intro.wav", 0.5, 0.5), false);
    struct Case {
        const char* name;
        int master;
        void (*play)(SoundManager&);
        double expectedGain;
    };
    // The expected volume is the master plus an offset that depends on the call. Play adds -750
    // for a strength above 11 and -1500 otherwise, so -2000 becomes -2750 or -3500; NaN fails the
    // comparison and takes the quieter offset. PlayIntro adds -500 and PlayWithFlags nothing. Sums
    // above 0 or below -10000 are held at full volume or silence.
    const Case cases[] = {
        {"strong hit", -2000, [](SoundManager& m) { m.Play(1001, 11.5f); }, Amplitude(-2750)},
        {"hit of exactly 11", -2000, [](SoundManager& m) { m.Play(1001, 11.0f); },
         Amplitude(-3500)},
        {"unordered strength", -2000, [](SoundManager& m) { m.Play(1001, std::nanf("")); },
         Amplitude(-3500)},
        {"with flags", -2000, [](SoundManager& m) { m.PlayWithFlags(1001, false); },
         Amplitude(-2000)},
        {"intro", -2000, [](SoundManager& m) { m.PlayIntro(); }, Amplitude(-2500)},
        {"above full volume is clamped", 5000,
         [](SoundManager& m) { m.PlayWithFlags(1001, false); }, 1.0},
        {"below silence is clamped", -13815, [](SoundManager& m) { m.Play(1001, 100.0f); }, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager.SetMasterVolume(c.master);
        c.play(manager);
        EXPECT_NEAR(Render().left, 0.5 * c.expectedGain, 1e-5);
        // Both ids are stopped whichever one played, so the next case is measured alone.
        manager.Stop(1001);
        manager.Stop(kSoundIntro);
    }
}

TEST_F(SoundManagerTest, LoadsOfOneIdPlayInTurn) {
    manager.Init();
    manager.SetMasterVolume(0);
    const double levels[] = {0.1, 0.2, 0.4};
    for (int i = 0; i < 3; ++i)
        manager.LoadSound(1001, Wave("v" + std::to_string(i) + ".wav", levels[i], 0), false);
    ASSERT_EQ(manager.VoiceCount(1001), 3u);
    // Each start takes the next voice in load order, and the fourth wraps round to the first,
    // hence 0.1 again.
    for (double expected : {0.1, 0.2, 0.4, 0.1}) {
        manager.PlayWithFlags(1001, false);
        EXPECT_NEAR(Render().left, expected, 1e-4);
        manager.Stop(1001);
    }
}

TEST_F(SoundManagerTest, OverlapLimitedSetSoundsTwiceForThreeQuickStarts) {
    manager.Init();
    manager.SetMasterVolume(0);
    for (int i = 0; i < 3; ++i) {
        // The limited set sounds only on the left and the free one only on the right, so one
        // render measures both. The last argument of LoadSound sets the limit.
        manager.LoadSound(kSoundGroundHit, Wave("g.wav", 0.1, 0), true);
        manager.LoadSound(1001, Wave("u.wav", 0, 0.1), false);
    }
    for (int i = 0; i < 3; ++i) {
        manager.Play(kSoundGroundHit, 12.0f);
        manager.Play(1001, 12.0f);
    }
    Levels levels = Render();
    // A strength of 12 gives the -750 offset, a gain of about 0.422. Two voices add up to about
    // 0.084 and three to about 0.127, far enough apart to count them.
    EXPECT_NEAR(levels.left, 2 * 0.1 * Amplitude(-750), 1e-4) << "limited";
    EXPECT_NEAR(levels.right, 3 * 0.1 * Amplitude(-750), 1e-4) << "not limited";
}

// Voices of one file share its samples: each still plays on its own, one going leaves the
// others whole, and a file written anew under the same name is read again.
TEST_F(SoundManagerTest, VoicesOfOneFileShareItsSamplesUntilTheFileChanges) {
    manager.Init();
    manager.SetMasterVolume(0);
    const std::wstring path = Wave("shared.wav", 0.1, 0);
    manager.LoadSound(1001, path, false);
    manager.LoadSound(1001, path, false);
    manager.LoadSound(1002, path, false);
    manager.PlayWithFlags(1001, true);
    manager.PlayWithFlags(1001, true);
    manager.PlayWithFlags(1002, true);
    EXPECT_NEAR(Render().left, 0.3, 1e-4) << "three voices of one file at once";

    // Removing 1001 takes two of the three voices, so 0.1 is left if 1002 still has its samples.
    manager.Remove(1001);
    EXPECT_NEAR(Render().left, 0.1, 1e-4) << "the remaining voice lost its samples";

    // Sound 1002 still holds the old samples at this point, so a lookup by path alone would hand
    // them to 1003 and give 0.1.
    Wave("shared.wav", 0.4, 0, kSecond / 2);
    manager.LoadSound(1003, path, false);
    // Silences the old voice; otherwise the render would give 0.1 + 0.4 = 0.5.
    manager.Stop(1002);
    manager.PlayWithFlags(1003, true);
    EXPECT_NEAR(Render().left, 0.4, 1e-4) << "the old samples of a rewritten file";
}

TEST_F(SoundManagerTest, MuteSilencesPlayingSoundsAtTheNextFrameAndUnmuteRestores) {
    manager.Init();
    manager.SetMasterVolume(-600);
    manager.LoadSound(1001, Wave("left.wav", 0.5, 0), false);
    manager.LoadSound(1002, Wave("right.wav", 0, 0.5, 5 * kSecond), false);
    manager.PlayWithFlags(1001, true);
    manager.Play(1002, 5.0f);
    Levels before = Render();
    EXPECT_NEAR(before.left, 0.5 * Amplitude(-600), 1e-4);
    // A strength of 5 adds -1500 to the master of -600, which makes -2100, while the sound started
    // with PlayWithFlags stays at -600.
    EXPECT_NEAR(before.right, 0.5 * Amplitude(-2100), 1e-4);

    // ToggleMute changes only the manager's state; the voices keep their gain until ApplyVolume
    // runs.
    manager.ToggleMute();
    EXPECT_NEAR(Render().left, before.left, 1e-4) << "mute waits for the frame";
    manager.ApplyVolume();
    Levels muted = Render();
    EXPECT_EQ(muted.left, 0.0);
    EXPECT_EQ(muted.right, 0.0);
    // Muting lowers the gain and does not stop the voice, which is why unmuting can bring the
    // sound back.
    EXPECT_TRUE(manager.IsPlaying(1001));

    manager.ToggleMute();
    manager.ApplyVolume();
    Levels restored = Render();
    EXPECT_NEAR(restored.left, before.left, 1e-4);
    EXPECT_NEAR(restored.right, before.right, 1e-4);

    // A play while muted starts silent and is heard, with its own offset, after unmuting.
    manager.Stop(1002);
    manager.ToggleMute();
    manager.ApplyVolume();
    manager.Play(1002, 20.0f);
    EXPECT_EQ(Render().right, 0.0);
    manager.ToggleMute();
    manager.ApplyVolume();
    // The offset of a play is kept even when it starts muted: -600 - 750 = -1350, a gain of about
    // 0.211.
    EXPECT_NEAR(Render().right, 0.5 * Amplitude(-1350), 1e-4);
}

TEST_F(SoundManagerTest, LoadsWhileReleasedWaitForTheNextInit) {
    std::wstring a = Wave("a.wav", 0.1, 0), b = Wave("b.wav", 0.2, 0), c = Wave("c.wav", 0.4, 0);
    manager.Init();
    // Set before the release and not repeated, so the levels below also show that the master
    // volume survives Release and Init.
    manager.SetMasterVolume(0);
    manager.Release();
    EXPECT_FALSE(manager.IsStarted());
    manager.LoadSound(1001, a, false);
    manager.LoadSound(1001, b, false);
    for (int i = 0; i < 3; ++i) manager.LoadSound(kSoundGroundHit, c, true);
    // The loads are only queued, so no voice exists yet.
    EXPECT_EQ(manager.VoiceCount(1001), 0u);
    manager.PlayWithFlags(1001, false);  // dropped quietly while not started

    manager.Init();
    EXPECT_EQ(manager.VoiceCount(1001), 2u);
    // The queue is replayed in the order of the calls, so a's 0.1 comes before b's 0.2.
    for (double expected : {0.1, 0.2}) {
        manager.PlayWithFlags(1001, false);
        EXPECT_NEAR(Render().left, expected, 1e-4);
        manager.Stop(1001);
    }
    // A queued load does not keep its overlap limit: three quick starts sound three times.
    for (int i = 0; i < 3; ++i) manager.PlayWithFlags(kSoundGroundHit, false);
    // The sum is 1.2, above full scale, so the rendered output must not be clipped at 1.
    EXPECT_NEAR(Render().left, 3 * 0.4, 1e-4);

    manager.Release();
    manager.Init();
    EXPECT_EQ(manager.VoiceCount(1001), 0u) << "the queue is replayed once";
    // An unknown id is logged only while the manager is started; the play made after Release must
    // leave no line.
    EXPECT_EQ(Log().find("can't find sound"), std::string::npos) << "plays are dropped quietly";
}

TEST_F(SoundManagerTest, StopSoundsStopsAnimationSoundsOnly) {
    manager.Init();
    manager.LoadSound(kSoundSideWallHit, Wave("wall.wav", 0.1, 0), false);
    manager.LoadSound(kSoundFirstSegment, Wave("seg.wav", 0.1, 0), false);
    manager.LoadSound(kSoundIntro, Wave("intro.wav", 0.1, 0), false);
    manager.PlayWithFlags(kSoundSideWallHit, true);
    manager.PlayWithFlags(kSoundFirstSegment, true);
    manager.PlayIntro();
    manager.StopSounds();
    EXPECT_TRUE(manager.IsPlaying(kSoundSideWallHit));
    EXPECT_FALSE(manager.IsPlaying(kSoundFirstSegment));
    EXPECT_FALSE(manager.IsPlaying(kSoundIntro));
    manager.Stop(kSoundSideWallHit);
    EXPECT_FALSE(manager.IsPlaying(kSoundSideWallHit));
    // An exact zero also confirms that the segment sound and the intro went silent in StopSounds.
    EXPECT_EQ(Render().left, 0.0);

    manager.Remove(kSoundSideWallHit);
    EXPECT_EQ(manager.VoiceCount(kSoundSideWallHit), 0u);
}

TEST_F(SoundManagerTest, InitLoadsTheBuiltInSounds) {
    for (const char* name : {"Colliders_On.wav", "mouseover.wav", "Zelmo_Works_Logo.wav"})
        Wave(std::string("Sound/") + name, 0.3, 0.3, 1000);
    // The files have to be written before this call, because Init reads the built-in folder.
    manager.Init();
    for (SoundId id : {kSoundCollidersOn, kSoundMouseOver, kSoundLogo})
        EXPECT_EQ(manager.VoiceCount(id), 1u) << id;
    // A failed load writes a line, so an empty log means Init looked for no file besides these
    // three.
    EXPECT_EQ(Log(), "");
}

TEST_F(SoundManagerTest, FailuresAreLoggedAndChangeNothing) {
    manager.Init();  // the built-in sounds are missing here
    std::string missing = folder.path() + "Sound/mouseover.wav";
    // Searched for rather than compared whole, since the other missing built-in sounds are logged
    // too.
    EXPECT_NE(Log().find("Error loading sound: ,\n" + missing + ",\n"), std::string::npos);

    manager.SetMasterVolume(0);
    manager.LoadSound(1001, Wave("good.wav", 0.2, 0), false);
    std::string broken = folder.path() + "broken.wav";
    WriteFileBytes(broken, "RIFF....WAVEfmt garbage");
    // Opening the log again at the same path starts it empty, which lets the next check compare
    // the whole text.
    OpenDebugLogAt(LogPath());
    manager.LoadSound(1001, NarrowToWide(broken), false);
    EXPECT_EQ(Log(), "Error loading sound: ,\n" + broken + ",\n");
    // The failed load adds no voice to the set and leaves the good one in place and playable.
    EXPECT_EQ(manager.VoiceCount(1001), 1u);
    manager.PlayWithFlags(1001, false);
    EXPECT_NEAR(Render().left, 0.2, 1e-4);

    OpenDebugLogAt(LogPath());
    manager.Play(4242, 1.0f);
    manager.PlayWithFlags(4243, true);
    manager.PlayIntro();
    manager.PlayOutro();
    manager.PlayHit();
    // Five plays give two lines: Play and PlayWithFlags report an unknown id, while the intro,
    // outro and hit calls stay quiet when their sound is absent.
    EXPECT_EQ(Log(), "can't find sound,\ncan't find sound,\n");
}

TEST(SoundManagerWithoutOutput, CountsAsStartedAndFailsEveryLoad) {
    TempFolder folder;
    OpenDebugLogAt(folder.path() + "debugLog.txt");
    SoundManager manager([] { return std::unique_ptr<platform::AudioDevice>(); },
                         NarrowToWide(folder.path()));
    // With no device the manager still counts as started, so loads fail at once and are logged
    // instead of being queued for a later Init.
    manager.Init();
    EXPECT_TRUE(manager.IsStarted());
    std::string path = folder.path() + "a.wav";
    WriteFileBytes(path, ConstantWave(0.1, 0.1, 100));
    manager.LoadSound(1001, NarrowToWide(path), false);
    manager.Play(1001, 1.0f);
    manager.ApplyVolume();
    EXPECT_FALSE(manager.IsPlaying(1001));
    std::string log = ReadFileText(folder.path() + "debugLog.txt");
    EXPECT_NE(log.find("Error loading sound: ,\n" + path + ",\ncan't find sound,\n"),
              std::string::npos);
    CloseDebugLog();
}

TEST(SoundManagerOnTheSystemOutput, SoundsRunAndEndInRealTime) {
    TempFolder folder;
    std::string path = folder.path() + "short.wav";
    WriteFileBytes(path, ConstantWave(0.01, 0.01, 2205));  // 50 ms
    SoundManager manager;
    manager.Init();
    // Silences the run, as this manager uses the real output.
    manager.SetMasterVolume(-10000);
    manager.LoadSound(1001, NarrowToWide(path), false);
    ASSERT_EQ(manager.VoiceCount(1001), 1u) << "no output, not even the silent one";
    manager.PlayWithFlags(1001, false);
    EXPECT_TRUE(manager.IsPlaying(1001));
    bool ended = false;
    // Polls for up to 500 x 10 ms = 5 s, which leaves a slow machine ample time for a 50 ms sound.
    for (int i = 0; i < 500 && !ended; ++i) {
        usleep(10000);
        ended = !manager.IsPlaying(1001);
    }
    EXPECT_TRUE(ended);
}

TEST_F(SoundManagerTest, HoldsMoreVoicesThanOpenAlOffersByDefault) {
    manager.Init();
    std::wstring path = Wave("tiny.wav", 0.1, 0.1, 10);
    // Each load gets an id of its own, so all 400 voices have to exist at the same time.
    for (int i = 0; i < 400; ++i) manager.LoadSound(kSoundFirstSegment + SoundId(i), path, false);
    for (int i = 0; i < 400; ++i)
        EXPECT_EQ(manager.VoiceCount(kSoundFirstSegment + SoundId(i)), 1u);
}

}  // namespace
