// What the receiving instance accepts from another process as a file to install.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "platform/desktop/FileHandover.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a fresh folder holding one small regular file, so that a refusal can be traced
// to the path given.
class ReceivedPathTest : public testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "handover-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the writable buffer of pattern
        // rather than a temporary string.
        folder = mkdtemp(pattern.data());
        file = folder / "pack.zip";
        std::ofstream(file) << "pack";
    }
    void TearDown() override { fs::remove_all(folder); }

    // "" when accepted, else the reason.
    static std::string Verdict(const std::string& path) {
        std::string problem;
        return platform::ValidateReceivedPath(path, &problem) ? "" : problem;
    }

    fs::path folder, file;
};

TEST_F(ReceivedPathTest, AcceptsOnlyAnAbsoluteUtf8NameOfARegularFile) {
    EXPECT_EQ(Verdict(file.string()), "");
    EXPECT_EQ(Verdict(fs::relative(file).string()), "The path is not absolute.");
    EXPECT_EQ(Verdict(""), "The path is not absolute.");
    EXPECT_EQ(Verdict(folder.string()), "The path names no regular file.");
    EXPECT_EQ(Verdict((folder / "missing.zip").string()), "The path names no regular file.");
    // This path is absolute and exists, but it is a device, so existence alone is not enough.
    EXPECT_EQ(Verdict("/dev/null"), "The path names no regular file.");
    // In order: a lead byte without its continuation, an overlong form of the slash, an encoded
    // surrogate, and a byte that UTF-8 never uses.
    for (std::string broken : {"/tmp/\xC3", "/tmp/\xC0\xAF", "/tmp/\xED\xA0\x80", "/tmp/\xFF"}) {
        EXPECT_EQ(Verdict(broken), "The file name is not valid UTF-8 text.") << broken;
    }
    // The part before the null byte is the acceptable file itself, so a check that stopped at the
    // null would let this through.
    EXPECT_EQ(Verdict(file.string() + std::string(1, '\0') + "x"),
              "The file name is not valid UTF-8 text.");
}

// The limit counts UTF-16 units, as the request block of the desktop window is sized: a
// character outside the basic plane counts twice.
TEST_F(ReceivedPathTest, LengthLimitCountsUtf16Units) {
    const std::string tooLong = "The path of the file is longer than 1023 characters.";
    std::string atLimit = "/" + std::string(1022, 'a');
    // No such file is expected, so the path may still be refused for another reason; only the
    // length message must be absent.
    EXPECT_NE(Verdict(atLimit), tooLong);
    EXPECT_EQ(Verdict(atLimit + "a"), tooLong);
    // 1 + 511 * 2 gives 1023 units, though the string has 2045 bytes and 512 characters. A byte
    // count would refuse it, and a character count would accept one more letter.
    std::string wide = "/";
    for (int i = 0; i < 511; ++i) wide += "\xF0\x9F\x98\x80";  // 2 units each: 1023 in all
    EXPECT_NE(Verdict(wide), tooLong);
    EXPECT_EQ(Verdict(wide + "a"), tooLong);
}

// None of the named files needs to exist: an absolute path comes back unchanged and a leading "./"
// is dropped.
TEST(AbsolutePathTest, ResolvesAgainstTheWorkingDirectory) {
    std::string here = fs::current_path().string();
    EXPECT_EQ(platform::AbsolutePath("/not/there.zip"), "/not/there.zip");
    EXPECT_EQ(platform::AbsolutePath("not-there.zip"), here + "/not-there.zip");
    EXPECT_EQ(platform::AbsolutePath("./not-there.zip"), here + "/not-there.zip");
}

}  // namespace
