/*
 * Checks two helpers behind the file dialogs: the title, filters and default extension chosen for
 * a pack kind, and the rule that completes a typed path with an extension. Both tests walk a local
 * table of inputs and expected results, and no dialog is opened.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/FileDialogPath.h"
#include "engine/FileDialogs.h"

namespace {

TEST(FileDialogs, PackKinds) {
    struct Case {
        int kind;
        bool open;
        std::wstring title;
        std::vector<std::pair<std::wstring, std::wstring>> filter;
        std::wstring extension;
    };
    // Kinds 3 and 4 have their own filter and extension; 1 and 2 get the general filter and an
    // empty extension, which adds nothing to a typed name.
    const Case cases[] = {
        {3,
         true,
         L"Open gear pack",
         {{L"Gear pack (*.zcp)", L"*.zcp"}, {L"All Files (*.*)", L"*.*"}},
         L"zcp"},
        {4,
         false,
         L"Save emo pack",
         {{L"Emo pack (*.emo)", L"*.emo"}, {L"All Files (*.*)", L"*.*"}},
         L"emo"},
        {4,
         true,
         L"Open emo pack",
         {{L"Emo pack (*.emo)", L"*.emo"}, {L"All Files (*.*)", L"*.*"}},
         L"emo"},
        {1, true, L"Open file", {{L"All files (*.*)", L"*.*"}}, L""},
        {2, false, L"Save file", {{L"All files (*.*)", L"*.*"}}, L""},
    };
    for (const Case& c : cases) {
        PackFileDialogSpec spec = PackFileDialogSpecFor(c.kind, c.open);
        EXPECT_EQ(spec.title, c.title);
        // Stops the test on a size mismatch, because the loop below indexes both lists by the same
        // i.
        ASSERT_EQ(spec.filter.size(), c.filter.size()) << c.kind;
        for (size_t i = 0; i < c.filter.size(); ++i) {
            EXPECT_EQ(spec.filter[i].description, c.filter[i].first);
            EXPECT_EQ(spec.filter[i].pattern, c.filter[i].second);
        }
        EXPECT_EQ(spec.defaultExtension, c.extension);
    }
}

TEST(FileDialogs, DefaultExtension) {
    // The name has no dot, so it counts as lacking an extension, and the process id keeps parallel
    // test runs apart.
    std::filesystem::path existing =
        std::filesystem::temp_directory_path() / ("glim-noext-" + std::to_string(getpid()));
    // The temporary stream closes at the end of the statement, so the file exists before the table
    // is run.
    std::ofstream(existing) << "x";
    const std::wstring existingPath = existing.wstring();
    struct Case {
        std::wstring path, extension;
        bool open;
        std::wstring expected;
    };
    const Case cases[] = {
        {L"/home/u/mine", L"emo", false, L"/home/u/mine.emo"},
        {L"/home/u/mine.emo", L"emo", false, L"/home/u/mine.emo"},
        {L"/home/u/mine.txt", L"emo", false, L"/home/u/mine.txt"},
        {L"/home/u.d/mine", L"zcp", true, L"/home/u.d/mine.zcp"},  // a dot in a folder only
        {L"/home/u/mine", L"", false, L"/home/u/mine"},
        {L"", L"emo", false, L""},
        {existingPath, L"zcp", true, existingPath},  // an existing file opens as typed
        {existingPath, L"emo", false, existingPath + L".emo"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WithDefaultExtension(c.path, c.extension, c.open), c.expected);
    }
    // Reached even after a mismatch, since EXPECT_EQ records a failure and carries on.
    std::filesystem::remove(existing);
}

}  // namespace
