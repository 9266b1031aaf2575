// The emos of a character's default emo pack as the game loads them, with the sound on a
// loopback output: choosing the emo's playlist (as the desktop menu does) starts the emo,
// and its own sound from the pack is heard.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "characters/AnimationPlaylist.h"
#include "characters/Character.h"
#include "characters/SegBehavior.h"
#include "engine/EngineLock.h"
#include "engine/Renderer.h"
#include "engine/SoundManager.h"
#include "engine/StringHelpers.h"
#include "interface/EmoPack.h"
#include "tests/support/SoundTestSupport.h"

namespace {

TEST(DefaultEmoSound, ThePlaylistOfAnEmoPlaysItWithItsOwnSound) {
    platform::LoopbackAudioDevice* output = nullptr;
    TempFolder folder;
    SoundManager sound(
        [&output]() -> std::unique_ptr<platform::AudioDevice> {
            auto device = platform::LoopbackAudioDevice::Open();
            output = device.get();
            return device;
        },
        NarrowToWide(folder.path()));
    sound.Init();
    ASSERT_NE(output, nullptr);
    Renderer renderer;
    // The character writes its playlists back beside its animation list: a copy of its folder.
    const std::string data = folder.path() + "Pip/";
    std::filesystem::copy(GetExeDirectoryA() + "Glimmerons/Pip", data,
                          std::filesystem::copy_options::recursive);
    Character character(NarrowToWide(data + "Model/Pip.x"),
                        NarrowToWide(data + "XML/Animation.xml"),
                        NarrowToWide(data + "XML/Ragdoll.xml"), 180.0f, 0.0f, 0.0f);
    ScanEmoPacks(character, NarrowToWide(data + "Clusters/"), NarrowToWide(folder.path()));

    const AnimationSegment* emo = nullptr;
    for (const auto& segment : character.behavior->segments)
        if (segment->name == L"Sparkle Show") emo = segment.get();
    ASSERT_NE(emo, nullptr) << "the emo pack was not read";
    EXPECT_EQ(emo->clusterName, L"Pip Emos.zcp");
    EXPECT_TRUE(emo->fromDefaultPack);

    // Loudness (root mean square) of the next half second of the output.
    auto level = [&] {
        const std::vector<float> samples = output->Render(22050);
        double sum = 0;
        for (float sample : samples) sum += double(sample) * sample;
        return std::sqrt(sum / double(samples.size()));
    };
    level();  // whatever played so far
    // The character's own playlists name the emos of its default pack.
    character.LoadPlaylists();
    int index = -1;
    for (std::size_t i = 0; i < character.playlists.size(); ++i)
        if (character.playlists[i]->name == L"Sparkle Show") index = static_cast<int>(i);
    ASSERT_GE(index, 0);
    character.SelectPlaylist(index);
    for (int frame = 0; frame < 30; ++frame) {
        EngineLockGuard hold(EngineLock());  // the frame's hold
        character.Update(1.0 / 30.0, renderer.world);
    }
    EXPECT_EQ(character.behavior->current.segment, emo);
    EXPECT_TRUE(sound.IsPlaying(1000 + emo->id));
    EXPECT_GT(level(), 0.01);
}

}  // namespace
