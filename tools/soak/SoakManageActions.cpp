// The soak's actions in the management window (renames, folders, drags, deletes, playlists
// with their export and import) and in the gear pack dialogs of "Install".
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>

#include "engine/XmlFile.h"
#include "tests/support/TestFiles.h"
#include "tools/soak/SoakActions.h"

namespace fs = std::filesystem;

namespace {

// The panel's buttons (interface/GdiAction.h).
constexpr int kInstall = 20016;
constexpr int kManage = 20020;
// The page buttons of the management window's left column, 39 pixels apart.
constexpr int kGearButtonY = ManagementWindowDriver::kCollidersButtonY - 39;
// InstallTold compares these two with the very start of a balloon's body, so they must match the
// game's wording letter by letter.
constexpr char kInstalled[] = "New Gear have been installed";
constexpr char kNotInstalled[] = "Not installed: ";

}  // namespace

// Returns 0 in two cases that callers handle alike by returning the breach. When the click on
// "Manage" fails, the breach stays empty and the action ends without a fault; when the click went
// through but no window came, the breach says so.
Window SoakPlayer::OpenManagement(std::string* breach) {
    if (!ClickElement(kManage)) return 0;
    const auto asked = std::chrono::steady_clock::now();
    const Window frame = manager_.WaitForTitled(ManagementWindowDriver::kTitle);
    if (frame == 0) {
        *breach = "the management window did not show after \"Manage\"";
        return 0;
    }
    record_.Note("shown after " +
                 std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - asked)
                                    .count()) +
                 " ms");
    return frame;
}

// The management frame is itself one of the toolkit's windows, so a count above 1 means that
// something is still open beside it. Up to three Escapes are sent, each given 2 s times slowness_
// to bring the count down. The frame is then closed whatever the count, and only a frame still
// shown after 30 s times slowness_ is a breach.
std::string SoakPlayer::CloseManagement(Window frame) {
    // A menu or dialog the commands left open goes with Escape.
    for (int attempt = 0; attempt < 3 && manager_.ToolkitWindows() > 1; ++attempt) {
        record_.Note("Escape on a toolkit window");
        desktop_.Xdotool({"key", "Escape"});
        WaitUntil([&] { return manager_.ToolkitWindows() <= 1; }, int(2000 * slowness_));
    }
    manager_.Close(frame);
    if (!WaitUntil([&] { return !manager_.Shown(frame); }, int(30000 * slowness_)))
        return "the management window did not close";
    return "";
}

// Presses a letter in an open menu and tells whether the menu took it. The sign of success is that
// none of the menu's windows is shown any more, since a letter that fits no item leaves them open.
// An empty list means that no menu came and counts the action as skipped.
bool SoakPlayer::MenuLetter(const std::vector<Window>& menu, const std::string& letter) {
    if (menu.empty()) {
        Skipped("no menu within " + std::to_string(kMenuMs) + " ms");
        return false;
    }
    desktop_.Xdotool({"key", letter});
    if (WaitUntil(
            [&] {
                return std::none_of(menu.begin(), menu.end(),
                                    [&](Window w) { return manager_.Shown(w); });
            },
            int(3000 * slowness_)))
        return true;
    record_.Note("the menu has no \"" + letter + "\"");
    // The menu is put away and waited for here, or the next keys and clicks would go to it instead
    // of the window below.
    desktop_.Xdotool({"key", "Escape"});
    manager_.WaitUntilClosed(menu);
    return false;
}

std::vector<std::pair<Window, std::string>> SoakPlayer::ToolkitDialogs() {
    // The frame's dialogs are the toolkit's other top-level windows that a window manager
    // would manage; its menus, tooltips and completion lists are override-redirect.
    std::vector<std::pair<Window, std::string>> dialogs;
    for (Window window : manager_.ToolkitWindowList()) {
        // A window whose attributes cannot be read is passed over, as an override-redirect one is.
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(desktop_.display_, window, &attributes) ||
            attributes.override_redirect)
            continue;
        std::string name = RunAndCapture({"xdotool", "getwindowname", std::to_string(window)},
                                         {"DISPLAY=" + desktop_.xvfb_->display()});
        while (!name.empty() && name.back() == '\n') name.pop_back();
        // The trailing newline of xdotool's output has to be gone by now, or the management window
        // would not match its own title and would be taken for a dialog.
        if (name != ManagementWindowDriver::kTitle) dialogs.emplace_back(window, name);
    }
    return dialogs;
}

// Answers up to three dialogs one after the other, as one answer may bring up the next. It ends at
// the first wait that finds none, so a command without a dialog costs one wait of 1.5 s times
// slowness_ and is no breach.
void SoakPlayer::AnswerDialogs() {
    // A command's dialog shows before the next input is handled.
    for (int answered = 0; answered < 3; ++answered) {
        std::vector<std::pair<Window, std::string>> dialogs;
        // The condition keeps the list it tested, so the list is not empty when front() is read
        // below.
        if (!WaitUntil([&] { return !(dialogs = ToolkitDialogs()).empty(); },
                       int(1500 * slowness_)))
            return;
        const auto& [dialog, title] = dialogs.front();
        // Finding the word with rfind from position 0 tests whether the title starts with it.
        // These dialogs ask for a name; the others are only confirmed.
        if (title.rfind("Rename", 0) == 0 || title.rfind("Create", 0) == 0 ||
            title.rfind("Clone", 0) == 0) {
            // There are only 99 names, so a long soak gives the same name more than once.
            const std::string name = "Soak " + std::to_string(random_.Between(1, 99));
            record_.Note("\"" + title + "\": " + name);
            manager_.Answer(title, name);
        } else {
            record_.Note("\"" + title + "\": Return");
            // Return goes to the window that has the focus, so the dialog gets it first, and
            // --sync waits until it has.
            desktop_.Xdotool({"windowfocus", "--sync", std::to_string(dialog)});
            desktop_.Xdotool({"key", "Return"});
        }
        // A plain copy for the lambda: before C++20 a structured binding cannot be captured.
        const Window shown = dialog;
        WaitUntil([&] { return !manager_.Shown(shown); }, int(5000 * slowness_));
    }
}

// Opens the window and turns to a random one of its three content pages. A result of 0 and the
// breach mean the same as in OpenManagement.
Window SoakPlayer::OpenContentPage(std::string* breach) {
    static const struct {
        const char* name;
        int y;
    } kPages[] = {{"gear", kGearButtonY},
                  {"colliders", ManagementWindowDriver::kCollidersButtonY},
                  {"emos", ManagementWindowDriver::kEmosButtonY}};
    // The 3 is the number of entries in kPages and has to change with them. The page is drawn
    // before the window opens, so the draw does not depend on whether it does.
    const auto& page = kPages[random_.Index(3)];
    record_.Note(std::string("on ") + page.name);
    const Window frame = OpenManagement(breach);
    if (frame != 0) manager_.ClickButton(frame, page.y);
    return frame;
}

// The common course of the rename, folder and delete actions: select a row, open its menu, press
// the command's letter, answer what comes up and close the window. Dialogs are waited for only
// when the menu took the letter; otherwise the window is closed at once and the action ends
// without a breach of its own.
std::string SoakPlayer::ContentCommand(const std::string& letter) {
    const int row = ContentRow();
    std::string breach;
    const Window frame = OpenContentPage(&breach);
    if (frame == 0) return breach;
    record_.Note("row " + std::to_string(row) + " \"" + letter + "\"");
    manager_.ClickRow(frame, row);
    if (MenuLetter(menus_.OpenMenu([&] { manager_.ClickRow(frame, row, 3); }), letter))
        AnswerDialogs();
    return CloseManagement(frame);
}

// These three differ only in the letter. A row whose menu lacks it leaves a note in the record.
std::string SoakPlayer::ManageRename() { return ContentCommand("r"); }
std::string SoakPlayer::ManageFolder() { return ContentCommand("f"); }
std::string SoakPlayer::ManageDelete() { return ContentCommand("d"); }

std::string SoakPlayer::ManageDrag() {
    // Rows dragged onto a folder go into it, onto another row take its place.
    const int from = 1 + random_.Index(15), to = ContentRow();
    std::string breach;
    // Both rows are drawn before this call draws the page, so the order of these lines is part of
    // what a seed means.
    const Window frame = OpenContentPage(&breach);
    if (frame == 0) return breach;
    record_.Note("row " + std::to_string(from) + " onto row " + std::to_string(to));
    manager_.DragRow(frame, from, to);
    // A drag that brings up no dialog just lets this wait run out.
    AnswerDialogs();
    return CloseManagement(frame);
}

// Unlike the menu commands, a missing dialog is a breach here. It is waited for by title first,
// because AnswerDialogs returns without a word when nothing shows. AnswerDialogs then types a
// name, as the title starts with "Create".
std::string SoakPlayer::PlaylistCreate() {
    std::string breach;
    const Window frame = OpenManagement(&breach);
    if (frame == 0) return breach;
    manager_.ClickTool(frame, ManagementWindowDriver::kCreatePlaylistToolX);
    if (manager_.WaitForTitled("Create playlist") == 0)
        return "the \"Create playlist\" tool showed no dialog";
    AnswerDialogs();
    return CloseManagement(frame);
}

// Puts an emo into a playlist by keyboard through the row's menu and its submenu. The row and the
// submenu entry are drawn before the window opens, so both are drawn even when no menu or submenu
// comes.
std::string SoakPlayer::PlaylistAdd() {
    const int row = 1 + random_.Index(15);
    // "Add to Playlist" opens a submenu: "New Playlist", then the playlists.
    const int entry = random_.Index(3);
    record_.Note("emo row " + std::to_string(row) + ", submenu entry " + std::to_string(entry));
    std::string breach;
    const Window frame = OpenManagement(&breach);
    if (frame == 0) return breach;
    manager_.ClickButton(frame, ManagementWindowDriver::kEmosButtonY);
    if (!menus_.RowCommand(frame, row, "")) {
        Skipped("no menu within " + std::to_string(kMenuMs) + " ms");
        return CloseManagement(frame);
    }
    // Counted while the row's menu is open. With the frame and one menu the count is 2; the
    // submenu makes it 3, and a count below 2 tells that both menus have gone.
    const std::size_t menus = manager_.ToolkitWindows();
    // Three Downs lead to the item with the submenu and Right opens it. The delay of 150 ms gives
    // the menu time to follow each key.
    desktop_.Xdotool({"key", "--delay", "150", "Down", "Down", "Down", "Right"});
    if (WaitUntil([&] { return manager_.ToolkitWindows() > menus; }, int(3000 * slowness_))) {
        std::vector<std::string> keys = {"key", "--delay", "150"};
        // Entry 0 sends Return alone and takes "New Playlist"; entry 2 sends Down, Down, Return.
        for (int i = 0; i < entry; ++i) keys.push_back("Down");
        keys.push_back("Return");
        desktop_.Xdotool(keys);
        // The result is not looked at: a dialog that opens as the menus go can hold the count up,
        // and the wait then runs out before AnswerDialogs deals with it.
        WaitUntil([&] { return manager_.ToolkitWindows() < menus; }, int(3000 * slowness_));
        AnswerDialogs();
    } else {
        // The row's menu is still open at this point; the Escapes in CloseManagement put it away.
        record_.Note("no submenu (not an emo's menu)");
    }
    return CloseManagement(frame);
}

// Drags one of the first six entries onto another, with rows counted from 0. Both may be the same
// row, which drags an entry onto itself.
std::string SoakPlayer::PlaylistReorder() {
    const int playlist = PlaylistRowIndex();
    const int from = random_.Index(6), to = random_.Index(6);
    record_.Note("playlist " + std::to_string(playlist) + ", entry " + std::to_string(from) +
                 " onto " + std::to_string(to));
    std::string breach;
    const Window frame = OpenManagement(&breach);
    if (frame == 0) return breach;
    manager_.ClickPlaylist(frame, playlist);
    manager_.DragRow(frame, from, to);
    AnswerDialogs();
    return CloseManagement(frame);
}

// Sets the loop count of a random entry. The entry is drawn as a fraction before the window opens,
// because the number of filled rows is known only once the playlist shows, and the draws must not
// depend on it.
std::string SoakPlayer::PlaylistLoops() {
    const int playlist = PlaylistRowIndex();
    const double where = random_.Fraction();
    const int downs = random_.Between(0, 6);
    record_.Note("playlist " + std::to_string(playlist) + ", " + std::to_string(downs) + " down");
    std::string breach;
    const Window frame = OpenManagement(&breach);
    if (frame == 0) return breach;
    manager_.ClickPlaylist(frame, playlist);
    // Only a row that holds an entry has the menu.
    std::vector<int> rows;
    // Polled, as the entries need not be painted right after the click. The last list found stays
    // in rows for the choice below.
    WaitUntil([&] { return !(rows = RowsWithText(frame, 6)).empty(); }, int(2000 * slowness_));
    if (rows.empty()) {
        Skipped("the playlist shows no entries");
        return CloseManagement(frame);
    }
    // The fraction is below 1, so cutting off the product gives a valid index: with three filled
    // rows, 0.5 gives 1.5 and so index 1, the second of them. The list holds row numbers, which
    // need not follow one another.
    const int row = rows[std::min(rows.size() - 1, size_t(where * double(rows.size())))];
    record_.Note("entry " + std::to_string(row));
    if (!menus_.RowCommand(frame, row, "")) {
        Skipped("no menu within " + std::to_string(kMenuMs) + " ms");
    } else if (menus_.MenuItem(2)) {  // "Set Loop Count"
        // A dialog that does not come is no breach: the branch is passed over and the window
        // closed as usual.
        if (WaitUntil([&] { return manager_.FindTitled("Select loops") != 0; },
                      int(1500 * slowness_))) {
            record_.Note("\"Select loops\" shown");
            if (manager_.TypeInto("Select loops", "", "Down")) {
                // Walks down by the number drawn at the start and confirms: 2 sends Down, Down,
                // Return, and 0 confirms what is already chosen.
                std::vector<std::string> keys = {"key", "--delay", "150"};
                for (int i = 0; i < downs; ++i) keys.push_back("Down");
                keys.push_back("Return");
                desktop_.Xdotool(keys);
                WaitUntil([&] { return manager_.ToolkitWindows() <= 1; }, int(5000 * slowness_));
            }
        }
        AnswerDialogs();
    }
    return CloseManagement(frame);
}

// Returns the numbers of those among the first rows that show a name, read from the window's
// pixels.
std::vector<int> SoakPlayer::RowsWithText(Window frame, int rows) {
    // A row's name shows as pixels of another colour than the row's own (its most common).
    const Geometry g = desktop_.GeometryOf(frame);
    const std::vector<unsigned long> pixels = desktop_.WindowPixels(frame);
    std::vector<int> found;
    // The size and the pixels come from two separate calls and may disagree. Indexing by the width
    // would then read wrong places, so nothing is reported and a polling caller tries again.
    if (pixels.size() != size_t(g.width) * size_t(g.height)) return found;
    for (int row = 0; row < rows; ++row) {
        std::map<unsigned long, int> colours;
        const int y0 = ManagementWindowDriver::RowY(row) - 7, x0 = ManagementWindowDriver::kNameX;
        // Samples a strip 150 pixels wide and 14 high, cut off at the window's right and lower
        // edges, and counts its colours by their low 24 bits.
        for (int y = y0; y < y0 + 14 && y < g.height; ++y)
            for (int x = x0; x < x0 + 150 && x < g.width; ++x)
                ++colours[pixels[size_t(y) * size_t(g.width) + size_t(x)] & 0xFFFFFF];
        int total = 0, most = 0;
        for (const auto& [colour, count] : colours) {
            total += count;
            most = std::max(most, count);
        }
        // Of the 2100 pixels of a whole strip, 2000 in the commonest colour leave 100, which
        // counts as text; 20 or fewer do not. A row below the window's edge has no pixels and is
        // not reported.
        if (total - most > 20) found.push_back(row);
    }
    return found;
}

// Clicks the shuffle tool and in half of the cases also plays the first playlist. Whether the menu
// took "p" does not change the result; MenuLetter records it.
std::string SoakPlayer::PlaylistShuffle() {
    const bool play = random_.Chance(0.5);
    std::string breach;
    const Window frame = OpenManagement(&breach);
    if (frame == 0) return breach;
    manager_.ClickTool(frame, ManagementWindowDriver::kShufflePlayToolX);
    if (play) {
        record_.Note("then the first playlist played");
        manager_.ClickPlaylist(frame, 0);
        MenuLetter(menus_.OpenMenu([&] { manager_.ClickPlaylist(frame, 0, 3); }), "p");
    }
    return CloseManagement(frame);
}

// Selects a playlist and presses "p" in its menu. A menu that does not come or does not take the
// letter is recorded by MenuLetter and is no breach.
std::string SoakPlayer::PlaylistPlay() {
    const int playlist = PlaylistRowIndex();
    record_.Note("playlist " + std::to_string(playlist));
    std::string breach;
    const Window frame = OpenManagement(&breach);
    if (frame == 0) return breach;
    manager_.ClickPlaylist(frame, playlist);
    MenuLetter(menus_.OpenMenu([&] { manager_.ClickPlaylist(frame, playlist, 3); }), "p");
    return CloseManagement(frame);
}

// Exports a playlist, checks that the file is there and parses, then imports one of three files.
// Once the menu took "e", a dialog that fails, a missing file or one that does not parse is a
// breach; without the menu the export is left out and the import still tried.
std::string SoakPlayer::PlaylistExportImport() {
    const int playlist = PlaylistRowIndex();
    // Imported: what was just exported, the soak's own playlist file or a damaged one.
    const int imported = random_.Index(3);
    record_.Note("playlist " + std::to_string(playlist));
    std::string breach;
    const Window frame = OpenManagement(&breach);
    if (frame == 0) return breach;
    // The number rises with each call, so the wait for the file below cannot be met by an earlier
    // export of this player.
    const std::string exported = "soak-export-" + std::to_string(++exports_) + ".emo";
    manager_.ClickPlaylist(frame, playlist);
    if (MenuLetter(menus_.OpenMenu([&] { manager_.ClickPlaylist(frame, playlist, 3); }), "e")) {
        // The dialog gets the bare name while the check looks in staging_, so the dialog has to
        // save there.
        if (!manager_.ChooseFile("Save emo pack", exported))
            return "the \"Save emo pack\" dialog did not take " + exported;
        const std::string path = staging_ + exported;
        if (!WaitUntil([&] { return fs::exists(path); }, int(10000 * slowness_)))
            return "the exported playlist " + exported + " was not written";
        XmlFile xml;
        if (!xml.Load(path)) return "the exported playlist does not parse: " + xml.Error();
        record_.Note("exported " + exported);
    }
    const std::string files[] = {exported, "Soak Dance.emo", "broken.emo"};
    const std::string& file = files[imported];
    // Reached with no file when the export was left out and its result was the one to import.
    if (!fs::exists(staging_ + file)) return CloseManagement(frame);
    record_.Note("importing " + file);
    manager_.ClickTool(frame, ManagementWindowDriver::kOpenPlaylistToolX);
    if (!manager_.ChooseFile("Open emo pack", file))
        return "the \"Open emo pack\" dialog did not take " + file;
    AnswerDialogs();
    return CloseManagement(frame);
}

// Opens the gear pack dialog from the tray or the panel and gives it a good pack, a broken one, a
// file called notes.zcp or, for the empty name, Escape. All choices are drawn first, the character
// too when the dialog is only cancelled, so each path uses up the same number of draws.
std::string SoakPlayer::InstallDialog() {
    const bool fromTray = random_.Chance(0.5);
    const int kind = random_.Index(4);
    const std::string character = kCharacterNames[random_.Index(3)];
    const std::string files[] = {character + " Gift.zcp", character + " Broken.zcp", "notes.zcp",
                                 ""};
    const std::string& file = files[kind];
    record_.Note(std::string(fromTray ? "tray \"Install Gear Pack\"" : "the panel's \"Install\"") +
                 ", " + (file.empty() ? "cancelled" : file));
    // Read before the dialog opens, so that any balloon this install causes has a higher id.
    const long long lastBefore = LastBalloon();
    if (fromTray) {
        desktop_.TrayMenu({"Up", "Up", "Return"});
    } else if (!ClickElement(kInstall)) {
        // The panel's button could not be clicked; as in OpenManagement this is no breach.
        return "";
    }
    const Window dialog = manager_.WaitForTitled("Open gear pack");
    if (dialog == 0) return "the \"Open gear pack\" dialog did not show";
    if (file.empty()) {
        desktop_.Xdotool({"windowfocus", "--sync", std::to_string(dialog)});
        desktop_.Xdotool({"key", "Escape"});
        if (!WaitUntil([&] { return !manager_.Shown(dialog); }, int(30000 * slowness_)))
            return "the \"Open gear pack\" dialog did not close on Escape";
        return "";
    }
    if (!manager_.ChooseFile("Open gear pack", file))
        return "the \"Open gear pack\" dialog did not take " + file;
    // Only kind 0, the "Gift" pack, is expected to be installed.
    return InstallTold(lastBefore, kind == 0, file);
}

// The highest id received so far, or -1 when there is none, so that a first balloon with id 0
// still counts as later.
long long SoakPlayer::LastBalloon() {
    long long last = -1;
    for (const ReceivedNotification& balloon : notifications_.Received())
        last = std::max(last, balloon.id);
    return last;
}

std::string SoakPlayer::InstallTold(long long after, bool installs, const std::string& file) {
    // Every outcome is told in a balloon: a good pack is installed (for its own character,
    // which need not be the one shown); the others are refused. A balloon of an earlier
    // install may come meanwhile: the one looked for is any that fits.
    const auto fits = [&](const std::string& body) {
        return body.rfind(installs ? kInstalled : kNotInstalled, 0) == 0;
    };
    std::string body;
    // Looks through all balloons received at each poll, for up to 60 s times slowness_. If several
    // fit, the last in the list is kept.
    const bool told = WaitUntil(
        [&] {
            for (const ReceivedNotification& balloon : notifications_.Received())
                if (balloon.id > after && fits(balloon.body)) body = balloon.body;
            return !body.empty();
        },
        int(60000 * slowness_));
    if (!told)
        return "no balloon told that " + file + (installs ? " was installed" : " was refused");
    record_.Note("\"" + body + "\"");
    return "";
}
