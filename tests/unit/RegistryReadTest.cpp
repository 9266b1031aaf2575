/*
 * Checks that ReadRegistryString answers registry-style lookups from key files in the user's
 * configuration folder. The fixture points the environment at a new temporary folder before each
 * test and deletes it afterwards. A test writes a .conf file there and then looks up a key, whose
 * path without the leading Software names that file. The return value tells found from not found,
 * and the string passed in shows what was stored.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "engine/RegistryRead.h"
#include "platform/desktop/ConfigKeyFile.h"

namespace fs = std::filesystem;

namespace {

class RegistryRead : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to
        // a literal.
        char pattern[] = "/tmp/glim-registry-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home_ = pattern;
        setenv("HOME", home_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(home_); }
    void Write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // any read; an existing file is replaced.
        std::ofstream(file) << text;
    }
    fs::path home_;
};

TEST_F(RegistryRead, ValuesOfAKeyFile) {
    // The longest value accepted is 511 characters; one of 512 counts as not found instead of
    // being cut. The last line ends in \r\n, and neither character may reach the value.
    Write(home_ / "config/ZelmoWorks/Assemblix.conf",
          "# where the tool lives\n"
          "Other=x\n"
          "Location=/opt/assemblix\n"
          "Long=" +
              std::string(511, 'a') +
              "\n"
              "TooLong=" +
              std::string(512, 'a') +
              "\n"
              "Empty=\n"
              "Unicode=/opt/\xC3\xA9t\xC3\xA9\r\n");
    struct Case {
        std::wstring key, name;
        bool found;
        std::wstring value;
    };
    const Case cases[] = {
        {L"Software\\ZelmoWorks\\Assemblix", L"Location", true, L"/opt/assemblix"},
        {L"SOFTWARE\\ZelmoWorks\\Assemblix", L"Other", true, L"x"},
        {L"Software\\ZelmoWorks\\Assemblix", L"Long", true, std::wstring(511, L'a')},
        {L"Software\\ZelmoWorks\\Assemblix", L"TooLong", false, L""},
        {L"Software\\ZelmoWorks\\Assemblix", L"Empty", true, L""},
        {L"Software\\ZelmoWorks\\Assemblix", L"Unicode", true, L"/opt/\u00e9t\u00e9"},
        {L"Software\\ZelmoWorks\\Assemblix", L"location", false, L""},  // names keep case
        {L"Software\\ZelmoWorks\\Assemblix", L"Missing", false, L""},
        {L"Software\\ZelmoWorks\\Missing", L"Location", false, L""},
        {L"Software\\ZelmoWorks\\..\\ZelmoWorks\\Assemblix", L"Location", false, L""},
        {L"", L"Location", false, L""},
    };
    for (const Case& c : cases) {
        // The marker text tells an empty value, which overwrites it, from a failed lookup, which
        // must leave it alone.
        std::wstring value = L"unchanged";
        EXPECT_EQ(ReadRegistryString(c.key, c.name, value), c.found)
            << std::string(c.name.begin(), c.name.end());
        EXPECT_EQ(value, c.found ? c.value : L"unchanged");
    }
}

// A key file is a few short lines: one past the bound is not read, however its key is placed,
// and neither is a pipe, whose reading would never end.
TEST_F(RegistryRead, AKeyFileBeyondTheBoundOrNotAFileIsNotRead) {
    const fs::path file = home_ / "config/ZelmoWorks/Assemblix.conf";
    const std::string comment = "# " + std::string(1000, 'x') + "\n";
    std::string large;
    while (large.size() <= platform::kMaxConfigKeyFileBytes) large += comment;
    const std::string key = "Location=/opt/assemblix\n";
    for (const std::string& text : {key + large, large + key, key + std::string(70000, 'a')}) {
        Write(file, text);
        std::wstring value = L"unchanged";
        EXPECT_FALSE(ReadRegistryString(L"Software\\ZelmoWorks\\Assemblix", L"Location", value));
        EXPECT_EQ(value, L"unchanged");
    }
    // mkfifo fails on an existing path, so the regular file has to go first.
    fs::remove(file);
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    std::wstring value;
    EXPECT_FALSE(ReadRegistryString(L"Software\\ZelmoWorks\\Assemblix", L"Location", value));
}

TEST_F(RegistryRead, UserFolderWithoutXdgConfigHomeIsDotConfig) {
    // SetUp has set this variable, so it is removed here; HOME still points to the temporary
    // folder.
    unsetenv("XDG_CONFIG_HOME");
    Write(home_ / ".config/ZelmoWorks/Assemblix.conf", "Location=/home/tool\n");
    std::wstring value;
    EXPECT_TRUE(ReadRegistryString(L"Software\\ZelmoWorks\\Assemblix", L"Location", value));
    EXPECT_EQ(value, L"/home/tool");
}

}  // namespace
