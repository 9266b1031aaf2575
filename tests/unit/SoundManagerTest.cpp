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

constexpr std::size_t kSecond = 44100;

// What a volume in hundredths of a decibel does to the amplitude.
[[maybe_unused]] double Amplitude(int volume) { return std::pow(10.0, volume / 2000.0); }

// A manager on a loopback output that the test renders, with its own built-in sound folder
// and debug log.
class SoundManagerTest : public ::testing::Test {
  protected:
    SoundManagerTest()
        : manager(
              [this]() -> std::unique_ptr<platform::AudioDevice> {
                  auto device = platform::LoopbackAudioDevice::Open();
                  output = device.get();
                  return device;
              },
              NarrowToWide(folder.path() + "Sound/")) {
        OpenDebugLogAt(LogPath());
        std::filesystem::create_directories(folder.path() + "Sound");
    }
    ~SoundManagerTest() override { CloseDebugLog(); }

    std::string LogPath() const { return folder.path() + "debugLog.txt"; }
    std::string Log() const { return ReadFileText(LogPath()); }

    // A file of constant levels; returns its wide path.
    std::wstring Wave(const std::string& name, double left, double right,
                      std::size_t frames = kSecond) {
        std::string path = folder.path() + name;
        WriteFileBytes(path, ConstantWave(left, right, frames));
        return NarrowToWide(path);
    }

    Levels Render(std::size_t frames = kSecond / 10) { return RenderLevels(*output, frames); }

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
    for (Case c : {Case{-2000, 0.1}, Case{-6000, 0.001}, Case{-10000, 0.0}}) {
        manager.SetMasterVolume(c.master);
        manager.ApplyVolume();
        Render();  // let the gain settle
        EXPECT_NEAR(Render().left, 0.5 * c.expectedGain, 1e-5) << c.master;
    }
}

}  // namespace
