// Measures the sound work of a frame (ApplyVolume over a character's worth of sets), reading
// a character's sounds, decoding WAVE files and mixing, on a loopback output.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "engine/DebugLog.h"
#include "engine/SoundManager.h"
#include "engine/SoundsXml.h"
#include "engine/StringHelpers.h"
#include "platform/audio/LoopbackAudioDevice.h"
#include "platform/audio/WaveFile.h"

namespace {

// Made on the first call and the same from then on. The process id keeps benchmarks running side
// by side apart, and the path ends in a slash because callers append names directly.
std::string BenchFolder() {
    static const std::string folder = [] {
        std::string path = std::filesystem::temp_directory_path().string() + "/glim-soundbench-" +
                           std::to_string(getpid()) + "/";
        std::filesystem::create_directories(path + "XML");
        std::filesystem::create_directories(path + "Sounds");
        return path;
    }();
    return folder;
}

// A stereo 16-bit sine of the given length.
std::string WriteSine(const std::string& name, double seconds) {
    std::string path = BenchFolder() + name;
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // Two samples for each frame: 0.5 s gives 22050 frames and 44100 samples.
    std::vector<short> frames(std::size_t(seconds * 44100) * 2);
    // The integer division i / 2 gives both channels of a frame the same value.
    for (std::size_t i = 0; i < frames.size(); ++i)
        frames[i] = short(8000 * std::sin(double(i / 2) * 0.05));
    // This call counts frames, not samples, hence the half.
    sf_writef_short(file, frames.data(), sf_count_t(frames.size() / 2));
    sf_close(file);
    return path;
}

// A sound manager on a loopback device that the benchmarks can also reach directly. The manager
// gets the device, and output only points at it, so it is valid no longer than the device is. The
// lambda holds this, so an object must stay where it was made.
struct LoopbackManager {
    platform::LoopbackAudioDevice* output = nullptr;
    SoundManager manager{[this]() -> std::unique_ptr<platform::AudioDevice> {
                             auto device = platform::LoopbackAudioDevice::Open();
                             output = device.get();
                             return device;
                         },
                         NarrowToWide(BenchFolder() + "builtin/")};
    LoopbackManager() { manager.Init(); }
};

// A rich character: ground (32), ceiling (32), walls, interface (4), 8 collider sounds,
// 60 animation sounds, the three named sounds and the built-ins: about 140 voices.
void LoadCharacterSounds(SoundManager& manager) {
    // One short file serves all the calls below, which come to 32 + 32 + 1 + 4 + 8 + 60 + 3 = 140.
    std::wstring shortHit = NarrowToWide(WriteSine("hit.wav", 0.3));
    for (int i = 0; i < 32; ++i) manager.LoadSound(kSoundGroundHit, shortHit, true);
    for (int i = 0; i < 32; ++i) manager.LoadSound(kSoundCeilingHit, shortHit, true);
    manager.LoadSound(kSoundSideWallHit, shortHit, true);
    for (int i = 0; i < 4; ++i) manager.LoadSound(kSoundInterfaceHit, shortHit, false);
    for (SoundId i = 0; i < 8; ++i) manager.LoadSound(kSoundFirstCollider + i, shortHit, false);
    for (SoundId i = 0; i < 60; ++i) manager.LoadSound(kSoundFirstSegment + i, shortHit, false);
    for (SoundId id : {kSoundHit, kSoundIntro, kSoundOutro}) manager.LoadSound(id, shortHit, false);
}

void BM_ApplyVolumePerFrame(benchmark::State& state) {
    LoopbackManager sound;
    LoadCharacterSounds(sound.manager);
    // Starts 8 of the 60 animation sounds loaded above; the rest are loaded but not started. Only
    // the loop over state is timed, so loading and starting stay out of the result.
    for (SoundId i = 0; i < 8; ++i) sound.manager.PlayWithFlags(kSoundFirstSegment + i, true);
    for (auto _ : state) sound.manager.ApplyVolume();
}
BENCHMARK(BM_ApplyVolumePerFrame)->Unit(benchmark::kMicrosecond);

void BM_ReadSoundsXml(benchmark::State& state) {
    WriteSine("Sounds/ground.wav", 0.5);
    WriteSine("Sounds/intro.wav", 2.0);
    // The folder XML was made by BenchFolder; fopen would not create it. The four sounds listed
    // share the two waves written above.
    std::FILE* xml = std::fopen((BenchFolder() + "XML/Sounds.xml").c_str(), "w");
    std::fputs(
        "<sounds><sound name=\"intro\" filename=\"intro.wav\"/><sound name=\"outro\" "
        "filename=\"intro.wav\"/><sound name=\"hit\" filename=\"ground.wav\"/><sound "
        "name=\"hitGround\" filename=\"ground.wav\"/></sounds>",
        xml);
    std::fclose(xml);
    LoopbackManager sound;
    // Every pass reads into the same manager, so passes after the first meet sounds that are
    // already loaded.
    for (auto _ : state) ReadSoundsXml(sound.manager, BenchFolder());
}
BENCHMARK(BM_ReadSoundsXml)->Unit(benchmark::kMillisecond);

void BM_DecodeOneSecondWave(benchmark::State& state) {
    std::string path = WriteSine("second.wav", 1.0);
    // Outside the loop, so each pass decodes into the same object.
    platform::WaveSound sound;
    for (auto _ : state) benchmark::DoNotOptimize(platform::ReadWaveFile(path, &sound));
}
BENCHMARK(BM_DecodeOneSecondWave)->Unit(benchmark::kMicrosecond);

// Mixing 10 ms of output (one frame's worth) with n voices playing.
void BM_Mix10msWithVoicesPlaying(benchmark::State& state) {
    LoopbackManager sound;
    std::wstring loop = NarrowToWide(WriteSine("loop.wav", 1.0));
    // Gives each voice its own id, from 1 to 32 of them according to the Arg values below, all
    // playing the same wave.
    for (SoundId i = 0; i < SoundId(state.range(0)); ++i) {
        sound.manager.LoadSound(kSoundFirstSegment + i, loop, false);
        sound.manager.PlayWithFlags(kSoundFirstSegment + i, true);
    }
    // 441 frames are 10 ms at 44100 Hz, with two samples each for stereo.
    std::vector<float> out(441 * 2);
    for (auto _ : state) sound.output->RenderInto(out.data(), 441);
}
BENCHMARK(BM_Mix10msWithVoicesPlaying)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // The log lies in the benchmark folder, so it is opened before any benchmark runs and closed
    // before the folder is removed.
    OpenDebugLogAt(BenchFolder() + "debugLog.txt");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CloseDebugLog();
    std::filesystem::remove_all(BenchFolder());
    return 0;
}
