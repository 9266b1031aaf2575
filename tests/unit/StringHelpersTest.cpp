/*
 * Checks the string, path, number, date and folder helpers against literal expected values,
 * chiefly at their edges: empty input, malformed UTF-8, a decimal comma locale, other time zones.
 * The conversions between wide and narrow text are tested in their own right and also used by
 * other tests to derive narrow expectations from wide ones. The locale and time zone tests change
 * state that belongs to the whole process, so they reset it before they end. The folder tests
 * share a fixture that hands them a fresh temporary folder and puts the working directory back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>

#include "engine/StringHelpers.h"

namespace {

struct SplitCase {
    std::wstring path, folder, name;
};

TEST(StringHelpers, SplitPathEdges) {
    // Backslashes come back as forward slashes, and the folder keeps its trailing slash, so folder
    // plus name is the whole path again. A path without a separator has an empty folder; one that
    // ends in a separator has an empty name.
    const SplitCase cases[] = {
        {L"X:\\a\\b.txt", L"X:/a/", L"b.txt"},
        {L"b.txt", L"", L"b.txt"},
        {L"X:/a/", L"X:/a/", L""},
        {L"", L"", L""},
        {L"/usr/games/Glimmerons", L"/usr/games/", L"Glimmerons"},
    };
    for (const auto& c : cases) {
        auto [folder, name] = SplitPathW(c.path);
        EXPECT_EQ(folder, c.folder);
        EXPECT_EQ(name, c.name);
        // The narrow variant must split at the same place, so its expected values are converted
        // from the wide ones.
        auto [folderA, nameA] = SplitPathA(WideToNarrow(c.path));
        EXPECT_EQ(folderA, WideToNarrow(c.folder));
        EXPECT_EQ(nameA, WideToNarrow(c.name));
    }
}

TEST(StringHelpers, SplitFileNameKeepsSeparators) {
    // Here the backslashes stay as they are, where SplitPathW would turn them into slashes.
    auto [folder, name] = SplitFileName(L"X:\\x\\y\\model.x");
    EXPECT_EQ(folder, L"X:\\x\\y\\");
    EXPECT_EQ(name, L"model.x");
}

TEST(StringHelpers, SplitStringEdges) {
    using V = std::vector<std::string>;
    // Empty pieces between or after separators are dropped, so text made of separators alone gives
    // an empty list.
    EXPECT_EQ(SplitString("a//b/", "/"), (V{"a", "b"}));
    EXPECT_EQ(SplitString("///", "/"), V{});
    // Empty text is a case of its own: it gives one empty string, not an empty list.
    EXPECT_EQ(SplitString("", "/"), V{""});
    EXPECT_EQ(SplitString("abc", ""), V{"abc"});
    // Each character of the second argument separates by itself; the two need not appear together.
    EXPECT_EQ(SplitString("a\\b/c", "/\\"), (V{"a", "b", "c"}));
}

TEST(StringHelpers, NonAsciiRoundTrip) {
    const std::wstring names[] = {L"Zoë", L"Łódź/Ñandú", L"キャラ", L"\U0001F600 smile"};
    for (const auto& name : names) {
        std::string narrow = WideToNarrow(name);
        // A failed conversion gives an empty string, so a result that is not empty shows that the
        // name was converted.
        EXPECT_FALSE(narrow.empty());
        EXPECT_EQ(NarrowToWide(narrow), name);
    }
    EXPECT_EQ(NarrowToWide("\xC3\x28"), L"");                       // broken sequence
    // The valid "abc" before the damage is not kept: one bad sequence empties the whole result.
    EXPECT_EQ(NarrowToWide("abc\xE2\x82"), L"");                    // truncated sequence
    EXPECT_EQ(WideToNarrow(std::wstring(1, wchar_t(0xD800))), "");  // lone surrogate
}

// What IsUtf8Text accepts is exactly what NarrowToWide converts.
TEST(StringHelpers, Utf8TextAgreesWithConversion) {
    const struct {
        std::string text;
        bool utf8;
    } cases[] = {
        {"", true},
        {"plain/Wave.x", true},
        {"Zo\xC3\xAB \xE3\x82\xAD \xF0\x9F\x98\x80", true},  // two, three and four bytes
        {"\xF4\x8F\xBF\xBF", true},                          // the last code point
        {"\x80", false},                                     // continuation without lead
        {"\xC3\x28", false},                                 // broken sequence
        {"abc\xE2\x82", false},                              // truncated at the end
        {"\xC0\xAF", false},                                 // overlong "/"
        {"\xE0\x80\xAF", false},                             // overlong in three bytes
        {"\xED\xA0\x80", false},                             // surrogate
        {"\xF4\x90\x80\x80", false},                         // past the last code point
        {"\xF8\x88\x80\x80\x80", false},                     // five-byte lead
        {std::string(70000, 'a') + "\xFF", false},           // bad byte far in
    };
    for (const auto& c : cases) {
        // The message shows 40 bytes at most, because one of the cases is 70001 bytes long.
        EXPECT_EQ(IsUtf8Text(c.text), c.utf8) << ::testing::PrintToString(c.text.substr(0, 40));
        // Empty text converts to an empty string, which otherwise means failure, so it is counted
        // as valid before the conversion is looked at.
        EXPECT_EQ(c.text.empty() || !NarrowToWide(c.text).empty(), c.utf8)
            << ::testing::PrintToString(c.text.substr(0, 40));
    }
}

TEST(StringHelpers, StartsWith) {
    EXPECT_TRUE(StartsWith("Images/a.png", "Images"));
    EXPECT_FALSE(StartsWith("Ima", "Images"));
    EXPECT_TRUE(StartsWith("anything", ""));
    EXPECT_FALSE(StartsWith("images/a.png", "Images"));
    EXPECT_TRUE(StartsWithW(L"Skins/x", L"Skins/"));
    EXPECT_FALSE(StartsWithW(L"Sk", L"Skins/"));
}

TEST(StringHelpers, NumbersIgnoreProcessLocale) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // The text is copied because a later setlocale call may overwrite what the returned pointer
    // refers to.
    std::string saved = previous ? previous : "C";
    // Where this locale is not installed the call returns null and changes nothing; the checks
    // then run under the locale already set.
    bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    EXPECT_EQ(IntToString(-12), "-12");
    EXPECT_EQ(FloatToString(0.5f), "0.5");
    // Six significant digits at most, without trailing zeros: 1.570796 rounds to 1.57080 and is
    // written 1.5708.
    EXPECT_EQ(FloatToString(1.570796f), "1.5708");
    EXPECT_EQ(FloatToString(0.1f), "0.1");
    // Leading space is skipped and reading stops at the first character that is not a digit; text
    // with no number gives 0.
    EXPECT_EQ(StringToInt(" 42ab"), 42);
    EXPECT_EQ(StringToInt("abc"), 0);
    EXPECT_EQ(StringToInt("-7"), -7);
    std::setlocale(LC_ALL, saved.c_str());
    (void)german;
}

TEST(StringHelpers, FormatFileDateIsMonthFirstLocalTime) {
    setenv("TZ", "UTC", 1);
    // The C library takes up a changed TZ for certain only after tzset.
    tzset();
    // 5 January 2009 12:00 UTC and 7 March 2009 00:30 UTC.
    EXPECT_EQ(FormatFileDate(UnixTimeToFileTime(1231156800)), L"01/05/2009");
    EXPECT_EQ(FormatFileDate(UnixTimeToFileTime(1236385800)), L"03/07/2009");
    setenv("TZ", "America/New_York", 1);
    tzset();
    // 00:30 UTC on 7 March is still 6 March in New York.
    EXPECT_EQ(FormatFileDate(UnixTimeToFileTime(1236385800)), L"03/06/2009");
    unsetenv("TZ");
    tzset();
}

TEST(StringHelpers, ExeDirectoryEndsWithSlash) {
    std::string folder = GetExeDirectoryA();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.front(), '/');
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(WideToNarrow(GetExeDirectoryW()), folder);
}

// Keeps the working directory from before the test, because the tests move into folders that are
// deleted afterwards.
class MakeDirectoriesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so the pattern has to be a
        // writable array.
        char pattern[] = "/tmp/glim-mkdir-XXXXXX";
        root_ = mkdtemp(pattern);
        previous_ = std::filesystem::current_path();
    }
    void TearDown() override {
        // Leaves the temporary folder before deleting it, so that the process is not left in a
        // directory that no longer exists.
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(root_);
    }
    std::filesystem::path root_, previous_;
};

TEST_F(MakeDirectoriesTest, RelativePathMakesFoldersButNotTheFile) {
    std::filesystem::current_path(root_);
    MakeDirectories("cache/Skins/x.dds");
    // The repeated call meets folders that already exist and must cope with them.
    MakeDirectories("cache/Skins/x.dds");
    EXPECT_TRUE(std::filesystem::is_directory(root_ / "cache/Skins"));
    EXPECT_FALSE(std::filesystem::exists(root_ / "cache/Skins/x.dds"));
}

TEST_F(MakeDirectoriesTest, AbsolutePathStaysAbsolute) {
    std::filesystem::current_path("/");
    std::filesystem::path elsewhere = root_ / "elsewhere";
    std::filesystem::create_directory(elsewhere);
    std::filesystem::current_path(elsewhere);
    // The trailing slash makes "b" a folder too; without it "b" would count as the file name and
    // not be made.
    MakeDirectories((root_ / "a/b/").string());
    EXPECT_TRUE(std::filesystem::is_directory(root_ / "a/b"));
    // relative_path drops the leading slash, so this is where the folders would appear if the path
    // were taken as relative to the working directory.
    EXPECT_FALSE(std::filesystem::exists(elsewhere / root_.relative_path()));
}

}  // namespace
