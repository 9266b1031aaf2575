/*
 * Writes small sound files, good and broken, to a temporary folder and checks what ReadWaveFile
 * makes of them. Good files must come out as interleaved 16-bit stereo whatever their encoding;
 * refused ones must leave an empty sound and an error text. The helpers at the top build sample
 * data byte by byte and count open descriptors, so that a file left open after a refusal shows up.
 * A seeded random test and a test with paths that are not regular files complete the picture.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <random>

#include "platform/audio/WaveFile.h"
#include "tests/support/SoundTestSupport.h"

namespace {

using platform::ReadWaveFile;
using platform::WaveSound;

// The count includes ".", ".." and the descriptor that opendir itself holds. These extras are the
// same in each call, so the result is useful for comparing two counts, not as an exact number.
int OpenDescriptorCount() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir) != nullptr) ++count;
        closedir(dir);
    }
    return count;
}

// Low byte first, as WAVE files store samples: -200 is 0xFF38 and becomes the bytes 38 FF.
std::string Pcm16(std::initializer_list<int> samples) {
    std::string data;
    for (int s : samples) {
        data.push_back(char(s & 0xFF));
        data.push_back(char((s >> 8) & 0xFF));
    }
    return data;
}

std::string FloatSamples(std::initializer_list<float> samples) {
    std::string data;
    // Copies the float as it lies in memory, which matches the file's byte order on a
    // little-endian machine.
    for (float s : samples) data.append(reinterpret_cast<const char*>(&s), sizeof s);
    return data;
}

TEST(WaveFile, DecodesEncodingsToInterleavedStereo16) {
    struct Case {
        const char* name;
        std::string bytes;
        int rate;
        std::vector<std::int16_t> samples;
    };
    // WaveBytes takes channels, rate, bits and format tag, where 1 is PCM and 3 is float. Unsigned
    // 8-bit samples are centred on 0x80, so 0xC0 is 64 above the centre and becomes 64 * 256 =
    // 16384. A float is scaled by full scale: 0.5 gives 16384. Mono samples appear twice, once for
    // each channel.
    const Case cases[] = {
        {"stereo 16-bit",
         WaveBytes(2, 44100, 16, 1, Pcm16({100, -200, 300, -400})),
         44100,
         {100, -200, 300, -400}},
        {"mono spread on both channels",
         WaveBytes(1, 22050, 16, 1, Pcm16({1000, -1000})),
         22050,
         {1000, 1000, -1000, -1000}},
        {"unsigned 8-bit",
         WaveBytes(1, 8000, 8, 1, std::string("\x80\xC0", 2)),
         8000,
         {0, 0, 16384, 16384}},
        {"float",
         WaveBytes(1, 48000, 32, 3, FloatSamples({0.5f, -0.25f})),
         48000,
         {16384, 16384, -8192, -8192}},
        {"float beyond full scale clips, NaN is silence",
         WaveBytes(1, 48000, 32, 3, FloatSamples({2.0f, -2.0f, std::nanf("")})),
         48000,
         {32767, 32767, -32768, -32768, 0, 0}},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = folder.path() + "sound.wav";
        WriteFileBytes(path, c.bytes);
        WaveSound sound;
        std::string error;
        ASSERT_TRUE(ReadWaveFile(path, &sound, &error)) << error;
        EXPECT_EQ(sound.sampleRate, c.rate);
        // The sizes must agree before the loop indexes both lists. The loop allows a difference of
        // 1, which leaves room for scaling by 32767 instead of 32768.
        ASSERT_EQ(sound.samples.size(), c.samples.size());
        for (std::size_t i = 0; i < c.samples.size(); ++i)
            EXPECT_NEAR(sound.samples[i], c.samples[i], 1) << "sample " << i;
    }
}

TEST(WaveFile, RefusesBrokenAndHostileFilesWithoutLeaking) {
    TempFolder folder;
    std::string good = ConstantWave(0.5, 0.5, 16);
    std::string lyingSize = good;
    // Bytes 40 to 43 hold the size of the data chunk, low byte first, so FF FF FF 00 reads as
    // 16777215.
    lyingSize[40] = lyingSize[41] = lyingSize[42] = '\xFF';  // data chunk claims ~16 MB
    lyingSize[43] = '\x00';
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The AIFF header contains zero bytes, so its length of 16 is given explicitly. Its literal is
    // split after \x20 because the "A" that follows would otherwise be read as another hex digit.
    const Case cases[] = {
        {"empty file", ""},
        {"header cut short", good.substr(0, 20)},
        {"text", "this is not a sound at all\n"},
        {"no samples", WaveBytes(2, 44100, 16, 1, "")},
        {"three channels", WaveBytes(3, 44100, 16, 1, Pcm16({1, 2, 3}))},
        {"sample rate 0", WaveBytes(1, 0, 16, 1, Pcm16({1, 2}))},
        {"sample rate far too high", WaveBytes(1, 4000000, 16, 1, Pcm16({1, 2}))},
        {"unknown format tag", WaveBytes(1, 44100, 16, 0x7777, Pcm16({1, 2}))},
        {"AIFF container", std::string("FORM\0\0\0\x20"
                                       "AIFFCOMM",
                                       16) +
                               std::string(40, '\0')},
    };
    // Warm up whatever the library opens once, then count descriptors.
    WaveSound warmUp;
    ReadWaveFile(folder.path() + "missing.wav", &warmUp);
    int descriptorsBefore = OpenDescriptorCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = folder.path() + "hostile.wav";
        WriteFileBytes(path, c.bytes);
        WaveSound sound;
        // Starts at a value other than 0, so the check for 0 below shows that a refusal resets the
        // sound.
        sound.sampleRate = 1;
        std::string error;
        EXPECT_FALSE(ReadWaveFile(path, &sound, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(sound.samples.empty());
        EXPECT_EQ(sound.sampleRate, 0);
    }
    // One descriptor left open by any of the refusals above would raise the count.
    EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore);

    // A data size larger than the file: only what is there is read.
    WriteFileBytes(folder.path() + "lying.wav", lyingSize);
    WaveSound lying;
    ASSERT_TRUE(ReadWaveFile(folder.path() + "lying.wav", &lying));
    EXPECT_EQ(lying.Frames(), 16u);
}

// Damaged copies of good files (bytes overwritten, cut short, both) either fail or give a
// sound no longer than their bytes could encode (no WAVE codec packs 8 frames in a byte); run
// under the sanitizers this also shows that nothing reads out of bounds.
TEST(WaveFile, SurvivesDamagedFiles) {
    TempFolder folder;
    const std::string originals[] = {
        ConstantWave(0.25, -0.25, 200),
        ConstantWave(0.5, 0, 300, 1, 22050),
        WaveBytes(1, 8000, 8, 1, std::string(100, '\x40')),
        WaveBytes(2, 48000, 32, 3, FloatSamples({0.1f, 0.2f, 0.3f, 0.4f})),
    };
    // The fixed seed repeats the same damage in each run, so a failing round number can be
    // reproduced.
    std::mt19937 random(1234);
    int accepted = 0;
    for (int round = 0; round < 400; ++round) {
        std::string bytes = originals[round % 4];
        // 0 overwrites bytes, 1 cuts the file short, 2 does both.
        int damage = int(random() % 3);
        if (damage != 1)
            for (int i = 0, n = 1 + int(random() % 8); i < n; ++i)
                bytes[random() % bytes.size()] = char(random());
        // The new length is 0 to size - 1, so at least one byte is lost and the file may end up
        // empty.
        if (damage != 0) bytes.resize(random() % bytes.size());
        std::string path = folder.path() + "damaged.wav";
        WriteFileBytes(path, bytes);
        WaveSound sound;
        // A refusal is a good outcome; the checks below apply to sounds that were accepted.
        if (!ReadWaveFile(path, &sound)) continue;
        ++accepted;
        EXPECT_GE(sound.sampleRate, platform::kMinWaveSampleRate);
        EXPECT_LE(sound.sampleRate, platform::kMaxWaveSampleRate);
        EXPECT_GT(sound.Frames(), 0u);
        EXPECT_LE(sound.Frames(), 8 * bytes.size()) << "round " << round;
    }
    // Without this the test would also pass if the reader refused all the files.
    EXPECT_GT(accepted, 0);
}

TEST(WaveFile, RefusesWhatIsNotARegularFile) {
    TempFolder folder;
    std::string fifo = folder.path() + "fifo.wav";
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    std::string directory = folder.path() + "folder.wav/";
    mkdir(directory.c_str(), 0700);
    // Besides the FIFO, this covers a folder, a missing file, an empty path and a device whose
    // data never ends.
    for (const std::string& path : {fifo, directory, folder.path() + "missing.wav", std::string(),
                                    std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        WaveSound sound;
        EXPECT_FALSE(ReadWaveFile(path, &sound));  // must not hang on the FIFO
    }
}

}  // namespace
