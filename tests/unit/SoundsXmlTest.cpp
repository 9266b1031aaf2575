/*
 * Writes small Sounds.xml files into a character folder, has them read into a sound manager and
 * checks which sounds exist and how loud they are. The fixture creates the wave files and starts
 * the manager before a test begins. ReadSoundsXml first clears the character's four sounds and
 * then loads what the file names, so it can be called again at any time, even while the manager is
 * released. Voice counts show what was loaded, and the distinct levels show from which file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/DebugLog.h"
#include "engine/SoundManager.h"
#include "engine/SoundsXml.h"
#include "engine/StringHelpers.h"
#include "tests/support/SoundTestSupport.h"

namespace {

// A tenth of a second at 44100 Hz, well within the half-second waves.
constexpr std::size_t kFrames = 4410;

// Turns hundredths of a decibel into a linear gain: -500 gives about 0.562 and -750 about 0.422.
double Amplitude(int volume) { return std::pow(10.0, volume / 2000.0); }

// A character folder with "XML/" and "Sounds/", and a manager on a loopback output.
class SoundsXmlTest : public ::testing::Test {
  protected:
    SoundsXmlTest()
        : manager(
              [this]() -> std::unique_ptr<platform::AudioDevice> {
                  auto device = platform::LoopbackAudioDevice::Open();
                  output = device.get();
                  return device;
              },
              NarrowToWide(folder.path() + "builtin/")) {
        std::filesystem::create_directories(folder.path() + "XML");
        std::filesystem::create_directories(folder.path() + "Sounds");
        OpenDebugLogAt(folder.path() + "debugLog.txt");
        // Distinct levels tell the files apart in the output.
        const std::pair<const char*, double> files[] = {{"intro.wav", 0.1},
                                                        {"outro.wav", 0.2},
                                                        {"hit.wav", 0.3},
                                                        {"ground.wav", 0.05},
                                                        {"intro2.wav", 0.4}};
        for (auto [name, level] : files)
            WriteFileBytes(folder.path() + "Sounds/" + name, ConstantWave(level, 0, 22050));
        // The built-in folder is never created, so Init finds none of its sounds; the log is
        // opened beforehand to take those messages.
        manager.Init();
        manager.SetMasterVolume(0);
    }
    ~SoundsXmlTest() override { CloseDebugLog(); }

    void WriteSoundsXml(const std::string& text) {
        WriteFileBytes(folder.path() + "XML/Sounds.xml", text);
    }

    // Level of one play of a named sound, stopped afterwards.
    double Heard(void (SoundManager::*play)(), SoundId id) {
        (manager.*play)();
        double level = RenderLevels(*output, kFrames).left;
        // The id has to belong to the method passed in, or the sound would run on into the next
        // measurement.
        manager.Stop(id);
        return level;
    }

    TempFolder folder;
    platform::LoopbackAudioDevice* output = nullptr;
    SoundManager manager;
};

// The name attribute selects the sound id; "hitGround" is the one that loads kSoundGroundHit.
const char* const kFullFile = R"(<?xml version="1.0"?>
<sounds>
  <sound name="intro" filename="intro.wav"/>
  <sound name="outro" filename="outro.wav"/>
  <sound name="hit" filename="hit.wav"/>
  <sound name="hitGround" filename="ground.wav"/>
</sounds>
)";

TEST_F(SoundsXmlTest, LoadsTheFourSounds) {
    WriteSoundsXml(kFullFile);
    ReadSoundsXml(manager, folder.path());
    // The intro, outro and hit calls all play 500 below the master, so the intro should measure
    // 0.1 x 0.562 = 0.056.
    EXPECT_NEAR(Heard(&SoundManager::PlayIntro, kSoundIntro), 0.1 * Amplitude(-500), 1e-3);
    EXPECT_NEAR(Heard(&SoundManager::PlayOutro, kSoundOutro), 0.2 * Amplitude(-500), 1e-3);
    EXPECT_NEAR(Heard(&SoundManager::PlayHit, kSoundHit), 0.3 * Amplitude(-500), 1e-3);
    // One element loads the ground hit 32 times, so that quick hits can overlap on separate
    // voices.
    EXPECT_EQ(manager.VoiceCount(kSoundGroundHit), 32u);
    // The ground hit is overlap-limited: three quick hits sound twice.
    for (int i = 0; i < 3; ++i) manager.Play(kSoundGroundHit, 20.0f);
    // Strength 20 is above 11 and takes the -750 offset: two voices give about 0.042, where three
    // would give 0.063.
    EXPECT_NEAR(RenderLevels(*output, kFrames).left, 2 * 0.05 * Amplitude(-750), 1e-3);
}

TEST_F(SoundsXmlTest, ReloadingReplacesRatherThanAdds) {
    WriteSoundsXml(kFullFile);
    ReadSoundsXml(manager, folder.path());
    WriteSoundsXml(R"(<sounds><sound name="intro" filename="intro2.wav"/>
                      <sound name="hitGround" filename="ground.wav"/></sounds>)");
    ReadSoundsXml(manager, folder.path());
    // Adding to the old set would give 64 here.
    EXPECT_EQ(manager.VoiceCount(kSoundGroundHit), 32u);
    EXPECT_EQ(manager.VoiceCount(kSoundIntro), 1u);
    // The second file does not mention the outro or the hit, so their old voices have to go as
    // well.
    EXPECT_EQ(manager.VoiceCount(kSoundOutro), 0u);
    EXPECT_EQ(manager.VoiceCount(kSoundHit), 0u);
    // Voices of one id play in turn, so a leftover voice of the first file would be heard in one
    // of the two plays.
    for (int play = 0; play < 2; ++play)
        EXPECT_NEAR(Heard(&SoundManager::PlayIntro, kSoundIntro), 0.4 * Amplitude(-500), 1e-3);
}

TEST_F(SoundsXmlTest, EngineThreadStartAfterAReloadWhileReleased) {
    // A character switch reads the file while released; the thread start then starts the
    // manager (replaying the queue) and reads the file again.
    WriteSoundsXml(kFullFile);
    manager.Release();
    // While released, these loads go into the manager's queue.
    ReadSoundsXml(manager, folder.path());
    // The replay creates the voices but loses the overlap limit of the ground hit.
    manager.Init();
    // Replaces the replayed voices, which keeps the count at 32 and brings the limit back.
    ReadSoundsXml(manager, folder.path());
    for (SoundId id : {kSoundIntro, kSoundOutro, kSoundHit})
        EXPECT_EQ(manager.VoiceCount(id), 1u) << id;
    EXPECT_EQ(manager.VoiceCount(kSoundGroundHit), 32u);
    for (int i = 0; i < 3; ++i) manager.Play(kSoundGroundHit, 20.0f);
    EXPECT_NEAR(RenderLevels(*output, kFrames).left, 2 * 0.05 * Amplitude(-750), 1e-3)
        << "the ground hit is overlap-limited again";
}

TEST_F(SoundsXmlTest, WhichElementsCount) {
    WriteSoundsXml(R"(<sounds>
  <sound name="outro" filename="intro2.wav"/>
</sounds>
<sounds><sound name="intro" filename="intro.wav"/></sounds>)");
    // Only the first "sounds" element is read.
    ReadSoundsXml(manager, folder.path());
    EXPECT_EQ(manager.VoiceCount(kSoundOutro), 1u);
    // The intro stands only in the second "sounds" element, which is ignored.
    EXPECT_EQ(manager.VoiceCount(kSoundIntro), 0u);

    WriteSoundsXml(R"(<sounds>
  <other name="intro" filename="intro2.wav"/>
  <sound name="hit" filename="hit.wav"/>
  <music name="intro" filename="intro.wav"/>
  <sound name="outro"/>
  <sound filename="outro.wav"/>
  <sound name="Intro" filename="outro.wav"/>
  <sound name="unknown" filename="outro.wav"/>
</sounds>)");
    ReadSoundsXml(manager, folder.path());
    EXPECT_EQ(manager.VoiceCount(kSoundHit), 1u);
    // One element has a name without a file, one a file without a name, and "Intro" differs in
    // case.
    EXPECT_EQ(manager.VoiceCount(kSoundOutro), 0u) << "attributes missing or names not exact";
    // The intro comes from the "music" element at 0.1. Had the "other" element counted, its voice
    // would be first in turn and the level would start from 0.4.
    EXPECT_NEAR(Heard(&SoundManager::PlayIntro, kSoundIntro), 0.1 * Amplitude(-500), 1e-3)
        << "elements after the first sound count whatever their name; those before do not";
}

TEST_F(SoundsXmlTest, AMissingOrBrokenFileLeavesNoCharacterSounds) {
    // Three states in turn: no file, XML that breaks off inside an attribute, and well-formed XML
    // without a "sounds" element.
    for (const char* text : {"", "<sounds><sound name=\"intro\" filename=", "<other/>"}) {
        SCOPED_TRACE(text);
        WriteSoundsXml(kFullFile);
        // Loads all four sounds first, so the zero counts below show that they were removed and
        // not merely never loaded.
        ReadSoundsXml(manager, folder.path());
        if (*text == '\0')
            std::filesystem::remove(folder.path() + "XML/Sounds.xml");
        else
            WriteSoundsXml(text);
        ReadSoundsXml(manager, folder.path());
        for (SoundId id : {kSoundIntro, kSoundOutro, kSoundHit, kSoundGroundHit})
            EXPECT_EQ(manager.VoiceCount(id), 0u) << id;
    }
}

}  // namespace
