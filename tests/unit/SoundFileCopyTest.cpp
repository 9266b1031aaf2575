/*
 * Copies sound files into a folder and checks the name returned, the contents and the folder
 * listing. A taken name gets a number in front, and a copy that fails returns an empty name and
 * leaves the folder as it was.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "engine/StringHelpers.h"
#include "manager/SoundFileCopy.h"
#include "tests/support/ZipTestSupport.h"

namespace {

using namespace ziptest;

TEST(SoundFileCopy, TakesTheFirstFreeNameAndKeepsFilesThatAreThere) {
    ScratchFolder scratch;
    WriteBytes(scratch.path() + "picked/hum.wav", "new");
    WriteBytes(scratch.path() + "Sounds/hum.wav", "old");
    WriteBytes(scratch.path() + "Sounds/1hum.wav", "older");
    const std::wstring sounds = NarrowToWide(scratch.path() + "Sounds/");

    // hum.wav and 1hum.wav are both taken, so the next number tried gives 2hum.wav.
    EXPECT_EQ(CopySoundIntoFolder(NarrowToWide(scratch.path() + "picked/hum.wav"), sounds),
              L"2hum.wav");
    EXPECT_EQ(ReadBytes(scratch.path() + "Sounds/hum.wav"), "old");
    EXPECT_EQ(ReadBytes(scratch.path() + "Sounds/1hum.wav"), "older");
    EXPECT_EQ(ReadBytes(scratch.path() + "Sounds/2hum.wav"), "new");
    // The full listing also shows that no temporary file stays behind after a successful copy.
    EXPECT_EQ(ListTree(scratch.path() + "Sounds/"),
              (std::vector<std::string>{"1hum.wav", "2hum.wav", "hum.wav"}));
}

// A failed copy used to leave the last name tried as the emo's sound, a file that was never
// written, and could leave a partial file under a real name.
TEST(SoundFileCopy, AFailedCopyGivesNoNameAndLeavesNothingBehind) {
    ScratchFolder scratch;
    WriteBytes(scratch.path() + "Sounds/keep.wav", "kept");
    // A pipe exists but is no regular file, and a plain blocking open for reading would wait here
    // for a writer.
    ASSERT_EQ(mkfifo((scratch.path() + "pipe.wav").c_str(), 0600), 0);
    const std::wstring sounds = NarrowToWide(scratch.path() + "Sounds/");
    const std::vector<std::string> before = ListTree(scratch.path() + "Sounds/");

    for (const char* source : {"missing.wav", "pipe.wav", "Sounds"}) {
        SCOPED_TRACE(source);
        EXPECT_EQ(CopySoundIntoFolder(NarrowToWide(scratch.path() + source), sounds), L"");
        EXPECT_EQ(ListTree(scratch.path() + "Sounds/"), before);
    }
    // Here the source is good and the target folder is what fails.
    WriteBytes(scratch.path() + "hum.wav", "new");
    EXPECT_EQ(CopySoundIntoFolder(NarrowToWide(scratch.path() + "hum.wav"),
                                  NarrowToWide(scratch.path() + "no such folder/")),
              L"");
}

}  // namespace
