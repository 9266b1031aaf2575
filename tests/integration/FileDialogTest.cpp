// The pack dialogs as the user meets them: the toolkit's file dialog on a thread that hosts
// the toolkit, typed into with xdotool.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/NotificationDaemon.h"
#include "tests/support/TrayProgram.h"
#include "tests/support/XvfbSession.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTimeoutMs = 30000;

class FileDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(xvfb_.ok());
        char folder[] = "/tmp/glim-dialog-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        folder_ = folder;
        // The dialog opens in the current folder.
        previousFolder_ = fs::current_path();
        ASSERT_EQ(chdir(folder_.c_str()), 0);
    }
    void TearDown() override {
        program_.reset();
        fs::current_path(previousFolder_);
        fs::remove_all(folder_);
    }
    void Show(const std::string& mode, int kind) {
        fs::path program = fs::read_symlink("/proc/self/exe").parent_path() / "file_dialog_session";
        program_ = std::make_unique<OutputReadingProcess>(
            std::vector<std::string>{program.string(), mode, std::to_string(kind)},
            std::vector<std::string>{
                "DISPLAY=" + xvfb_.display(), "NO_AT_BRIDGE=1", "GTK_A11Y=none",
                "DBUS_SESSION_BUS_ADDRESS=", "XDG_RUNTIME_DIR=" + folder_.string()});
        ASSERT_TRUE(program_->started());
    }
    void Xdotool(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "xdotool");
        ChildProcess tool(arguments, {"DISPLAY=" + xvfb_.display()});
        ASSERT_EQ(tool.Wait(kTimeoutMs), 0) << arguments[1];
    }
    // Types into the window titled `title` once it shows, then presses `key` (real key
    // events: the toolkit ignores events sent to a window).
    void TypeInto(const std::string& title, const std::string& text, const std::string& key) {
        // xdotool's search dies with BadWindow when a window goes while it walks the tree
        // (the toolkit makes and drops short-lived windows around its dialogs): search again.
        std::string window;
        for (int attempt = 0; attempt < 5 && window.empty(); ++attempt) {
            window = RunAndCapture(
                {"xdotool", "search", "--sync", "--onlyvisible", "--limit", "1", "--name", title},
                {"DISPLAY=" + xvfb_.display()});
            while (!window.empty() && window.back() == '\n') window.pop_back();
        }
        ASSERT_FALSE(window.empty()) << title;
        Xdotool({"windowfocus", "--sync", window});
        if (!text.empty()) Xdotool({"type", "--delay", "20", text});
        // The toolkit handles the typed keys in its own time; a busy machine needs a while.
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        Xdotool({"key", key});
    }
    std::string Result() {
        std::string line = program_->ReadLine(kTimeoutMs);
        EXPECT_EQ(line.rfind("path ", 0), 0u) << line;
        EXPECT_EQ(program_->Wait(kTimeoutMs), 0);
        return line.size() > 5 ? line.substr(5) : "";
    }

    XvfbSession xvfb_;
    fs::path folder_;
    fs::path previousFolder_;
    std::unique_ptr<OutputReadingProcess> program_;
};

TEST_F(FileDialogTest, SaveAppendsTheKindsExtension) {
    Show("save", 4);
    TypeInto("Save emo pack", "mine", "Return");
    EXPECT_EQ(Result(), (folder_ / "mine.emo").string());
}

TEST_F(FileDialogTest, SaveAsksBeforeReplacingAnExistingFile) {
    std::ofstream(folder_ / "mine.emo") << "playlists";
    Show("save", 4);
    TypeInto("Save emo pack", "mine", "Return");
    // "No" goes back to the dialog, which is then cancelled.
    TypeInto("Confirm Save As", "", "Escape");
    TypeInto("Save emo pack", "", "Escape");
    EXPECT_EQ(Result(), "");

    Show("save", 4);
    TypeInto("Save emo pack", "mine", "Return");
    TypeInto("Confirm Save As", "", "alt+y");
    EXPECT_EQ(Result(), (folder_ / "mine.emo").string());
}

TEST_F(FileDialogTest, OpenOfAnyOtherKindOffersAllFiles) {
    std::ofstream(folder_ / "notes") << "x";
    Show("open", 1);
    TypeInto("Open file", "notes", "Return");
    EXPECT_EQ(Result(), (folder_ / "notes").string());
}

// The toolkit records each file its dialog opens in the user's recently used files
// ($XDG_DATA_HOME/recently-used.xbel). A test program keeps that, and what else the programs it
// starts write to the user's folders, in folders of its own: run as a user would run it, the
// dialog test leaves that user's folders as they were.
TEST(TestUserFolders, ADialogTestLeavesTheUsersFoldersAsTheyWere) {
    char folder[] = "/tmp/glim-user-home-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const fs::path user = folder;
    std::vector<std::string> env;
    for (const auto& [variable, name] :
         {std::pair{"XDG_DATA_HOME", "data"}, std::pair{"XDG_CONFIG_HOME", "config"},
          std::pair{"XDG_STATE_HOME", "state"}}) {
        fs::create_directory(user / name);
        env.push_back(std::string(variable) + "=" + (user / name).string());
    }
    ChildProcess run({fs::read_symlink("/proc/self/exe").string(),
                      "--gtest_filter=FileDialogTest.OpenOfAnyOtherKindOffersAllFiles"},
                     env);
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.Wait(120000), 0);
    for (const char* name : {"data", "config", "state"})
        for (const auto& entry : fs::recursive_directory_iterator(user / name))
            ADD_FAILURE() << "written into the user's folders: " << entry.path();
    fs::remove_all(user);
}

}  // namespace
